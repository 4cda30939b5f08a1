/*
 * Checks region finding on small drawings whose faces can be worked out by hand, then the sampling
 * of strokes into polylines and the pencil centre line that feeds it. The region tests build
 * strokes with ids, pass them as bare pointers to findPaintRegion with a point, and compare area,
 * bounding box, holes and source ids. The gaps, overshoots and sizes are chosen around the
 * tolerance of two units and the smallest face area, so changing those constants can change which
 * cases enclose a region.
 */
#include "shapes/paint_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "canvas/group.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "core/test_engine.h"
#include "snapping/centre_line.h"

namespace qs {
namespace {

using testing_support::strokePath;

// A pencil stroke with its centre line stored.
std::shared_ptr<Path> pencil(const std::string& id, const std::vector<Point>& centre) {
  // The same points serve as the drawn path and as the stored centre line, so both lie in the
  // path's own coordinates.
  auto p = strokePath(id, centre, "pencil");
  Json::Array points;
  for (Point q : centre) points.push_back(Json::object({{"x", q.x}, {"y", q.y}}));
  p->props.set(SceneProp::qsPencil, Json::object({{"points", Json(std::move(points))}}));
  return p;
}

// The first corner is not repeated, so closing the ring is left to the stroke built from it.
std::vector<Point> rectRing(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

// Rings are compared by their box because the vertex a ring starts at depends on the order of the
// walk. The box is left, top, width, height: {30, 0, 70, 100} runs from x = 30 to 100.
Box ringBox(const std::vector<Point>& ring) {
  BoundsBuilder b;
  for (Point p : ring) b.add(p);
  return b.box();
}

// The pointers do not own the strokes, so the list has to outlive the call they are passed to.
std::vector<CanvasObject*> raw(const std::vector<std::shared_ptr<Path>>& list) {
  std::vector<CanvasObject*> out;
  for (const auto& p : list) out.push_back(p.get());
  return out;
}

// For tests where the order of the sources, which follows the walk around the face, is not the
// point.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(PaintRegion, FourOvershootingLinesEncloseTheSquareBetweenThem) {
  // Each end overshoots its crossing by 3 to 6 units, more than the merge radius. A shorter
  // overshoot could merge with the crossing and pull a corner off the exact square.
  const std::vector<std::shared_ptr<Path>> lines{
      strokePath("top", {{-5, 0}, {105, 0}}), strokePath("right", {{100, -4}, {100, 104}}),
      strokePath("bottom", {{106, 100}, {-6, 100}}), strokePath("left", {{0, 103}, {0, -3}})};
  const auto region = findPaintRegion(raw(lines), {50, 50});
  ASSERT_TRUE(region);
  EXPECT_NEAR(region->area, 10000, 1e-6);
  EXPECT_EQ(ringBox(region->points), (Box{0, 0, 100, 100}));
  EXPECT_TRUE(region->holes.empty());
  EXPECT_EQ(sorted(region->sources), (std::vector<std::string>{"bottom", "left", "right", "top"}));
  // Outside the square, the overshooting ends enclose nothing.
  EXPECT_FALSE(findPaintRegion(raw(lines), {102, 102}));
  EXPECT_FALSE(findPaintRegion(raw(lines), {150, 50}));
}

TEST(PaintRegion, AStrokeEndMeetsAnotherWithinTwoUnits) {
  struct Case {
    double gap;
    bool encloses;
  };
  // At 1.5 the end projects onto the lid and merges with the cut there. At -3 the end is itself
  // too far from the lid, but the strokes cross, so the region closes all the same. At 3 there is
  // neither a crossing nor a projection within two units.
  for (const Case c : {Case{1.5, true}, Case{0, true}, Case{-3, true}, Case{3, false}}) {
    // A U open at the top, its ends `gap` below the line across it (a
    // negative gap overshoots the line).
    const std::vector<std::shared_ptr<Path>> strokes{
        pencil("u", {{0, c.gap}, {0, 80}, {40, 100}, {80, 80}, {80, c.gap}}), strokePath("lid", {{-20, 0}, {100, 0}})};
    const auto region = findPaintRegion(raw(strokes), {40, 50});
    EXPECT_EQ(region.has_value(), c.encloses) << "gap " << c.gap;
    if (region) {
      EXPECT_EQ(sorted(region->sources), (std::vector<std::string>{"lid", "u"})) << "gap " << c.gap;
    }
  }
}

TEST(PaintRegion, AClosedStrokeInsideAnotherIsAHole) {
  const std::vector<std::shared_ptr<Path>> strokes{strokePath("outer", rectRing(0, 0, 100, 100), "line", true),
                                                   strokePath("inner", rectRing(30, 30, 40, 40), "spline", true)};
  const auto between = findPaintRegion(raw(strokes), {10, 10});
  ASSERT_TRUE(between);
  ASSERT_EQ(between->holes.size(), 1u);
  EXPECT_EQ(ringBox(between->holes[0]), (Box{30, 30, 40, 40}));
  // The order matters here: the boundary's own stroke first, then the one the hole adds.
  EXPECT_EQ(between->sources, (std::vector<std::string>{"outer", "inner"}));
  // The full square, not 8400: the hole's 1600 is reported in `holes` but not taken off the area.
  EXPECT_NEAR(between->area, 10000, 1e-6);

  // From inside the inner square the smaller face wins, and the outer one is no longer part of the
  // answer.
  const auto inside = findPaintRegion(raw(strokes), {50, 50});
  ASSERT_TRUE(inside);
  EXPECT_TRUE(inside->holes.empty());
  EXPECT_EQ(inside->sources, (std::vector<std::string>{"inner"}));
  EXPECT_NEAR(inside->area, 1600, 1e-6);
}

TEST(PaintRegion, OnlyTheOutermostOfNestedFacesIsAHole) {
  const std::vector<std::shared_ptr<Path>> strokes{strokePath("a", rectRing(0, 0, 100, 100), "line", true),
                                                   strokePath("b", rectRing(20, 20, 60, 60), "line", true),
                                                   strokePath("c", rectRing(40, 40, 20, 20), "line", true)};
  // Both inner squares lie within the outer face, but the corner (40, 40) of the smallest is
  // inside the middle one, so only the middle one is kept.
  const auto region = findPaintRegion(raw(strokes), {10, 10});
  ASSERT_TRUE(region);
  ASSERT_EQ(region->holes.size(), 1u);
  EXPECT_EQ(ringBox(region->holes[0]), (Box{20, 20, 60, 60}));
}

TEST(PaintRegion, ALineAcrossASquareSplitsIt) {
  const std::vector<std::shared_ptr<Path>> strokes{strokePath("square", rectRing(0, 0, 100, 100), "line", true),
                                                   strokePath("cut", {{30, -10}, {30, 110}})};
  // The line cuts the top and bottom sides 30 units along, giving faces of 3000 and 7000 that
  // share the edge at x = 30, one half-edge each.
  const auto left = findPaintRegion(raw(strokes), {10, 50});
  const auto right = findPaintRegion(raw(strokes), {60, 50});
  ASSERT_TRUE(left && right);
  EXPECT_EQ(ringBox(left->points), (Box{0, 0, 30, 100}));
  EXPECT_EQ(ringBox(right->points), (Box{30, 0, 70, 100}));
  EXPECT_NEAR(left->area + right->area, 10000, 1e-6);
}

TEST(PaintRegion, ADanglingStrokeBelongsToTheFaceItEndsIn) {
  const std::vector<std::shared_ptr<Path>> strokes{strokePath("square", rectRing(0, 0, 100, 100), "line", true),
                                                   strokePath("spur", {{0, 50}, {50, 50}})};
  const auto region = findPaintRegion(raw(strokes), {70, 20});
  ASSERT_TRUE(region);
  // The ring follows the spur to (50, 50) and back, and the two passes cancel in the area sum; the
  // spur still counts as a source because its edge was walked.
  EXPECT_NEAR(region->area, 10000, 1e-6);
  EXPECT_EQ(sorted(region->sources), (std::vector<std::string>{"spur", "square"}));
}

TEST(PaintRegion, StrokesThatCountAndStrokesThatDoNot) {
  auto square = strokePath("square", rectRing(0, 0, 100, 100), "line", true);
  // The unchanged square is painted, so each failure below comes from the change made to it.
  EXPECT_TRUE(findPaintRegion({square.get()}, {50, 50}));
  struct Case {
    const char* name;
    void (*change)(Path&);
  };
  const Case cases[] = {
      {"hidden", [](Path& p) { p.visible = false; }},
      {"left out of exports", [](Path& p) { p.excludeFromExport = true; }},
      {"without an id", [](Path& p) { p.props.erase(SceneProp::qsId); }},
      {"a closed shape, not a stroke", [](Path& p) { p.props.set(SceneProp::qsKind, Json("rect")); }},
  };
  for (const Case& c : cases) {
    // A new square for each case, so that the changes do not add up.
    auto changed = strokePath("square", rectRing(0, 0, 100, 100), "line", true);
    c.change(*changed);
    EXPECT_FALSE(findPaintRegion({changed.get()}, {50, 50})) << c.name;
  }
  // Faces of four square units or less are too small to paint.
  auto tiny = strokePath("tiny", rectRing(0, 0, 2, 2), "line", true);
  // The sides equal the merge radius, so (2, 0) and (0, 2) join the vertex at (0, 0). One edge to
  // (2, 2) is left, and its walk of two half-edges is no face.
  EXPECT_FALSE(findPaintRegion({tiny.get()}, {1, 1}));
  auto small = strokePath("small", rectRing(0, 0, 3, 3), "line", true);
  // Three units keep the corners apart, and the area of 9 is above the limit of 4.
  EXPECT_TRUE(findPaintRegion({small.get()}, {1.5, 1.5}));
}

TEST(PaintRegion, EqualFacesKeepTheFirstFound) {
  // Two strokes tracing the same square: one face, both strokes its sources.
  const std::vector<std::shared_ptr<Path>> strokes{strokePath("one", rectRing(0, 0, 50, 50), "line", true),
                                                   strokePath("two", rectRing(0, 0, 50, 50), "line", true)};
  // The second square finds the edges of the first and adds itself to their source lists, so no
  // second face arises.
  const auto region = findPaintRegion(raw(strokes), {25, 25});
  ASSERT_TRUE(region);
  EXPECT_EQ(region->sources, (std::vector<std::string>{"one", "two"}));
}

TEST(StrokePolylines, CurvesAreSampledByTheLengthOfTheirControlPolygon) {
  struct Case {
    double length;  // of the straight control polygon
    size_t samples;
  };
  // One step per five units: 10 would give 2 and is raised to 4, 51 rounds up to 11, 480 gives
  // exactly 96, and 1000 would give 200 but is capped.
  for (const Case c : {Case{10, 4}, Case{50, 10}, Case{51, 11}, Case{480, 96}, Case{1000, 96}}) {
    auto p = std::make_shared<Path>();
    p->setCommands({PathCommand('M', {0, 0}), PathCommand('C', {c.length / 3, 0, 2 * c.length / 3, 0, c.length, 0})});
    // Centring the path on its own geometry centre makes scene and path coordinates agree, so the
    // last sample can be compared with the length itself.
    p->setCenterPoint(p->geometryCenter());
    p->props.set(SceneProp::qsKind, Json("spline"));
    const auto lines = strokePolylines(*p);
    ASSERT_EQ(lines.size(), 1u);
    // One more point than steps, for the start given by M.
    EXPECT_EQ(lines[0].size(), c.samples + 1) << "length " << c.length;
    EXPECT_NEAR(lines[0].back().x, c.length, 1e-9);
  }
}

TEST(StrokePolylines, FollowTheElementsPlacementAndSubpaths) {
  auto p = std::make_shared<Path>();
  p->setCommands({PathCommand('M', {0, 0}), PathCommand('L', {10, 0}), PathCommand('Z', {}),
                  PathCommand('L', {0, 10}), PathCommand('M', {20, 20}), PathCommand('Q', {30, 20, 30, 30})});
  p->props.set(SceneProp::qsKind, Json("line"));
  p->setCenterPoint({100, 100});
  p->scaleX = 2;
  const Point c = p->geometryCenter();
  const auto lines = strokePolylines(*p);
  ASSERT_EQ(lines.size(), 2u);
  // The expected mapping written out: relative to the geometry centre, doubled in x only, then
  // moved to (100, 100).
  auto at = [&](double x, double y) { return Point{100 + 2 * (x - c.x), 100 + (y - c.y)}; };
  // The L after Z starts from (0, 0) again and stays in the first polyline; only the second M
  // opens another.
  EXPECT_EQ(lines[0], (std::vector<Point>{at(0, 0), at(10, 0), at(0, 0), at(0, 10)}));
  EXPECT_EQ(lines[1].front(), at(20, 20));
  EXPECT_EQ(lines[1].size(), 7u);  // six steps: 30 scene units of control polygon

  auto line = std::make_shared<Line>();
  line->x1 = 0, line->y1 = 0, line->x2 = 40, line->y2 = 0;
  line->width = 40;
  line->props.set(SceneProp::qsKind, Json("line"));
  auto group = std::make_shared<Group>();
  group->addMembers({line});
  group->left = 10;
  group->top = 5;
  const auto fromLine = strokePolylines(*line);
  ASSERT_EQ(fromLine.size(), 1u);
  // The points lie 20 units, half the line's length, to either side of (10, 5), so the position of
  // the group reaches the line inside it.
  EXPECT_EQ(fromLine[0], (std::vector<Point>{{-10, 5}, {30, 5}}));

  // The object is still a path; its kind alone now rules it out.
  p->props.set(SceneProp::qsKind, Json("arrow"));
  EXPECT_TRUE(strokePolylines(*p).empty());
}

TEST(PencilCentreLine, StoredPointsOrTheOutlineAveragedOrItsPoints) {
  auto stored = pencil("p", {{1, 2}, {3, 4}});
  EXPECT_EQ(pencilCentreLine(*stored), (std::vector<Point>{{1, 2}, {3, 4}}));

  // One side out, the other side back.
  auto ribbon = strokePath("r", {{0, -1}, {10, -1}, {20, -1}, {20, 1}, {10, 1}, {0, 1}}, "pencil", true);
  // The outline points are paired from both ends of the list: (0, -1) with (0, 1) averages to (0,
  // 0), and likewise for the other two pairs.
  EXPECT_EQ(pencilCentreLine(*ribbon), (std::vector<Point>{{0, 0}, {10, 0}, {20, 0}}));

  // An odd count is taken point by point, curves in 32 steps.
  auto odd = std::make_shared<Path>();
  odd->setCommands({PathCommand('M', {0, 0}), PathCommand('L', {5, 0}), PathCommand('Q', {10, 0, 10, 10}), PathCommand('Z', {})});
  const auto line = pencilCentreLine(*odd);
  // One point each from M and L and 32 from the curve; Z adds none, so the line ends where the
  // curve does.
  ASSERT_EQ(line.size(), 34u);
  EXPECT_EQ(line.back(), (Point{10, 10}));
}

}  // namespace
}  // namespace qs
