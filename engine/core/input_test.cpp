#include <gtest/gtest.h>

#include <cmath>

#include "canvas/group.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/text.h"
#include "core/drawing_engine.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// ---------------------------------------------------------------------------
// findHit

TEST(FindHit, AnUnfilledShapeIsHitNearItsOutlineOnly) {
  EngineFixture f;
  // Outer stroke box 10..110 x 10..60, stroke 3: tolerance 1.5 + 3 at zoom 1.
  auto r = f.addRect(10, 10, 100, 50);
  struct Case {
    Point p;
    bool hit;
  };
  for (const Case& c : {Case{{60, 35}, false}, Case{{10, 35}, true}, Case{{5.6, 35}, true}, Case{{5.4, 35}, false},
                        Case{{60, 64.5}, true}, Case{{60, 64.6}, false}, Case{{114.5, 60}, true},
                        Case{{110, 64.4}, true}, Case{{116, 35}, false}}) {
    EXPECT_EQ(f.engine->findHit(c.p) == r.get(), c.hit) << c.p.x << "," << c.p.y;
  }
  f.engine->setZoom(2);
  EXPECT_TRUE(f.engine->findHit({7.1, 35}) == r.get());
  EXPECT_FALSE(f.engine->findHit({6.9, 35}) == r.get());
}

TEST(FindHit, AStoredStrokeWidthBeyondTheToolsIsHitAsTheWidestTheToolsMake) {
  EngineFixture f;
  bool loaded = false;
  f.engine->loadSceneJSON(
      R"({"objects":[{"type":"Rect","qsId":"wideAAAA","qsKind":"rect","originX":"left","originY":"top","left":10,"top":10,)"
      R"("width":100,"height":50,"fill":"transparent","stroke":"#000000","strokeWidth":1e308}]})",
      [&](const std::string& error) { loaded = error.empty(); });
  ASSERT_TRUE(loaded);
  CanvasObject* wide = f.engine->canvas.objects().at(0).get();
  // The outline runs 5 inside the outer corner (10, 10); tolerance 5 + 3.
  for (Point far : {Point{-5000, -5000}, Point{60, 35}, Point{5000, 35}, Point{1e6, 1e6}}) {
    EXPECT_EQ(f.engine->findHit(far), nullptr) << far.x << "," << far.y;
    EXPECT_EQ(f.engine->canvas.findTarget(f.engine->canvas.localFromScene(far)), nullptr) << far.x << "," << far.y;
  }
  EXPECT_EQ(f.engine->findHit({15, 35}), wide);
  EXPECT_EQ(f.engine->findHit({7.5, 35}), wide);
  EXPECT_EQ(f.engine->findHit({1.5, 35}), nullptr);
  EXPECT_NE(f.engine->serialize().find(R"("strokeWidth":1e+308,)"), std::string::npos);
}

TEST(FindHit, FilledShapesTextsPicturesAndGroupsAreHitInsideTheirBox) {
  EngineFixture f;
  auto filled = f.addRect(0, 0, 100, 100, "#ff0000");
  EXPECT_EQ(f.engine->findHit({50, 50}), filled.get());
  auto text = std::make_shared<IText>();
  text->text = "Hi";
  text->fill = Paint::null();
  text->layout(f.platform.get());
  text->setCenterPoint({300, 50});
  f.engine->canvas.add(text);
  EXPECT_EQ(f.engine->findHit({300, 50}), text.get());
  auto group = std::make_shared<Group>();
  group->width = 60;
  group->height = 60;
  group->setCenterPoint({500, 50});
  f.engine->canvas.add(group);
  EXPECT_EQ(f.engine->findHit({500, 50}), group.get());  // default fill rgb(0,0,0)
  // Arrows count as outlines by their kind, whatever their fill.
  group->props.set(SceneProp::qsKind, Json("arrow"));
  EXPECT_EQ(f.engine->findHit({500, 50}), nullptr);
  EXPECT_EQ(f.engine->findHit({470, 50}), group.get());
}

