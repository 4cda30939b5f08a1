/*
 * Drives a canvas on a test platform through pointer events and direct calls, and checks hit
 * testing, selection, transforms, drawing lists and searches against results worked out by hand or
 * by a plain walk over the objects. Gestures go through the fixture's drag and click, which send a
 * press, five moves and a release. The later tests change elements either with calls such as
 * requestRender, which do not name what changed, or inside a ChangesTold scope, where
 * elementChanged names the element. After such changes they compare the index, the told elements
 * and the census with a fresh count.
 */
#include "canvas/interactive_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "canvas/group.h"
#include "canvas/rect.h"
#include "common/test_helpers.h"
#include "document/scene_json.h"
#include "platform/test_platform.h"

namespace qs {
namespace {

// The platform stands before the canvas because the canvas is built with its address: members are
// constructed in the order they are declared and destroyed in reverse. The callbacks hold `this`,
// so a fixture must stay where it was built for as long as its canvas is used.
struct CanvasFixture {
  TestPlatform platform;
  InteractiveCanvas canvas{&platform};
  int created = 0, updated = 0, cleared = 0, modified = 0;

  CanvasFixture() {
    canvas.setDimensions(800, 600);
    canvas.onSelectionCreated = [this] { ++created; };
    canvas.onSelectionUpdated = [this] { ++updated; };
    canvas.onSelectionCleared = [this] { ++cleared; };
    canvas.onModified = [this](CanvasObject*) { ++modified; };
  }

  // A rect with its outer box at left..left+w, top..top+h (stroke 2).
  std::shared_ptr<Rect> rect(double left, double top, double w, double h, const char* fill = "#ff0000") {
    auto r = std::make_shared<Rect>();
    r->originX = OriginX::Left;
    r->originY = OriginY::Top;
    r->left = left;
    r->top = top;
    // The stroke straddles the outline and adds 1 on each side, so the geometry is 2 smaller than
    // the box asked for: w = 100 gives a width of 98, and 98 + 2 is 100 again.
    r->width = w - 2;
    r->height = h - 2;
    r->strokeWidth = 2;
    r->stroke = Paint::colour("#0000ff");
    r->fill = Paint::colour(fill);
    canvas.add(r);
    return r;
  }

