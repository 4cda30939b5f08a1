/*
 * Clicks and drags polygons through the engine and reads back the stored records. The free polygon
 * tests cover when a click closes the shape, how Shift and zoom affect it, and what cancelling
 * leaves behind. The regular polygon tests cover the smallest radius and the range of side counts.
 * Plain polygons are checked by their points, sketchy ones by the point lists in their sloppy
 * records.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/polyline.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// Presses and releases at one point; in freedraw mode the press does the work and the release is
// ignored.
void click(EngineFixture& f, Point p) {
  f.press(p);
  f.release(p);
}

TEST(FreePolygon, ClosesNearItsFirstVertexOnlyFromThreeVertices) {
  EngineFixture f;
  f.engine->setTool("polygon");
  click(f, {0, 0});
  click(f, {100, 0});
  // This is 7.07 from the first vertex, inside the closing distance, so only the vertex count
  // keeps the polygon open.
  click(f, {5, 5});  // near the first vertex, but only two so far: a third vertex
  EXPECT_EQ(f.engine->count(), 0);
  click(f, {8, 9});  // 12.04 away: a fourth vertex
  EXPECT_EQ(f.engine->count(), 0);
  click(f, {0, 12});  // 12 away: closes
  ASSERT_EQ(f.engine->count(), 1);
  const Json r = f.engine->sceneObject().find("objects")->asArray()[0];
  EXPECT_EQ(r.find("type")->asString(), "Polygon");
  EXPECT_EQ(r.find("qsKind")->asString(), "polygon");
  // Four vertices were placed; the click that closed the polygon is not among them.
  EXPECT_EQ(r.find("points")->asArray().size(), 4u);
  // The points lie where they were clicked.
  auto& polygon = static_cast<const PolyObject&>(*f.engine->canvas.objects()[0]);
  // The matrix takes coordinates relative to the geometry's centre, so the centre is subtracted
  // before mapping the first point back to the scene.
  const Point first = polygon.sceneMatrix().apply({polygon.points[0].x - polygon.geometryCenter().x,
                                                   polygon.points[0].y - polygon.geometryCenter().y});
  EXPECT_NEAR(first.x, 0, 1e-9);
  EXPECT_NEAR(first.y, 0, 1e-9);
}

TEST(FreePolygon, TheCloseDistanceIsInSceneUnitsAtAnyZoom) {
  for (double zoom : {4.0, 0.25}) {
    EngineFixture f;
    f.engine->setZoom(zoom);
    f.engine->setTool("polygon");
    click(f, {0, 0});
    click(f, {100, 0});
    click(f, {100, 100});
    // This is 11 units from the first vertex, within the limit of 12 at both zooms. A limit in
    // screen pixels would see 44 at zoom 4 and fail to close.
    click(f, {11, 0});
    EXPECT_EQ(f.engine->count(), 1) << zoom;
  }
}

TEST(FreePolygon, ShiftKeepsTheDistanceInFortyFiveDegreeSteps) {
  EngineFixture f;
  f.engine->setTool("polygon");
  click(f, {0, 0});
  KeyInput shift;
  shift.key = "Shift";
  f.engine->keyDown(shift);
  // The direction to (10, 3) is about 16.7 degrees, which rounds to 0. The length sqrt(109), about
  // 10.44, is kept, so the vertex lands on the x axis slightly beyond 10.
  click(f, {10, 3});
  f.engine->keyUp(shift);
  click(f, {50, 80});
  // Closes the triangle; without Shift the vertex before it stays where it was clicked.
  click(f, {0, 0});
  ASSERT_EQ(f.engine->count(), 1);
  const Json points = *f.engine->sceneObject().find("objects")->asArray()[0].find("points");
  ASSERT_EQ(points.asArray().size(), 3u);
  EXPECT_NEAR(points.asArray()[1].find("x")->asNumber(), std::sqrt(109.0), 1e-9);
  EXPECT_NEAR(points.asArray()[1].find("y")->asNumber(), 0, 1e-9);
}

TEST(FreePolygon, EscapeLeavesNothingAndADoubleClickCloses) {
  EngineFixture f;
  f.engine->setTool("polygon");
  click(f, {0, 0});
  click(f, {100, 0});
  // Moving with no button held draws the ghost, which is on the canvas but not counted as a scene
  // object.
  f.move({50, 50}, 0);
  EXPECT_EQ(f.engine->canvas.objects().size(), 1u);  // the ghost
  KeyInput escape;
  escape.key = "Escape";
  f.engine->keyDown(escape);
  EXPECT_TRUE(f.engine->canvas.objects().empty());
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_FALSE(f.engine->canUndo());  // nothing was recorded
  // Starting again after Escape also shows that no old vertices were kept.
  click(f, {0, 0});
  click(f, {100, 0});
  click(f, {100, 100});
  click(f, {100, 100});  // the two presses of a double-click
  click(f, {100, 100});
  // Repeated clicks at the last corner are far from the first vertex, so none of them closes the
  // polygon; the double click does.
  f.engine->doubleClick(f.at({100, 100}));
  EXPECT_EQ(f.engine->count(), 1);
}

TEST(FreePolygon, SketchyPolygonsStoreTheirPointsFromTheirCorner) {
  EngineFixture f;
  f.engine->style.sloppiness = 2;
  f.engine->style.fill = "#ef4444";
  f.engine->style.fillHatch = "brick";
  f.engine->setTool("polygon");
  click(f, {50, 40});
  click(f, {150, 40});
  click(f, {100, 140});
  click(f, {50, 40});
  ASSERT_EQ(f.engine->count(), 1);
  const Json r = f.engine->sceneObject().find("objects")->asArray()[0];
  EXPECT_EQ(r.find("type")->asString(), "Path");
  // The points are stored relative to the smallest x and y, here (50, 40), so (150, 40) becomes
  // (100, 0) and (100, 140) becomes (50, 100). The record's left carries the offset.
  EXPECT_EQ(toJsonText(*r.find("qsSloppy")->find("pts")), R"([{"x":0,"y":0},{"x":100,"y":0},{"x":50,"y":100}])");
  EXPECT_FALSE(r.find("qsOrigin")->find("rounded")->asBool());
  EXPECT_EQ(r.find("qsFillColor")->asString(), "#ef4444");
  EXPECT_EQ(r.find("qsFillHatch")->asString(), "brick");
  EXPECT_EQ(r.find("left")->asNumber(), 50);
}

TEST(RegularPolygon, DraggedFromItsCentreWithAtLeastRadiusTwo) {
  // In equilateral mode both tools must give the same record.
  for (const char* tool : {"ngon", "polygon"}) {
    EngineFixture f;
    f.engine->style.polygonMode = "equilateral";
    f.engine->style.polygonSides = 6;
    f.engine->style.strokeWidth = 0;
    f.engine->setTool(tool);
    // The drag is only 1 unit long, so the radius is raised to 2 and the first vertex lies at y =
    // 200 - 2 = 198.
    f.drag({200, 200}, {201, 200});
    ASSERT_EQ(f.engine->count(), 1) << tool;
    const Json r = f.engine->sceneObject().find("objects")->asArray()[0];
    EXPECT_EQ(r.find("qsKind")->asString(), "polygon") << tool;
    EXPECT_EQ(r.find("points")->asArray().size(), 6u);
    const auto& polygon = static_cast<const PolyObject&>(*f.engine->canvas.objects()[0]);
    EXPECT_NEAR(polygon.points[0].x, 200, 1e-9);
    EXPECT_NEAR(polygon.points[0].y, 198, 1e-9);  // straight above, radius 2
  }
  // A press and release without a move makes nothing.
  EngineFixture f;
  f.engine->setTool("ngon");
  f.press({0, 0});
  f.release({0, 0});
  EXPECT_EQ(f.engine->count(), 0);
}

TEST(RegularPolygon, EverySideCountFromThreeToTwentyFour) {
  for (int sides = 3; sides <= 24; ++sides) {
    EngineFixture f;
    f.engine->style.polygonSides = sides;
    // Cycles through the levels 0, 1 and 2. Multiples of three are plain polygons with a points
    // list; the others are sketchy paths whose vertices are under qsSloppy.
    f.engine->style.sloppiness = sides % 3;
    f.engine->setTool("ngon");
    f.drag({0, 0}, {40, 0});
    ASSERT_EQ(f.engine->count(), 1) << sides;
    const Json r = f.engine->sceneObject().find("objects")->asArray()[0];
    if (sides % 3 == 0) {
      EXPECT_EQ(r.find("points")->asArray().size(), static_cast<size_t>(sides));
    } else {
      EXPECT_EQ(r.find("qsSloppy")->find("pts")->asArray().size(), static_cast<size_t>(sides));
    }
  }
}

TEST(FreePolygon, RepeatedPointsGiveADefinedOutline) {
  EngineFixture f;
  f.engine->style.sloppiness = 1;
  f.engine->setTool("polygon");
  // The second click falls on the first vertex but cannot close with one vertex present, so both
  // pairs of duplicates are stored. Their zero-length edges must not produce infinite or NaN
  // coordinates in the sketchy outline.
  for (Point p : {Point{0, 0}, Point{0, 0}, Point{50, 0}, Point{50, 0}, Point{25, 40}}) click(f, p);
  f.engine->doubleClick(f.at({25, 40}));
  ASSERT_EQ(f.engine->count(), 1);
  EXPECT_TRUE(testing_support::storedGeometryIsFinite(*f.engine));
}

}  // namespace
}  // namespace qs