TEST(FindHit, EllipsesAndLinesAreTestedAlongTheirOwnOutline) {
  EngineFixture f;
  auto e = f.addEllipse(0, 0, 100, 50);
  EXPECT_EQ(f.engine->findHit({100, 25}), e.get());
  EXPECT_EQ(f.engine->findHit({50, 25}), nullptr);
  auto tiny = f.addEllipse(300, 0, 1.5, 50);
  EXPECT_EQ(f.engine->findHit({300.75, 0}), nullptr);
  auto line = std::make_shared<Line>();
  line->setPoints({0, 100}, {100, 0});  // from bottom left to top right
  line->strokeWidth = 2;
  line->stroke = Paint::colour("#ffffff");
  line->setCenterPoint({250, 250});
  f.engine->tag(*line, "line");
  f.engine->canvas.add(line);
  EXPECT_EQ(f.engine->findHit({250, 250}), line.get());
  EXPECT_EQ(f.engine->findHit({210, 290}), line.get());
  EXPECT_EQ(f.engine->findHit({210, 210}), nullptr);  // the other diagonal of its box
}

TEST(FindHit, PathsAreHitAlongTheirSampledOutlineWithTheClosingSide) {
  EngineFixture f;
  auto path = std::make_shared<Path>();
  path->setPathText("M 0 0 L 100 0 L 100 100 L 0 100");
  path->fill = Paint::colour("transparent");
  path->stroke = Paint::colour("#fff");
  path->strokeWidth = 2;
  path->setCenterPoint({50, 50});
  f.engine->tag(*path, "rect");
  f.engine->canvas.add(path);
  EXPECT_EQ(f.engine->findHit({0, 50}), path.get());   // the closing side
  EXPECT_EQ(f.engine->findHit({50, 50}), nullptr);
  auto curve = std::make_shared<Path>();
  curve->setPathText("M 0 0 C 0 100 100 100 100 0");
  curve->fill = Paint::colour("none");
  curve->strokeWidth = 2;
  curve->setCenterPoint({400, 400});
  f.engine->canvas.add(curve);
  const Point bottom = curve->sceneMatrix().apply({50 - 50, 75 - 37.5});
  EXPECT_EQ(f.engine->findHit(bottom), curve.get());
}

TEST(FindHit, PreviewsAndGuidesAreNeverHitHiddenElementsAre) {
  EngineFixture f;
  auto back = f.addRect(0, 0, 100, 100, "#00ff00");
  auto front = f.addRect(0, 0, 100, 100);  // unfilled, in front
  EXPECT_EQ(f.engine->findHit({50, 50}), back.get());
  EXPECT_EQ(f.engine->findHit({0, 50}), front.get());
  // A rectangle tool's preview from (150, 150) to (0, 50): its left side
  // runs through (0, 130), where nothing else is.
  f.engine->setTool("rect");
  f.press({150, 150});
  f.move({0, 50});
  ASSERT_EQ(f.engine->canvas.objects().size(), 3u);
  EXPECT_EQ(f.engine->findHit({0, 130}), nullptr);
  f.engine->cancelTransient();
  f.release({0, 50});
  f.engine->setTool("select");
  front->props.set(SceneProp::isGuide, Json(true));
  EXPECT_EQ(f.engine->findHit({0, 50}), back.get());
  back->visible = false;
  EXPECT_EQ(f.engine->findHit({50, 50}), back.get());
}

// ---------------------------------------------------------------------------
// Grab

TEST(Grab, ADrawingToolPressOnAnOutlineGrabsAndMovesIt) {
  EngineFixture f;
  auto r = f.addRect(10, 10, 100, 50);
  f.engine->setTool("rect");
  // On the top outline, more than the snap reach from its anchors (a press
  // near an anchor starts a new shape there).
  f.drag({35, 10}, {65, 50});
  EXPECT_DOUBLE_EQ(r->left, 40);
  EXPECT_DOUBLE_EQ(r->top, 50);
  EXPECT_TRUE(f.engine->canUndo());
  EXPECT_EQ(f.engine->canvas.activeObject(), r.get());
  EXPECT_TRUE(r->selectable);
  // A grab released without moving adds no step.
  f.press({65, 50});
  f.release({65, 50});
  EXPECT_EQ(f.engine->canvas.activeObject(), r.get());
  // The move was the one step.
  f.engine->undo();
  EXPECT_FALSE(f.engine->canUndo());
}