  // One point serves as both local and client position, and the button counts as held. A release
  // or a hover has to set buttons to 0 on its own copy, as drag and the hover test do.
  PointerInput at(Point local, bool shift = false) const {
    PointerInput e;
    e.local = local;
    e.client = local;
    e.buttons = 1;
    e.shift = shift;
    return e;
  }
  void drag(Point from, Point to, bool shift = false) {
    canvas.pointerDown(at(from, shift));
    // Five equal steps, the last one (i = 5) on `to` itself, so the gesture has reached its end
    // before the button goes up. From x 125 to 185 they land on 137, 149, 161, 173 and 185.
    for (int i = 1; i <= 5; ++i) canvas.pointerMove(at({from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5}, shift));
    PointerInput up = at(to, shift);
    up.buttons = 0;
    canvas.pointerUp(up);
  }
  // A click is a drag of no length, so it too sends five moves, all at the pressed point.
  void click(Point p, bool shift = false) { drag(p, p, shift); }
};

using testing_support::expectNear;

TEST(FindTarget, PaintedPixelsWithinFourScreenPixelsAndInsideTheBox) {
  CanvasFixture f;
  auto hollow = f.rect(100, 100, 100, 100, "transparent");
  EXPECT_EQ(f.canvas.findTarget({150, 150}), nullptr);    // inside, nothing painted near
  EXPECT_EQ(f.canvas.findTarget({101, 150}), hollow.get());  // on the stroke
  EXPECT_EQ(f.canvas.findTarget({106, 150}), hollow.get());  // 4 px from the stroke's inner edge
  EXPECT_EQ(f.canvas.findTarget({108, 150}), nullptr);
  EXPECT_EQ(f.canvas.findTarget({99, 150}), nullptr);    // outside the box
  auto solid = f.rect(300, 100, 100, 100);
  EXPECT_EQ(f.canvas.findTarget({350, 150}), solid.get());
  // An object that is not evented is passed over even where its fill is painted.
  solid->evented = false;
  EXPECT_EQ(f.canvas.findTarget({350, 150}), nullptr);
  // Zoomed out, the four pixels reach further into the scene.
  EXPECT_EQ(f.canvas.findTarget({109, 150}), nullptr);
  // At zoom 0.5 four screen pixels are 8 scene units. The stroke's inner edge is at x 102, so
  // scene x 109 is 7 away: within reach now, but not at zoom 1, where the reach is 4. findTarget
  // takes view coordinates, so the point passed is (109 * 0.5, 150 * 0.5).
  f.canvas.setViewportTransform({0.5, 0, 0, 0.5, 0, 0});
  EXPECT_EQ(f.canvas.findTarget({54.5, 75}), hollow.get());  // scene x 109
}

TEST(Selection, ClickSelectsShiftClickAddsAndAnEmptyClickClears) {
  CanvasFixture f;
  auto a = f.rect(100, 100, 50, 50);
  auto b = f.rect(300, 100, 50, 50);
  f.click({125, 125});
  EXPECT_EQ(f.canvas.activeObject(), a.get());
  EXPECT_EQ(f.created, 1);
  // Shift adds b and reports an update rather than a second creation. The same click again takes b
  // out, which leaves a as the active object.
  f.click({325, 125}, true);
  EXPECT_EQ(f.canvas.selectedObjects().size(), 2u);
  EXPECT_EQ(f.updated, 1);
  f.click({325, 125}, true);
  EXPECT_EQ(f.canvas.activeObject(), a.get());
  f.click({600, 500});
  EXPECT_TRUE(f.canvas.selectedObjects().empty());
  EXPECT_EQ(f.cleared, 1);
  // A selected object keeps its place in the stacking order.
  f.click({125, 125});
  EXPECT_EQ(f.canvas.indexOf(a.get()), 0);
}

TEST(Selection, TheRubberBandSelectsWhatItTouches) {
  CanvasFixture f;
  auto a = f.rect(100, 100, 50, 50);
  auto b = f.rect(300, 100, 50, 50);
  auto c = f.rect(100, 400, 50, 50);
  // c starts at y 400 and the band ends at 420, so it is selectable = false that keeps c out. b
  // reaches from x 300 to 350 while the band ends at 320, which shows that touching is enough.
  c->selectable = false;
  f.drag({50, 50}, {320, 420});
  ASSERT_EQ(f.canvas.selectedObjects().size(), 2u);
  EXPECT_EQ(f.canvas.selectedObjects()[0], a);
  EXPECT_EQ(f.canvas.selectedObjects()[1], b);
  // With selection off the same drag picks nothing, and the press on an empty place still lets go
  // of the two objects selected before.
  f.canvas.selection = false;
  f.drag({50, 50}, {320, 420});
  EXPECT_TRUE(f.canvas.selectedObjects().empty());
}

TEST(Transform, DraggingMovesAndReportsOneModification) {
  CanvasFixture f;
  auto a = f.rect(100, 100, 50, 50);
  // The press lands inside the rect and the moves add up to (60, 20), so left goes from 100 to 160
  // and top from 100 to 120. A count of 1 shows that the report is made for the gesture and not
  // for each of its five moves.
  f.drag({125, 125}, {185, 145});
  EXPECT_DOUBLE_EQ(a->left, 160);
  EXPECT_DOUBLE_EQ(a->top, 120);
  EXPECT_EQ(f.modified, 1);
  f.click({185, 145});
  EXPECT_EQ(f.modified, 1);  // a click that moves nothing modifies nothing
}

TEST(Transform, CornerHandlesScaleFreelyAndShiftKeepsTheProportions) {
  CanvasFixture f;
  auto a = f.rect(100, 100, 100, 50);
  f.click({150, 125});
  // Bottom-right corner from (200, 150) to (300, 175): the top-left stays.
  f.drag({200, 150}, {300, 175});
  const Box box = a->boundingBox();
  EXPECT_NEAR(box.left, 100, 1e-9);
  EXPECT_NEAR(box.top, 100, 1e-9);
  EXPECT_NEAR(box.width, 200, 1e-9);
  EXPECT_NEAR(box.height, 75, 1e-9);
  // The scale is the plain ratio of the outer boxes because the stroke is scaled along with the
  // geometry: (98 + 2) * 2 = 200. With a uniform stroke the same width would need a scale of 198 /
  // 98.
  EXPECT_NEAR(a->scaleX, 200.0 / 100, 1e-9);
  EXPECT_NEAR(a->scaleY, 75.0 / 50, 1e-9);
  // The pointer asks for 300 wide and 80 high. The width's factor, 300 / 200 = 1.5, is applied to
  // both sides, so the height becomes 112.5, and 300 / 112.5 equals 200 / 75.
  f.drag({300, 175}, {400, 180}, true);
  const Box kept = a->boundingBox();
  EXPECT_NEAR(kept.width / kept.height, 200.0 / 75, 1e-9);
  EXPECT_NEAR(kept.width, 300, 1e-9);
}

TEST(Transform, EdgeHandlesScaleOneAxisAndCrossingFlips) {
  CanvasFixture f;
  auto a = f.rect(100, 100, 100, 50);
  f.click({150, 125});
  f.drag({200, 125}, {250, 190});  // right edge: only the width
  EXPECT_NEAR(a->boundingBox().width, 150, 1e-9);
  EXPECT_NEAR(a->boundingBox().height, 50, 1e-9);
  // The right edge is pulled from 250 past the fixed left side at 100 and on to 50. The box then
  // spans 50..100, and the crossing shows up as flipX.
  f.drag({250, 125}, {50, 125});  // across the left side
  EXPECT_TRUE(a->flipX);
  EXPECT_NEAR(a->boundingBox().left, 50, 1e-9);
  EXPECT_NEAR(a->boundingBox().width, 50, 1e-9);
}

TEST(Transform, TheRotationHandleTurnsAboutTheCentre) {
  CanvasFixture f;
  auto a = f.rect(100, 100, 100, 50);
  f.click({150, 125});
  // The handle sits 28 px above the top edge's middle: (150, 72).
  EXPECT_EQ(f.canvas.handleAt({150, 72}).kind, HandleKind::Rotate);
  // The handle is 53 above the centre (150, 125). Taking it from straight above to straight right
  // of the centre is a quarter turn, clockwise because y grows downwards, hence 90.
  f.drag({150, 72}, {250, 125});
  EXPECT_NEAR(a->angle, 90, 1e-9);
  expectNear(a->centerPoint(), {150, 125}, 1e-6);
  // After the quarter turn the handle sits 53 to the right of the centre, so the second drag
  // starts there. 0.2 radians is about 11.5 degrees, so without the steps the angle would be near
  // 101.5 and fail the check.
  f.drag({150 + 53, 125}, {150 + 53 * std::cos(0.2), 125 + 53 * std::sin(0.2)}, true);
  EXPECT_NEAR(std::fmod(a->angle, 15), 0, 1e-9);  // Shift turns in 15 degree steps
}

TEST(Transform, AMultiSelectionCarriesItsMembersAndWritesTheirScenePlacement) {
  CanvasFixture f;
  auto a = f.rect(100, 100, 50, 50);
  auto b = f.rect(250, 100, 50, 50);
  f.drag({50, 50}, {400, 300});
  ASSERT_EQ(f.canvas.selectedObjects().size(), 2u);
  // The frame is the box around both: 100..300 x 100..150. Rotate by 90
  // about its centre (200, 125) with the handle at (200, 72).
  EXPECT_EQ(f.canvas.handleAt({200, 72}).kind, HandleKind::Rotate);
  // A turn by 90 takes an offset (x, y) from the centre to (-y, x). a's centre (125, 125) is (-75,
  // 0) away from (200, 125) and goes to (0, -75), hence (200, 50); b's offset (75, 0) goes to (0,
  // 75), hence (200, 200).
  f.drag({200, 72}, {300, 125});
  expectNear(a->centerPoint(), {200, 50}, 1e-6);
  expectNear(b->centerPoint(), {200, 200}, 1e-6);
  EXPECT_NEAR(a->angle, 90, 1e-9);
  // The members must hold their scene placement while they are still selected, so the text written
  // now has to equal the one written after the selection is dropped.
  const std::string during = sceneText(f.canvas.objects());
  f.canvas.discardActiveObject();
  EXPECT_EQ(sceneText(f.canvas.objects()), during);
  // Moving the whole selection by a press inside its frame.
  f.canvas.setSelection({a, b});
  const Point before = a->centerPoint();
  // The turned members lie at y 25..75 and 175..225, so the press at (200, 125) falls into the gap
  // between them: it is the frame that catches it, not either rect.
  f.drag({200, 125}, {230, 145});
  expectNear(a->centerPoint(), {before.x + 30, before.y + 20}, 1e-6);
}

TEST(Transform, DecomposedMatricesPlaceTheObjectAgain) {
  auto r = std::make_shared<Rect>();
  r->width = 40;
  r->height = 20;
  r->strokeWidth = 0;
  // multiply applies its right-hand matrix first, so this scales and skews, then turns by 30
  // degrees, then moves to (50, 60). The inner determinant is 2 * -3 - 0 * 0.5 = -6; the negative
  // sign means a mirroring, which has to end up on one axis, here y, with the whole shear in
  // skewX.
  const Matrix m = multiply(Matrix::translation(50, 60), multiply(Matrix::rotation(30), Matrix{2, 0, 0.5, -3, 0, 0}));
  applyDecomposedMatrix(*r, m);
  const Matrix back = r->ownMatrix();
  EXPECT_NEAR(back.a, m.a, 1e-12);
  EXPECT_NEAR(back.b, m.b, 1e-12);
  EXPECT_NEAR(back.c, m.c, 1e-12);
  EXPECT_NEAR(back.d, m.d, 1e-12);
  // ownMatrix takes its translation from centerPoint, so e and f come back only if left and top
  // were set to put the centre at (50, 60).
  EXPECT_NEAR(back.e, m.e, 1e-12);
  EXPECT_NEAR(back.f, m.f, 1e-12);
  EXPECT_TRUE(r->flipY);
  EXPECT_FALSE(r->flipX);
  EXPECT_EQ(r->skewY, 0);
}

TEST(Hover, OverAndOutFollowThePointer) {
  CanvasFixture f;
  auto a = f.rect(100, 100, 50, 50);
  std::vector<std::string> seen;
  f.canvas.onMouseOver = [&](const PointerInput&, CanvasObject*) { seen.push_back("over"); };
  f.canvas.onMouseOut = [&](const PointerInput&, CanvasObject*) { seen.push_back("out"); };
  PointerInput e = f.at({125, 125});
  e.buttons = 0;
  f.canvas.pointerMove(e);
  EXPECT_EQ(f.platform.cursor, "move");
  // A second move over the same object must not report another over: the three moves give one over
  // and one out.
  f.canvas.pointerMove(e);
  e.local = {500, 500};
  f.canvas.pointerMove(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"over", "out"}));
  EXPECT_EQ(f.platform.cursor, "default");
}

