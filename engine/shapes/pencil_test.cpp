/*
 * Drives the pencil through whole gestures on an engine fixture and checks the record each one
 * leaves, and calls penWidth and ribbonPath directly for exact numbers. Gestures go through press,
 * move and release, with the platform's clock advanced by hand where the speed should be
 * controlled. The stored qsPencil points show which samples survived, while the path shows the
 * outline built around them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/circle.h"
#include "canvas/path.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

PointerInput pen(double pressure) {
  PointerInput e;
  e.pointerType = "pen";
  e.pressure = pressure;
  return e;
}

// Returns a copy, so the record can be used after the scene object it was read from is gone.
Json onlyRecord(DrawingEngine& e) { return e.sceneObject().find("objects")->asArray().at(0); }

TEST(Pencil, WidthFollowsPressureOrSpeed) {
  EngineFixture f;
  f.engine->style.strokeWidth = 10;
  PointerInput mouse;
  PointerInput touch;
  touch.pointerType = "touch";
  touch.pressure = 1;  // a finger's pressure is not taken, only its speed
  struct Case {
    const char* name;
    double speed;
    PointerInput input;
    double width;
  };
  // With a stroke width of 10 the results must stay within 4.5 and 17. Pressure 0.01 would give
  // 4.13 and is raised to 4.5; the pen without pressure takes the speed branch, where 2.2 is just
  // enough to reach the lower bound.
  const Case cases[] = {
      {"mouse at rest", 0, mouse, 17},           {"mouse at 1.1 units/ms", 1.1, mouse, 10.75},
      {"mouse at 5 units/ms", 5, mouse, 4.5},    {"pen at pressure 0.5", 3, pen(0.5), 10.5},
      {"pen at pressure 1", 0, pen(1), 17},      {"pen at pressure 0.01", 0, pen(0.01), 4.5},
      {"pen without pressure", 2.2, pen(0), 4.5},
      {"touch at rest", 0, touch, 17},           {"touch at 1.1 units/ms", 1.1, touch, 10.75},
  };
  for (const Case& c : cases) EXPECT_NEAR(f.engine->penWidth(c.speed, c.input), c.width, 1e-9) << c.name;
}

TEST(Pencil, AClickLeavesADot) {
  // Both radii are half of penWidth at speed 0. They correspond to a stroke width of 3: 1.7 * 3 /
  // 2 = 2.55 for the mouse and 1.05 * 3 / 2 = 1.575 for the pen.
  for (const auto& [input, radius] : {std::pair{PointerInput{}, 2.55}, std::pair{pen(0.5), 1.575}}) {
    EngineFixture f;
    f.engine->setTool("pencil");
    PointerInput e = input;
    e.local = e.client = {40, 50};
    e.buttons = 1;
    f.engine->pointerDown(e);
    f.release({40, 50});
    ASSERT_EQ(f.engine->count(), 1);
    const Json r = onlyRecord(*f.engine);
    EXPECT_EQ(r.find("type")->asString(), "Circle");
    EXPECT_NEAR(r.find("radius")->asNumber(), radius, 1e-12);
    EXPECT_EQ(r.find("left")->asNumber(), 40);
    EXPECT_EQ(r.find("qsKind")->asString(), "pencil");
    EXPECT_EQ(r.find("fill")->asString(), "#f0f0f4");
    // A dot is a plain circle with no centre line to store.
    EXPECT_EQ(r.find("qsPencil"), nullptr);
  }
}

TEST(Pencil, AStraightStrokeKeepsItsEndsAndIsAFilledOutline) {
  EngineFixture f;
  f.engine->style.lineStyle = "dashed";
  f.engine->setTool("pencil");
  const std::string empty = f.engine->serialize();
  f.press({10, 22});
  // Steps of 3 units pass the 2-unit sampling threshold, so every move is sampled, and 10 ms per
  // step holds the speed at 0.3.
  for (int i = 1; i <= 20; ++i) {
    f.platform->monotonic += 10;
    f.move({10 + i * 3.0, 22});
  }
  // The preview never reaches the scene.
  EXPECT_EQ(f.engine->serialize(), empty);
  f.release({70, 22});
  ASSERT_EQ(f.engine->count(), 1);
  const Json r = onlyRecord(*f.engine);
  EXPECT_EQ(r.find("type")->asString(), "Path");
  EXPECT_EQ(r.find("stroke")->asString(), "");
  EXPECT_EQ(r.find("fill")->asString(), "#f0f0f4");
  // The dashed style applies to the preview; the finished outline is filled and takes no dashes.
  EXPECT_EQ(r.find("strokeDashArray"), nullptr);
  // All the samples lie on one line, so simplification leaves just the two ends.
  EXPECT_EQ(toJsonText(*r.find("qsPencil")), R"({"points":[{"x":10,"y":22},{"x":70,"y":22}]})");
  // A quadrilateral: M, L, L, L, Z.
  EXPECT_EQ(r.find("path")->asArray().size(), 5u);
}

TEST(Pencil, SamplesMoreThanTwoUnitsApartOnly) {
  EngineFixture f;
  f.engine->setTool("pencil");
  // Moves within two units of the press leave one sample: a dot.
  f.press({0, 0});
  f.move({1, 1});
  f.move({1.5, 1.2});
  f.release({1.5, 1.2});
  ASSERT_EQ(f.engine->count(), 1);
  EXPECT_EQ(f.engine->canvas.objects()[0]->type(), ObjectType::Circle);
  f.press({0, 100});
  f.move({1, 101});
  f.move({1.5, 101.2});
  // The distance is measured from the last kept sample, not from the last move. The two moves
  // before this one are 1.41 and 1.92 from the press and are dropped; this one is 3 away and
  // becomes the second sample.
  f.move({3, 100});
  f.release({3, 100});
  ASSERT_EQ(f.engine->count(), 2);
  // Held in a variable because the pencil pointer below points into it.
  const Json scene = f.engine->sceneObject();
  const Json* pencil = scene.find("objects")->asArray()[1].find("qsPencil");
  ASSERT_NE(pencil, nullptr);
  EXPECT_EQ(pencil->find("points")->asArray().size(), 2u);
}

// The points run along x, so the normal is vertical and a width of 4 puts the sides at y 24 and
// 20. One point has no direction and gives no outline; an empty width list falls back to the
// style's stroke width.
TEST(Pencil, RibbonOutlineText) {
  EngineFixture f;
  EXPECT_EQ(f.engine->ribbonPath({{10, 22}, {30, 22}}, {4, 4}), "M 10.00 24.00 L 30.00 24.00 L 30.00 20.00 L 10.00 20.00 Z");
  EXPECT_EQ(f.engine->ribbonPath({{1, 1}}, {4}), "");
  // Repeated points give a zero normal, not NaN.
  EXPECT_EQ(f.engine->ribbonPath({{5, 5}, {5, 5}}, {}).find("NaN"), std::string::npos);
}

TEST(Pencil, SketchyStrokesJitterTheirInsideButNotTheirEnds) {
  std::vector<std::string> outlines;
  for (int n = 0; n < 2; ++n) {
    EngineFixture f;
    f.engine->style.sloppiness = 2;
    f.engine->nextSeed();
    // One extra draw gives the second engine's stroke a different seed, so the same hand movement
    // must yield a different outline.
    if (n == 1) f.engine->nextSeed();
    f.engine->setTool("pencil");
    f.press({0, 0});
    for (int i = 1; i <= 30; ++i) {
      f.platform->monotonic += 5;
      f.move({i * 4.0, std::sin(i / 3.0) * 30});
    }
    // The release repeats the position of move 30, which has already been sampled, so the stroke's
    // last point is at x 120.
    f.release({120, std::sin(10.0) * 30});
    const Json r = onlyRecord(*f.engine);
    const auto& pts = r.find("qsPencil")->find("points")->asArray();
    ASSERT_GE(pts.size(), 3u);
    EXPECT_EQ(pts.front().find("x")->asNumber(), 0);
    EXPECT_EQ(pts.front().find("y")->asNumber(), 0);
    EXPECT_EQ(pts.back().find("x")->asNumber(), 120);
    outlines.push_back(toJsonText(*r.find("path")));
  }
  EXPECT_NE(outlines[0], outlines[1]);
}

TEST(Pencil, VeryLongStrokesFinish) {
  EngineFixture f;
  f.engine->setTool("pencil");
  f.press({0, 0});
  // A long wandering spiral, as a hand would draw it.
  Point at{0, 0};
  // Guards the cost of sampling, growing the preview and simplifying over 100000 moves. Early
  // steps are about half a unit long and are thinned out by the sampling distance; later ones are
  // long enough to be kept singly.
  for (int i = 1; i <= 100000; ++i) {
    f.platform->monotonic += 1;
    const double t = i * 0.01;
    at = {std::cos(t) * (50 + t * 10), std::sin(t) * (50 + t * 10)};
    f.move(at);
  }
  f.release(at);
  ASSERT_EQ(f.engine->count(), 1);
  EXPECT_TRUE(testing_support::storedGeometryIsFinite(*f.engine));
}

}  // namespace
}  // namespace qs