TEST(Grab, InsideAnEmptyShapeOrWithCtrlAPressStartsANewShape) {
  EngineFixture f;
  auto r = f.addRect(10, 10, 100, 50);
  f.engine->setTool("rect");
  // The drag from inside draws a rectangle from the press; the one under it
  // stays where it was.
  f.drag({60, 35}, {90, 55});
  ASSERT_EQ(f.engine->count(), 2);
  const Box drawn = f.engine->canvas.objects()[1]->boundingBox();
  EXPECT_DOUBLE_EQ(drawn.left, 60);
  EXPECT_DOUBLE_EQ(drawn.top, 35);
  EXPECT_DOUBLE_EQ(r->left, 10);
  // Ctrl goes down before the press, as in a browser.
  KeyInput ctrl;
  ctrl.key = "Control";
  ctrl.ctrl = true;
  f.engine->keyDown(ctrl);
  PointerInput e = f.at({10, 30});
  e.ctrl = true;
  f.engine->pointerDown(e);
  f.move({40, 50});
  f.release({40, 50});
  ASSERT_EQ(f.engine->count(), 3);
  EXPECT_DOUBLE_EQ(f.engine->canvas.objects()[2]->boundingBox().left, 10);
  EXPECT_DOUBLE_EQ(r->left, 10);
  EXPECT_DOUBLE_EQ(r->top, 10);
}

TEST(Grab, EscapeLeavesTheElementWhereItWasMovedWithoutAStep) {
  EngineFixture f;
  auto r = f.addRect(10, 10, 100, 50);
  f.engine->setTool("rect");
  f.press({35, 10});
  f.move({55, 10});
  KeyInput escape;
  escape.key = "Escape";
  f.engine->keyDown(escape);
  f.release({30, 30});
  EXPECT_DOUBLE_EQ(r->left, 30);
  EXPECT_FALSE(f.engine->canUndo());
  EXPECT_FALSE(r->selectable);
  EXPECT_FALSE(r->evented);
}

TEST(Grab, ADrawingToolPressOnEmptyCanvasDropsTheSelection) {
  EngineFixture f;
  auto r = f.addRect(10, 10, 100, 50);
  f.engine->setTool("rect");
  f.engine->selectObjects({r});  // a drawing tool with a selection left over
  ASSERT_FALSE(f.engine->getSelection().empty());
  f.press({500, 500});
  EXPECT_TRUE(f.engine->getSelection().empty());
  EXPECT_FALSE(r->selectable);
  EXPECT_FALSE(r->evented);
}

// ---------------------------------------------------------------------------
// Eraser

TEST(Eraser, DraggingAcrossElementsErasesEachInItsOwnStep) {
  EngineFixture f;
  f.addRect(0, 0, 40, 40, "#ff0000");
  f.addRect(100, 0, 40, 40, "#ff0000");
  f.addRect(200, 0, 40, 40, "#ff0000");
  auto region = f.addRect(300, 0, 40, 40, "#00ff00", 0, "paint-region");
  region->props.set(SceneProp::qsPaintRegion, Json::object());
  f.engine->setTool("eraser");
  f.press({20, 20});
  for (double x = 20; x <= 320; x += 10) f.move({x, 20});
  f.release({320, 20});
  ASSERT_EQ(f.engine->canvas.objects().size(), 1u);
  EXPECT_EQ(f.engine->canvas.objects()[0], region);
  // After the release a move over an element leaves it.
  f.addRect(0, 100, 40, 40, "#ff0000");
  f.move({20, 120}, 0);
  EXPECT_EQ(f.engine->canvas.objects().size(), 2u);
  // Three erasures, three steps.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(f.engine->canUndo()) << i;
    f.engine->undo();
  }
  EXPECT_FALSE(f.engine->canUndo());
}