TEST(Drawing, CullingLeavesOutWhatTheRegionMisses) {
  CanvasFixture f;
  f.rect(0, 0, 10, 10);
  f.rect(1000, 1000, 10, 10);
  DisplayList near;
  f.canvas.renderScene(near, Matrix::identity(), {0, 0, 100, 100});
  DisplayList all;
  f.canvas.renderScene(all, Matrix::identity(), {0, 0, 2000, 2000});
  EXPECT_LT(near.ops().size(), all.ops().size());
  // Without this lower bound a list that had lost everything would also pass the comparison above.
  EXPECT_GT(near.ops().size(), 10u);
  const uint64_t version = f.canvas.sceneVersion();
  f.canvas.setViewportTransform({2, 0, 0, 2, 0, 0});
  EXPECT_EQ(f.canvas.sceneVersion(), version);  // the view is not the scene
  f.canvas.requestRender();
  EXPECT_GT(f.canvas.sceneVersion(), version);
}

TEST(Drawing, ListsThatDrawTheSameHashTheSameAndAChangeChangesTheHash) {
  CanvasFixture f;
  auto a = f.rect(0, 0, 10, 10);
  f.rect(50, 0, 10, 10);
  const auto digestOf = [&](const Box& region) {
    DisplayList list;
    f.canvas.renderScene(list, Matrix::identity(), region);
    const double d = list.digest();
    EXPECT_EQ(d, std::floor(d));
    // This is 2 to the power 53. Up to there a double holds every whole number exactly, so a
    // digest below it loses nothing by being a double.
    EXPECT_LT(d, 9007199254740992.0);
    return d;
  };
  const double left = digestOf({0, 0, 20, 20}), right = digestOf({45, 0, 20, 20});
  EXPECT_EQ(digestOf({0, 0, 20, 20}), left);
  EXPECT_NE(left, right);
  // What a region holds changes its hash; the other region keeps its own.
  a->left = 2;
  // a now spans 2..12, still inside the left region and short of 45, where the right one begins.
  // The field was set directly, so requestRender has to tell the canvas that the scene changed.
  f.canvas.requestRender();
  EXPECT_NE(digestOf({0, 0, 20, 20}), left);
  EXPECT_EQ(digestOf({45, 0, 20, 20}), right);
  a->stroke = Paint::colour("#ff0000");
  const double moved = digestOf({0, 0, 20, 20});
  a->stroke = Paint::colour("#00ff00");
  EXPECT_NE(digestOf({0, 0, 20, 20}), moved);
  // An empty list and a list of one op differ.
  DisplayList empty, one;
  one.save();
  EXPECT_NE(empty.digest(), one.digest());
}

