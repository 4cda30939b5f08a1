/*
 * Checks each helper on small shapes whose results can be worked out by hand. Results that pass
 * through sine and cosine are compared with a tolerance, while path text, kept indices and simple
 * distances must match exactly. Degenerate input is covered as well: too few or repeated points,
 * no sides, an empty polyline and a segment without length.
 */
#include "common/geometry_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qs {
namespace {

TEST(SnapToAngleStep, TurnsToTheNearestStepAtTheSameDistance) {
  // The point lies at 21.8 degrees, just under half a step, so it drops onto the x axis at its
  // full distance.
  const Point a = snapToAngleStep({0, 0}, {10, 4}, 45);
  EXPECT_NEAR(a.x, std::hypot(10, 4), 1e-9);
  EXPECT_NEAR(a.y, 0, 1e-9);
  const Point b = snapToAngleStep({0, 0}, {10, 5}, 45);
  // 26.6 degrees turns up to 45, and the distance of 11.18 times the cosine of 45 degrees is
  // 7.9057 on both axes.
  EXPECT_NEAR(b.x, 7.905694150420948, 1e-9);
  EXPECT_NEAR(b.y, 7.905694150420948, 1e-9);
  // A half rounds towards positive infinity: exactly 22.5 degrees goes up.
  const double t = 22.5 * M_PI / 180;
  const Point c = snapToAngleStep({0, 0}, {std::cos(t) * 10, std::sin(t) * 10}, 45);
  EXPECT_GT(c.y, 5);
}

TEST(RoundedPolygonPath, CutsCornersByAtMostHalfAnEdge) {
  const std::vector<Point> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  // The path starts on the edge that leads into the first corner, here the left side coming from
  // (0, 100), hence 0 10 before the curve.
  EXPECT_EQ(roundedPolygonPath(square, 10),
            "M 0.00 10.00 Q 0.00 0.00 10.00 0.00 L 90.00 0.00 Q 100.00 0.00 100.00 10.00 L 100.00 90.00 Q 100.00 "
            "100.00 90.00 100.00 L 10.00 100.00 Q 0.00 100.00 0.00 90.00 Z");
  // The radius of 80 is limited to 50, half of each edge.
  EXPECT_EQ(roundedPolygonPath(square, 80).substr(0, 36), "M 0.00 50.00 Q 0.00 0.00 50.00 0.00 ");
  EXPECT_EQ(roundedPolygonPath(square, 0), "M 0 0 L 100 0 L 100 100 L 0 100 Z");
  EXPECT_EQ(roundedPolygonPath({{0, 0}, {1, 1}}, 5), "");
  // Repeated points give edges of length 0, which count as 1.
  EXPECT_FALSE(roundedPolygonPath({{0, 0}, {0, 0}, {10, 0}}, 5).empty());
}

TEST(RegularPolygon, StartsAboveTheCentreAndGoesClockwise) {
  const auto pts = regularPolygon(0, 0, 10, 4);
  ASSERT_EQ(pts.size(), 4u);
  const Point expected[] = {{0, -10}, {10, 0}, {0, 10}, {-10, 0}};
  for (size_t i = 0; i < 4; ++i) {
    // The cosine of a quarter turn in radians isn't exactly 0, so an exact comparison could fail.
    EXPECT_NEAR(pts[i].x, expected[i].x, 1e-12);
    EXPECT_NEAR(pts[i].y, expected[i].y, 1e-12);
  }
  EXPECT_TRUE(regularPolygon(0, 0, 10, 0).empty());
}

TEST(PolylinePathCommands, MoveThenLines) {
  EXPECT_EQ(polylinePathCommands({}), (PathCommands{PathCommand('M', {0, 0})}));
  EXPECT_EQ(polylinePathCommands({{1, 2}, {3, 4}}), (PathCommands{PathCommand('M', {1, 2}), PathCommand('L', {3, 4})}));
}

TEST(SimplifyStroke, KeepsOnlyPointsFartherThanTheTolerance) {
  EXPECT_EQ(simplifyStroke({{0, 0}, {5, 0}, {10, 0}}, 1.2), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(simplifyStroke({{0, 0}, {5, 5}}, 1.2), (std::vector<size_t>{0, 1}));
  // The middle point lies 1 off the line, within 1.2, and is dropped; at 2 off, in the next case,
  // it stays.
  EXPECT_EQ(simplifyStroke({{0, 0}, {5, 1}, {10, 0}}, 1.2), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(simplifyStroke({{0, 0}, {5, 2}, {10, 0}}, 1.2), (std::vector<size_t>{0, 1, 2}));
  // Of two points equally far, the first is kept first.
  EXPECT_EQ(simplifyStroke({{0, 0}, {5, 3}, {10, 0}, {15, -0.5}, {20, 0}}, 1.2), (std::vector<size_t>{0, 1, 2, 4}));
  // A long zigzag keeps every point without exhausting the stack.
  std::vector<Point> zigzag;
  // Neighbours differ by 10 in height, far above the tolerance of 1.2.
  for (int i = 0; i < 4000; ++i) zigzag.push_back({static_cast<double>(i), (i % 2) * 10.0});
  EXPECT_EQ(simplifyStroke(zigzag, 1.2).size(), zigzag.size());
}

TEST(DistanceToSegment, ClampsToTheEnds) {
  // The three cases take the three ways to the nearest point: a projection inside the segment, one
  // past its end, and a segment whose ends coincide.
  EXPECT_EQ(distanceToSegment({5, 5}, {0, 0}, {10, 0}), 5);
  EXPECT_EQ(distanceToSegment({15, 0}, {0, 0}, {10, 0}), 5);
  EXPECT_EQ(distanceToSegment({3, 4}, {0, 0}, {0, 0}), 5);
}

}  // namespace
}  // namespace qs