// ---------------------------------------------------------------------------
// Pan, keys, pinch

TEST(Pan, SpaceTheMiddleButtonAndTheReadOnlyViewPan) {
  EngineFixture f;
  f.engine->setTool("rect");
  KeyInput space;
  space.key = " ";
  f.engine->keyDown(space);
  f.press({100, 100});
  EXPECT_TRUE(f.engine->isPanning);
  EXPECT_EQ(f.platform->cursor, "grabbing");
  f.move({130, 110});
  EXPECT_EQ(f.engine->canvas.viewportTransform().e, 30);
  EXPECT_EQ(f.engine->canvas.viewportTransform().f, 10);
  f.engine->keyUp(space);
  f.release({130, 110});
  EXPECT_FALSE(f.engine->isPanning);
  EXPECT_EQ(f.engine->count(), 0);  // the pan drew nothing
  EXPECT_EQ(f.platform->cursor, "crosshair");
  f.engine->setTool("text");
  f.press({0, 0}, 1);
  EXPECT_TRUE(f.engine->isPanning);
  f.release({0, 0});
  EXPECT_EQ(f.platform->cursor, "text");
  // A move that reports no button ends a pan whose release was missed.
  f.press({0, 0}, 1);
  f.move({5, 5}, 0);
  EXPECT_FALSE(f.engine->isPanning);
  // Losing the focus ends it too.
  f.press({0, 0}, 1);
  f.engine->blur();
  EXPECT_FALSE(f.engine->isPanning);
  f.engine->setViewOnly(true);
  f.press({0, 0});
  EXPECT_TRUE(f.engine->isPanning);
  f.release({0, 0});
  EXPECT_EQ(f.platform->cursor, "grab");
  EXPECT_FALSE(f.engine->canvas.selection);
}

TEST(Keys, EscapeAndEnterGoToTheActiveTool) {
  EngineFixture f;
  KeyInput escape;
  escape.key = "Escape";
  KeyInput enter;
  enter.key = "Enter";
  // Escape ends a free polygon under way; Enter is not the polygon tool's.
  f.engine->setTool("polygon");
  f.press({0, 0});
  f.release({0, 0});
  f.move({50, 50}, 0);
  ASSERT_EQ(f.engine->canvas.objects().size(), 1u);  // the ghost
  EXPECT_FALSE(f.engine->keyDown(enter));
  EXPECT_EQ(f.engine->canvas.objects().size(), 1u);
  EXPECT_FALSE(f.engine->keyDown(escape));
  EXPECT_TRUE(f.engine->canvas.objects().empty());
  // A tool without gestures of its own takes neither key.
  f.engine->setTool("line");
  EXPECT_FALSE(f.engine->keyDown(enter));
  KeyInput typed = enter;
  typed.inField = true;
  EXPECT_FALSE(f.engine->keyDown(typed));
  EXPECT_EQ(f.engine->count(), 0);
}

TEST(Keys, ModifiersAndTheFieldFilter) {
  EngineFixture f;
  KeyInput k;
  k.key = "Shift";
  k.inField = true;
  k.ctrl = true;
  f.engine->keyDown(k);
  EXPECT_TRUE(f.engine->snapBypassed);  // every key press sets it
  EXPECT_FALSE(f.engine->shiftDown);    // fields keep the rest
  k.inField = false;
  f.engine->keyDown(k);
  EXPECT_TRUE(f.engine->shiftDown);
  k.ctrl = false;
  f.engine->keyUp(k);
  EXPECT_FALSE(f.engine->shiftDown);
  EXPECT_FALSE(f.engine->snapBypassed);
}