TEST(Index, ElementsOfAnySizeAndPlaceAreFoundWhereTheirBoxesLie) {
  CanvasFixture f;
  struct Case {
    const char* what;
    Box box;
    Point inside;
    Point outside;
  };
  const Case cases[] = {
      {"a small rectangle", {10, 10, 100, 50}, {60, 35}, {300, 300}},
      {"across the whole plane", {-1e22, -1e22, 2e22, 2e22}, {0, 0}, {3e22, 0}},
      {"from far out to the origin", {-1e22, -1e22, 1e22, 1e22}, {-5e21, -1}, {1, 1}},
      {"beyond the grid", {-5e9, 7e9, 10, 10}, {-5e9 + 5, 7e9 + 5}, {-5e9 + 20, 7e9 + 5}},
      {"at the largest doubles", {1e308, 1e308, 1e307, 1e307}, {1.05e308, 1.05e308}, {9e307, 1.05e308}},
      {"across the grid's edge", {9.9999e8, 0, 2e4, 10}, {1e9 + 100, 5}, {9.9999e8 - 10, 5}},
  };
  std::vector<std::shared_ptr<Rect>> rects;
  // The helper takes 2 off each side length for the stroke. At 1e22 and beyond that is less than a
  // double can resolve, so the size stays as it was.
  for (const Case& c : cases) rects.push_back(f.rect(c.box.left, c.box.top, c.box.width, c.box.height));
  // The checks ask after the case's own rect alone, since the plane-wide one also lies under other
  // cases' points, such as (60, 35).
  auto found = [&](const std::vector<CanvasObject*>& list, const Rect* r) {
    return std::find(list.begin(), list.end(), r) != list.end();
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_TRUE(found(f.canvas.candidatesAt(c.inside), rects[i].get())) << c.what;
    EXPECT_FALSE(found(f.canvas.candidatesAt(c.outside), rects[i].get())) << c.what;
    // At coordinates like 5e21, taking off 1 or adding 2 rounds back to the same double. The
    // searched box then shrinks to a line or a point, which still has to count as touching.
    EXPECT_TRUE(found(f.canvas.objectsTouching({c.inside.x - 1, c.inside.y - 1, 2, 2}), rects[i].get())) << c.what;
    // A search over a huge box finds all but the rectangle out at 1e308.
    EXPECT_EQ(found(f.canvas.objectsTouching({-1e300, -1e300, 2e300, 2e300}), rects[i].get()), c.box.left < 1e300) << c.what;
    EXPECT_TRUE(found(f.canvas.objectsTouching(c.box), rects[i].get())) << c.what;
  }
  // NaN compares false with any number, and such a box must find nothing. The box at 4e22 is
  // finite but lies past the plane-wide rect, which ends at 1e22, and short of the one at 1e308.
  EXPECT_EQ(f.canvas.objectsTouching({std::nan(""), 0, 1, 1}).size(), 0u);
  EXPECT_EQ(f.canvas.objectsTouching({4e22, 4e22, 1, 1}).size(), 0u);
}

