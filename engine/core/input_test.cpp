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

TEST(FindHit, AnUnfilledShapeIsHitOnItsInkAndWithin3PixelsOfIt) {
  EngineFixture f;
  // Outer stroke box 10..110 x 10..60, stroke 3: the ink is the band of 3
  // around the outline 11.5..108.5 x 11.5..58.5; 3 more at zoom 1.
  auto r = f.addRect(10, 10, 100, 50);
  struct Case {
    Point p;
    bool hit;
  };
  for (const Case& c : {Case{{60, 35}, false}, Case{{11.5, 35}, true}, Case{{10, 35}, true}, Case{{7.05, 35}, true},
                        Case{{6.95, 35}, false}, Case{{15.95, 35}, true}, Case{{16.05, 35}, false},
                        Case{{60, 62.95}, true}, Case{{60, 63.05}, false}, Case{{108.5, 58.5}, true},
                        Case{{112.95, 35}, true}, Case{{113.05, 35}, false}, Case{{111.6, 61.6}, true},
                        Case{{112, 62}, false}}) {
    EXPECT_EQ(f.engine->findHit(c.p) == r.get(), c.hit) << c.p.x << "," << c.p.y;
  }
  // At zoom 2 the 3 pixels are 1.5 units.
  f.engine->setZoom(2);
  EXPECT_TRUE(f.engine->findHit({8.55, 35}) == r.get());
  EXPECT_FALSE(f.engine->findHit({8.45, 35}) == r.get());
  EXPECT_TRUE(f.engine->findHit({14.45, 35}) == r.get());
  EXPECT_FALSE(f.engine->findHit({14.55, 35}) == r.get());
}

TEST(FindHit, TheInkIsTakenAtItsDrawnWidthAndPlace) {
  EngineFixture f;
  // Scaled 2 across: the left side's ink is 6 wide (stroke 3 drawn twice
  // as wide) about x = 13; the top side's stays 3 about y = 11.5.
  auto wide = f.addRect(10, 10, 100, 50);
  wide->scaleX = 2;
  EXPECT_EQ(f.engine->findHit({10.05, 35}), wide.get());  // 13 - 3 - 3 = 7 would be the edge at 3 px
  EXPECT_EQ(f.engine->findHit({7.05, 35}), wide.get());
  EXPECT_EQ(f.engine->findHit({6.95, 35}), nullptr);
  EXPECT_EQ(f.engine->findHit({18.95, 35}), wide.get());
  EXPECT_EQ(f.engine->findHit({19.05, 35}), nullptr);
  EXPECT_EQ(f.engine->findHit({100, 7.05}), wide.get());
  EXPECT_EQ(f.engine->findHit({100, 6.95}), nullptr);
  f.engine->canvas.remove(wide.get());
  // A uniform stroke keeps its width whatever the scale.
  auto frame = f.addRect(10, 10, 100, 50, "transparent", 1);
  frame->strokeUniform = true;
  frame->scaleX = 3;
  const double left = frame->sceneMatrix().apply({-frame->width / 2, 0}).x;
  EXPECT_EQ(f.engine->findHit({left - 3.45, 35}), frame.get());
  EXPECT_EQ(f.engine->findHit({left - 3.55, 35}), nullptr);
  f.engine->canvas.remove(frame.get());
  // A hand-drawn outline is hit where it is drawn, off the box's sides.
  auto path = std::make_shared<Path>();
  path->setPathText("M 0 0 C 30 -8 70 -8 100 0 L 100 100 L 0 100 Z");
  path->fill = Paint::colour("transparent");
  path->stroke = Paint::colour("#fff");
  path->strokeWidth = 2;
  path->setCenterPoint({50, 50});
  f.engine->tag(*path, "rect");
  f.engine->canvas.add(path);
  const Point top = path->sceneMatrix().apply({50 - path->geometryCenter().x, -6 - path->geometryCenter().y});
  EXPECT_EQ(f.engine->findHit(top), path.get());
  EXPECT_EQ(f.engine->findHit({top.x, top.y + 4.1}), nullptr);  // where the straight side would be
}