TEST(Pinch, TwoFingersZoomAndPan) {
  EngineFixture f;
  TouchInput start;
  start.touches = {{450, 400}, {550, 400}};
  EXPECT_TRUE(f.engine->touchStart(start));
  EXPECT_FALSE(f.engine->canvas.selection);
  TouchInput wider;
  wider.touches = {{400, 400}, {600, 400}};
  EXPECT_TRUE(f.engine->touchMove(wider));
  EXPECT_NEAR(f.engine->getZoom(), 2, 1e-12);
  // The scene point under the midpoint stays put.
  EXPECT_NEAR(f.engine->canvas.sceneFromLocal({500, 400}).x, 500, 1e-9);
  TouchInput right;
  right.touches = {{430, 400}, {630, 400}};
  f.engine->touchMove(right);
  EXPECT_NEAR(f.engine->canvas.sceneFromLocal({530, 400}).x, 500, 1e-9);
  // Presses during the pinch are ignored.
  f.press({10, 10});
  EXPECT_FALSE(f.engine->isPanning);
  TouchInput one;
  one.touches = {{430, 400}};
  f.engine->touchEnd(one);
  EXPECT_FALSE(f.engine->pinch.has_value());
  EXPECT_TRUE(f.engine->canvas.selection);
  f.engine->setViewOnly(true);
  f.engine->touchStart(start);
  f.engine->touchEnd(one);
  EXPECT_FALSE(f.engine->canvas.selection);
  // One finger held still, the other moving away: the scene point under the
  // still finger stays under it.
  f.engine->setViewOnly(false);
  f.engine->resetZoom();
  TouchInput apart;
  apart.touches = {{500, 400}, {700, 400}};
  f.engine->touchStart(apart);
  TouchInput stretched;
  stretched.touches = {{500, 400}, {900, 400}};
  f.engine->touchMove(stretched);
  EXPECT_EQ(f.engine->canvas.viewportTransform(), (Matrix{2, 0, 0, 2, -500, -400}));
  f.engine->touchEnd(one);
  // Zoom stays within its limits.
  f.engine->setViewOnly(false);
  f.engine->touchStart(start);
  TouchInput huge;
  huge.touches = {{0, 400}, {100000, 400}};
  f.engine->touchMove(huge);
  EXPECT_EQ(f.engine->getZoom(), 20);
}

// ---------------------------------------------------------------------------
// Context menu and double-click

TEST(ContextMenu, ARightPressOverAnElementWithTheSelectTool) {
  EngineFixture f;
  auto r = f.addRect(0, 0, 100, 100, "#ff0000");
  CanvasObject* reported = nullptr;
  f.engine->onContextMenu = [&](double, double, CanvasObject* o) { reported = o; };
  f.press({50, 50}, 2);
  EXPECT_EQ(reported, r.get());
  EXPECT_TRUE(f.engine->getSelection().empty());  // never selects
  reported = nullptr;
  f.engine->setTool("rect");
  f.press({50, 50}, 2);
  EXPECT_EQ(reported, nullptr);
}

TEST(DoubleClick, ANoteOpensItsEditor) {
  EngineFixture f;
  auto note = f.addRect(0, 0, 100, 100, "#ffff00", 0, "note");
  CanvasObject* edited = nullptr;
  f.engine->onEditNote = [&](CanvasObject* n) { edited = n; };
  f.engine->doubleClick(f.at({50, 50}));
  EXPECT_EQ(edited, note.get());
  edited = nullptr;
  f.engine->setViewOnly(true);
  f.engine->doubleClick(f.at({50, 50}));
  EXPECT_EQ(edited, nullptr);
}

// ---------------------------------------------------------------------------
// Cancelling

TEST(CancelTransient, EndsTheGestureButNotThePan) {
  EngineFixture f;
  f.engine->setTool("polygon");
  f.press({1, 1});
  f.release({1, 1});
  f.press({0, 0}, 1);
  f.engine->cancelTransient();
  EXPECT_TRUE(f.engine->isPanning);
  f.release({0, 0});
  // The vertex at (1, 1) is gone: the next three make the polygon.
  for (Point p : {Point{100, 0}, Point{100, 100}, Point{0, 100}, Point{100, 0}}) {
    f.press(p);
    f.release(p);
  }
  ASSERT_EQ(f.engine->count(), 1);
  const Json r = f.engine->sceneObject().find("objects")->asArray()[0];
  EXPECT_EQ(r.find("points")->asArray().size(), 3u);
}

}  // namespace
}  // namespace qs