TEST(Index, KeepsUpWithMovesRemovalsInsertionsAndSwapsBetweenSearches) {
  // Ten rectangles in a row, 100 apart; after each change, told element by
  // element or not, every search finds exactly what lies there, in
  // stacking order, and the content's bounds are those of the boxes.
  CanvasFixture f;
  std::vector<std::shared_ptr<Rect>> row;
  for (int i = 0; i < 10; ++i) row.push_back(f.rect(100.0 * i, 0, 50, 50));
  const auto at = [&](double x) { return f.canvas.objectsTouching({x, 10, 1, 1}); };
  const auto all = [&] { return f.canvas.objectsTouching({-1e4, -1e4, 2e4, 2e4}); };
  ASSERT_EQ(at(310).size(), 1u);
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  auto spare = std::make_shared<Rect>();
  spare->width = spare->height = 40;
  spare->setCenterPoint({325, 25});
  auto guide = std::make_shared<Rect>();
  guide->width = guide->height = 40;
  guide->setCenterPoint({-3000, 25});
  guide->props.set(SceneProp::isGuide, Json(true));
  // Changes told element by element, as a gesture makes them.
  const auto told = [&](const std::function<void()>& change) {
    InteractiveCanvas::ChangesTold scope(f.canvas);
    change();
  };
  // The steps run in this order on one scene and build on the list and positions that earlier ones
  // left, so moving or dropping one changes what the later ones test.
  const Step steps[] = {
      {"a move in place", [&] { row[3]->left = 2000; f.canvas.requestRender(); }},
      {"a grown box", [&] { row[4]->width = 140; f.canvas.requestRender(); }},
      {"a removal in the middle", [&] { f.canvas.remove(row[1].get()); }},
      {"an insertion in the middle", [&] { f.canvas.insertAt(2, spare); }},
      {"a swap at the same place", [&] {
         auto swapped = f.rect(700, 0, 50, 50);
         f.canvas.remove(swapped.get());
         // The list keeps its length while its first element becomes another one, so an index that
         // compared counts alone would go on returning the old object.
         std::vector<ObjectPtr> objects = f.canvas.objects();
         objects[0] = swapped;
         f.canvas.replaceAll(objects);
       }},
      {"to the back", [&] { f.canvas.sendToBack(row[9].get()); }},
      {"a told move", [&] { told([&] { row[5]->left = 1500; f.canvas.elementChanged(*row[5]); }); }},
      {"a told move of the rightmost inward", [&] { told([&] { row[3]->left = 350; f.canvas.elementChanged(*row[3]); }); }},
      {"a told move of an inner one beyond the rest", [&] { told([&] { row[7]->left = 2500; f.canvas.elementChanged(*row[7]); }); }},
      {"a told move of the leftmost outward", [&] { told([&] { row[0]->left = -400; f.canvas.elementChanged(*row[0]); }); }},
      {"a told removal of the leftmost", [&] { told([&] { f.canvas.remove(row[0].get()); }); }},
      {"a guide told added beyond the rest", [&] { told([&] { f.canvas.add(guide); }); }},
      {"the guide told to be an element", [&] { told([&] { guide->props.erase(SceneProp::isGuide); f.canvas.elementChanged(*guide); }); }},
      {"a told grown box in the middle", [&] { told([&] { row[6]->height = 300; f.canvas.elementChanged(*row[6]); }); }},
      {"a told wider stroke", [&] { told([&] { row[2]->strokeWidth = 14; f.canvas.elementChanged(*row[2]); }); }},
      {"the widest stroke told thinner", [&] { told([&] { row[2]->strokeWidth = 1; f.canvas.elementChanged(*row[2]); }); }},
      {"a told move to no number", [&] { told([&] { row[8]->left = std::nan(""); f.canvas.elementChanged(*row[8]); }); }},
      {"a told move of another", [&] { told([&] { row[6]->left = 20; f.canvas.elementChanged(*row[6]); }); }},
  };
  for (const Step& step : steps) {
    step.change();
    // What a walk over every object finds, against the index.
    for (double x = -5; x < 2100; x += 7) {
      std::vector<CanvasObject*> want;
      for (const auto& o : f.canvas.objects()) {
        const Box b = o->boundingBox();
        // The probe spans x..x+1 by 10..11, and a shared edge counts as touching, hence <=
        // throughout. Walking objects() from the front puts `want` in stacking order, which the
        // comparison with at(x) demands as well.
        if (b.left <= x + 1 && x <= b.right() && b.top <= 11 && 10 <= b.bottom()) want.push_back(o.get());
      }
      ASSERT_EQ(at(x), want) << step.what << " at " << x;
    }
    EXPECT_EQ(all().size(), f.canvas.objects().size()) << step.what;
    double widest = 0;
    // Taken afresh from the elements, so the canvas's maximum must also come down once the widest
    // stroke is made thinner.
    for (const auto& o : f.canvas.objects()) widest = std::max(widest, o->strokeWidth);
    EXPECT_EQ(f.canvas.maxStrokeWidth(), widest) << step.what;
    // The content's bounds: those of every box but the guides'.
    BoundsBuilder want;
    for (const auto& o : f.canvas.objects()) {
      if (o->props.has(SceneProp::isGuide)) continue;
      const Box b = o->boundingBox();
      want.add({b.left, b.top});
      want.add({b.right(), b.bottom()});
    }
    // When row[3] goes from 2000 to 350, the right end has to fall back from 2050 to 1550, where
    // row[5] ends. Bounds that could only grow would fail here.
    const std::optional<Box> bounds = f.canvas.contentBounds();
    ASSERT_TRUE(bounds.has_value()) << step.what;
    EXPECT_EQ(bounds->left, want.box().left) << step.what;
    EXPECT_EQ(bounds->top, want.box().top) << step.what;
    EXPECT_EQ(bounds->width, want.box().width) << step.what;
    EXPECT_EQ(bounds->height, want.box().height) << step.what;
  }
}