TEST(FindHit, APencilStrokeIsHitByItsInkOnly) {
  EngineFixture f;
  f.engine->style.strokeWidth = 4;
  f.engine->setTool("pencil");
  // A closed ring of radius 60 about (200, 200).
  f.press({260, 200});
  for (int i = 1; i <= 72; ++i) {
    const double t = 2 * M_PI * i / 72;
    f.move({200 + 60 * std::cos(t), 200 + 60 * std::sin(t)});
  }
  f.release({260, 200});
  ASSERT_EQ(f.engine->count(), 1);
  CanvasObject* ring = f.engine->canvas.objects()[0].get();
  EXPECT_EQ(f.engine->findHit({200, 200}), nullptr);  // its inside
  EXPECT_EQ(f.engine->findHit({200, 230}), nullptr);
  // Drawn fast, the ring's ink is 0.45 x 4 wide about radius 60.
  EXPECT_EQ(f.engine->findHit({200, 260}), ring);      // on its ink
  EXPECT_EQ(f.engine->findHit({200, 263.8}), ring);    // within 3 of it
  EXPECT_EQ(f.engine->findHit({200, 264.1}), nullptr);
  // A stroke drawn inside it draws; a press on its ink grabs it.
  f.press({190, 190});
  f.move({200, 200});
  f.move({215, 205});
  f.release({215, 205});
  EXPECT_EQ(f.engine->count(), 2);
  EXPECT_EQ(f.engine->canvas.objects()[0].get(), ring);
  const double left = ring->left;
  f.press({200, 260});
  f.move({230, 260});
  f.release({230, 260});
  EXPECT_EQ(f.engine->count(), 2);
  EXPECT_DOUBLE_EQ(ring->left, left + 30);
  // A dot is hit on itself.
  f.engine->setTool("pencil");
  f.press({500, 500});
  f.release({500, 500});
  ASSERT_EQ(f.engine->count(), 3);
  EXPECT_EQ(f.engine->findHit({500, 500}), f.engine->canvas.objects()[2].get());
  EXPECT_EQ(f.engine->findHit({500, 512}), nullptr);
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
  // Arrows count as outlines by their kind, whatever their fill: a press on
  // the shaft's ink hits, one beside it does not.
  f.engine->setTool("arrow");
  f.press({700, 300});
  f.press({500, 300});
  f.engine->setTool("select");
  ASSERT_EQ(f.engine->count(), 4);
  CanvasObject* arrow = f.engine->canvas.objects()[3].get();
  ASSERT_EQ(arrow->props.text(SceneProp::qsKind), "arrow");
  EXPECT_EQ(f.engine->findHit({600, 300}), arrow);
  EXPECT_EQ(f.engine->findHit({600, 304.4}), arrow);
  EXPECT_EQ(f.engine->findHit({600, 304.6}), nullptr);
}

TEST(FindHit, EllipsesAndLinesAreTestedAlongTheirOwnOutline) {
  EngineFixture f;
  auto e = f.addEllipse(0, 0, 100, 50);
  EXPECT_EQ(f.engine->findHit({100, 25}), e.get());
  EXPECT_EQ(f.engine->findHit({50, 25}), nullptr);
  // A narrow one is hit on its ink like any other.
  auto tiny = f.addEllipse(300, 0, 1.5, 50);
  EXPECT_EQ(f.engine->findHit({300.75, 0}), tiny.get());
  EXPECT_EQ(f.engine->findHit({300.75, -3.6}), nullptr);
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

TEST(Grab, TheGrabbedShapeFollowsThePointerPastAGuideInSmallSteps) {
  // Two rectangles with a common top edge; B grabbed on its top outline and
  // moved (100, 100): each step places it where the pointer puts it and
  // snaps from there, so it leaves the guide once the pointer is out of
  // reach, however small the steps.
  for (int steps : {40, 4, 1}) {
    EngineFixture f;
    auto a = f.addRect(100, 100, 100, 60);
    auto b = f.addRect(300, 100, 100, 60);
    f.engine->setTool("rect");
    const Point from{325, 101.5};
    f.press(from);
    ASSERT_EQ(f.engine->canvas.activeObject(), b.get()) << steps;
    for (int i = 1; i <= steps; ++i) {
      f.move({from.x + 100.0 * i / steps, from.y + 100.0 * i / steps});
      // While the pointer is within 8 of the top it holds onto the guide.
      const double dy = 100.0 * i / steps;
      EXPECT_DOUBLE_EQ(b->top, dy <= 8 ? 100 : 100 + dy) << steps << " step " << i;
    }
    f.release({from.x + 100, from.y + 100});
    EXPECT_DOUBLE_EQ(b->left, 400) << steps;
    EXPECT_DOUBLE_EQ(b->top, 200) << steps;
    EXPECT_DOUBLE_EQ(a->left, 100);
    // With Ctrl held the shape follows the pointer alone, even near the
    // guide.
    KeyInput ctrl;
    ctrl.key = "Control";
    ctrl.ctrl = true;
    f.press({425, 201.5});
    f.engine->keyDown(ctrl);
    f.move({425, 201.5 - 97});
    EXPECT_DOUBLE_EQ(b->top, 103) << steps;
    f.engine->keyUp(KeyInput{});
    f.move({425, 201.5 - 98});
    EXPECT_DOUBLE_EQ(b->top, 100) << steps;
    f.release({425, 201.5 - 98});
  }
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
  // The cancel is all the press does: the page keeps it from the key map.
  EXPECT_TRUE(f.engine->keyDown(escape));
  EXPECT_TRUE(f.engine->canvas.objects().empty());
  EXPECT_EQ(f.engine->tool(), ToolId::Polygon);
  // With nothing under way the key goes on.
  EXPECT_FALSE(f.engine->keyDown(escape));
  // A line of two points is placed and the key goes on (the key map then
  // returns to the select tool); a line of one point is dropped, and that
  // is all.
  f.engine->setTool("line");
  f.press({0, 0});
  f.release({0, 0});
  EXPECT_TRUE(f.engine->keyDown(escape));
  EXPECT_EQ(f.engine->count(), 0);
  f.press({0, 0});
  f.release({0, 0});
  f.press({80, 0});
  f.release({80, 0});
  EXPECT_FALSE(f.engine->keyDown(escape));
  EXPECT_EQ(f.engine->count(), 1);
  f.engine->clearScene();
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