TEST(ToldChanges, TheCanvasGivesTheElementsToldChangedSinceAVersion) {
  CanvasFixture f;
  std::vector<std::shared_ptr<Rect>> row;
  for (int i = 0; i < 5; ++i) row.push_back(f.rect(100.0 * i, 0, 50, 50));
  auto group = std::make_shared<Group>();
  auto member = f.rect(0, 200, 50, 50);
  // The helper put the member on the canvas. It comes off before the group takes it, so that it is
  // reached through the group alone, at index 5.
  f.canvas.remove(member.get());
  group->addMembers({member});
  f.canvas.add(group);
  auto loose = std::make_shared<Rect>();
  const auto told = [&](const CanvasObject& o) {
    InteractiveCanvas::ChangesTold scope(f.canvas);
    f.canvas.elementChanged(o);
  };
  using Changed = std::optional<std::vector<size_t>>;
  const uint64_t start = f.canvas.sceneVersion();
  // An empty list and nullopt are different answers: the first says that nothing was told since
  // that version, the second that the canvas cannot name what changed.
  EXPECT_EQ(f.canvas.toldSince(start), Changed(std::vector<size_t>{}));
  // Each once, in stacking order; a member as its group; an element on no
  // list not at all.
  told(*row[3]);
  told(*row[1]);
  const uint64_t between = f.canvas.sceneVersion();
  told(*row[3]);
  told(*member);
  told(*loose);
  EXPECT_EQ(f.canvas.toldSince(start), Changed(std::vector<size_t>{1, 3, 5}));
  // row[1] was told before `between` and drops out; row[3] was told on both sides of it and stays.
  EXPECT_EQ(f.canvas.toldSince(between), Changed(std::vector<size_t>{3, 5}));
  EXPECT_EQ(f.canvas.toldSince(f.canvas.sceneVersion()), Changed(std::vector<size_t>{}));
  // After a change of the list or of the whole scene, nothing from before.
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // A change of the list shifts the stacking positions toldSince answers with, so even an
  // insertion made inside a told scope ends what can be reported from before it.
  const Step steps[] = {
      {"an element added", [&] { f.canvas.add(loose); }},
      {"an element removed", [&] { f.canvas.remove(loose.get()); }},
      {"an element inserted, told", [&] { InteractiveCanvas::ChangesTold scope(f.canvas); f.canvas.insertAt(0, loose); }},
      {"one sent to the back", [&] { f.canvas.sendToBack(row[2].get()); }},
      {"the list replaced", [&] { f.canvas.replaceAll(f.canvas.objects()); }},
      {"a change of the whole scene", [&] { f.canvas.requestRender(); }},
  };
  for (const Step& step : steps) {
    // The version is taken ahead of the told change, so an answer would have to cover both that
    // change and the step after it.
    const uint64_t before = f.canvas.sceneVersion();
    told(*row[4]);
    step.change();
    EXPECT_EQ(f.canvas.toldSince(before), std::nullopt) << step.what;
    const uint64_t after = f.canvas.sceneVersion();
    EXPECT_EQ(f.canvas.toldSince(after), Changed(std::vector<size_t>{})) << step.what;
    told(*row[4]);
    // Steps near the front of the list shift row[4], so its index is looked up afresh.
    EXPECT_EQ(f.canvas.toldSince(after), Changed(std::vector<size_t>{static_cast<size_t>(f.canvas.indexOf(row[4].get()))}))
        << step.what;
  }
  // Past its bound the log is let go: nothing from before it.
  const uint64_t before = f.canvas.sceneVersion();
  // The same five elements are told over and over, so the bound is reached by the number of
  // tellings, not of different elements.
  for (int i = 0; i < 1100; ++i) told(*row[i % 5]);
  EXPECT_EQ(f.canvas.toldSince(before), std::nullopt);
  const uint64_t later = f.canvas.sceneVersion();
  told(*row[0]);
  EXPECT_EQ(f.canvas.toldSince(later), Changed(std::vector<size_t>{static_cast<size_t>(f.canvas.indexOf(row[0].get()))}));
}

// A census's test: the red rectangles, counting each element it reads.
int censusReads = 0;
bool isRed(const CanvasObject& o) {
  ++censusReads;
  return o.fill.text == "#ff0000";
}

TEST(Census, FollowsToldChangesAndChangesOfTheListReadingOnlyTheElementsToldOf) {
  CanvasFixture f;
  const bool checked = InteractiveCanvas::checkToldChanges;
  // The flag belongs to the whole class, so its old value is kept and put back in the last line
  // for the tests that run after this one.
  InteractiveCanvas::checkToldChanges = false;
  std::vector<std::shared_ptr<Rect>> row;
  // The reds start at 0, 10, 20 and 30. Once the first step puts one at 15, the census must give
  // 0, 10, 15, 21 and 31, moving the last two up by one without reading them again.
  for (int i = 0; i < 40; ++i) row.push_back(f.rect(60.0 * i, 0, 50, 50, i % 10 == 0 ? "#ff0000" : "#00ff00"));
  InteractiveCanvas::Census census;
  const auto expected = [&] {
    std::vector<size_t> at;
    for (size_t i = 0; i < f.canvas.objects().size(); ++i) {
      if (f.canvas.objects()[i]->fill.text == "#ff0000") at.push_back(i);
    }
    return at;
  };
  auto red = f.rect(0, 100, 50, 50, "#ff0000");
  f.canvas.remove(red.get());
  auto green = f.rect(0, 200, 50, 50, "#00ff00");
  f.canvas.remove(green.get());
  EXPECT_EQ(f.canvas.census(census, isRed), expected());
  struct Step {
    const char* what;
    std::function<void()> change;
    int reads;  // the elements the census reads again after it
  };
  const auto told = [&](const std::function<void()>& change) {
    InteractiveCanvas::ChangesTold scope(f.canvas);
    change();
  };
  const Step steps[] = {
      {"a red one inserted in the middle", [&] { told([&] { f.canvas.insertAt(15, red); }); }, 1},
      {"a green one added", [&] { told([&] { f.canvas.add(green); }); }, 1},
      {"a red one removed", [&] { told([&] { f.canvas.remove(row[20].get()); }); }, 0},
      {"one turned red and one removed before it", [&] {
         // row[33] stands at position 33 when it is told and at 32 once row[5] is gone, so a told
         // position has to be carried through the later removal.
         told([&] {
           row[33]->fill = Paint::colour("#ff0000");
           f.canvas.elementChanged(*row[33]);
           f.canvas.remove(row[5].get());
         });
       }, 1},
      {"a red one told changed and then removed", [&] {
         // Told first and removed after: there is nothing left to read, and its old position must
         // drop out of the result.
         told([&] {
           f.canvas.elementChanged(*row[30]);
           f.canvas.remove(row[30].get());
         });
       }, 0},
      {"the inserted one moved to the top", [&] {
         told([&] {
           f.canvas.remove(red.get());
           f.canvas.add(red);
         });
       }, 1},
      {"one sent to the back", [&] { f.canvas.sendToBack(row[10].get()); }, -1},
      {"a change of the whole scene", [&] { f.canvas.requestRender(); }, -1},
  };
  for (const Step& step : steps) {
    step.change();
    censusReads = 0;
    EXPECT_EQ(f.canvas.census(census, isRed), expected()) << step.what;
    const int all = static_cast<int>(f.canvas.objects().size());
    // Reads of -1 stand for a full count, expected where the step was made outside a ChangesTold
    // scope.
    EXPECT_EQ(censusReads, step.reads < 0 ? all : step.reads) << step.what;
  }
  // A selected element removed: whoever hears of the selection's change
  // counts the list as it now is.
  f.canvas.setSelection({row[1], row[2]});
  std::vector<size_t> heard;
  f.canvas.onSelectionUpdated = [&] { heard = f.canvas.census(census, isRed); };
  EXPECT_EQ(f.canvas.census(census, isRed), expected());
  row[1]->fill = Paint::colour("#ff0000");
  // Removing row[2] changes the selection while the scope is still open, so the handler takes its
  // census in the middle of the change. It must already count row[1] as red and the list without
  // row[2].
  told([&] {
    f.canvas.elementChanged(*row[1]);
    f.canvas.remove(row[2].get());
  });
  EXPECT_EQ(heard, expected());
  InteractiveCanvas::checkToldChanges = checked;
}

TEST(Index, GrowsByALittleAsObjectsAreAdded) {
  // A large scene indexed, then objects added one at a time with a search
  // after each, as shapes drawn one after another are: the index takes
  // about what it took for the scene, not twice that.
  CanvasFixture f;
  constexpr int kScene = 5000;
  for (int i = 0; i < kScene; ++i) f.rect(60.0 * (i % 100), 60.0 * (i / 100), 50, 50);
  ASSERT_EQ(f.canvas.objectsTouching({0, 0, 10, 10}).size(), 1u);
  const size_t indexed = f.canvas.indexBytes();
  const size_t perObject = indexed / kScene;
  // Whole-number division gives 0 for an index of fewer than 5000 bytes, and the allowance below
  // would then no longer grow with i.
  ASSERT_GT(perObject, 0u);
  for (int i = 0; i < 400; ++i) {
    // The new row lies at y -100..-50, clear of the scene that starts at 0, with gaps of 10
    // between neighbours, so each search meets exactly one rect.
    f.rect(60.0 * i, -100, 50, 50);
    ASSERT_EQ(f.canvas.objectsTouching({60.0 * i, -100, 10, 10}).size(), 1u) << i;
    // The allowance is an eighth of the first size plus one object's share for each rect added.
    // After the last that is 12.5 percent and 400 / 5000 = 8 percent, so about 1.205 times the
    // first size.
    EXPECT_LE(f.canvas.indexBytes(), indexed + indexed / 8 + perObject * static_cast<size_t>(i + 1)) << i;
  }
}

}  // namespace
}  // namespace qs
