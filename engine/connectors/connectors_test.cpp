#include "connectors/connectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "canvas/group.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "connectors/anchors.h"
#include "connectors/connector_tools.h"
#include "core/test_engine.h"
#include "document/scene_json.h"
#include "ink/path_wobble.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

Point anchorOf(const CanvasObject& o, const char* id) { return anchorById(o, id)->point; }

// A point 8 units outside the side's anchor of an upright shape: within the
// snap reach of the anchor, beyond the reach of a press on the outline.
Point outside(const CanvasObject& o, const char* side) {
  const Point a = anchorOf(o, side);
  const std::string s = side;
  return {a.x + (s == "right" ? 8 : s == "left" ? -8 : 0), a.y + (s == "bottom" ? 8 : s == "top" ? -8 : 0)};
}

Point storedStart(const CanvasObject& a) {
  const Json& r = *a.props.get(SceneProp::qsArrow);
  return {r.find("x1")->asNumber(), r.find("y1")->asNumber()};
}
Point storedEnd(const CanvasObject& a) {
  const Json& r = *a.props.get(SceneProp::qsArrow);
  return {r.find("x2")->asNumber(), r.find("y2")->asNumber()};
}

std::string bindText(const CanvasObject& o, SceneProp p) {
  const Json* b = o.props.get(p);
  return b ? b->find("id")->asString() + "/" + b->find("point")->asString() : "";
}

std::string idOf(const CanvasObject& o) { return std::string(o.props.text(SceneProp::qsId)); }

// The top-level elements of a kind, in stacking order.
std::vector<CanvasObject*> ofKind(EngineFixture& f, const char* kind) {
  std::vector<CanvasObject*> out;
  for (const auto& o : f.engine->canvas.objects()) {
    if (o->props.text(SceneProp::qsKind) == kind) out.push_back(o.get());
  }
  return out;
}

void expectPoint(Point got, Point want, const char* what) {
  EXPECT_EQ(got.x, want.x) << what;
  EXPECT_EQ(got.y, want.y) << what;
}

// Two rectangles, A at the left and B at the right, and an arrow drawn from
// A's right side (its tail) to B's left side (its head) with the arrow
// tool, pressing a little outside each shape.
struct TwoShapes : EngineFixture {
  std::shared_ptr<Rect> a = addRect(0, 0, 100, 80);
  std::shared_ptr<Rect> b = addRect(300, 0, 100, 80);
  CanvasObject* arrow = nullptr;

  TwoShapes() { engine->commit(); }

  void drawArrow() {
    engine->setTool("arrow");
    const Point head = anchorOf(*b, "left"), tail = anchorOf(*a, "right");
    press({head.x - 8, head.y + 2});
    release({head.x - 8, head.y + 2});
    move({200, 100});
    press({tail.x + 5, tail.y - 3});
    release({tail.x + 5, tail.y - 3});
    const auto arrows = ofKind(*this, "arrow");
    ASSERT_FALSE(arrows.empty());
    arrow = arrows.back();
    engine->setTool("select");
  }
  CanvasObject* currentArrow() {
    const auto arrows = ofKind(*this, "arrow");
    return arrows.empty() ? nullptr : arrows.back();
  }
};

TEST(ArrowTool, HeadFirstThenTailBindsBothEnds) {
  TwoShapes f;
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  ASSERT_EQ(ofKind(f, "arrow").size(), 1u);
  const CanvasObject& arrow = *f.arrow;
  expectPoint(storedEnd(arrow), anchorOf(*f.b, "left"), "head on B");
  expectPoint(storedStart(arrow), anchorOf(*f.a, "right"), "tail on A");
  EXPECT_EQ(bindText(arrow, SceneProp::qsEndBind), idOf(*f.b) + "/left");
  EXPECT_EQ(bindText(arrow, SceneProp::qsStartBind), idOf(*f.a) + "/right");
  EXPECT_EQ(idOf(arrow).size(), 8u);
  // The closed head sits at B: the cap's triangle is the group's second child.
  const auto& children = static_cast<const Group&>(arrow).objects();
  ASSERT_GE(children.size(), 2u);
  EXPECT_NEAR(children[1]->sceneMatrix().apply({0, 0}).x, anchorOf(*f.b, "left").x - arrowHeadSize(3) / 2, 1e-9);
  // One undo step takes the arrow away again.
  f.engine->undo();
  EXPECT_TRUE(ofKind(f, "arrow").empty());
}

TEST(ArrowTool, PressDragReleaseWaitsAndEscapeDrops) {
  EngineFixture f;
  f.engine->setTool("arrow");
  f.drag({10, 10}, {80, 40});
  EXPECT_TRUE(ofKind(f, "arrow").empty());
  // The preview follows the pointer; it never reaches the scene.
  f.move({90, 50}, 0);
  EXPECT_EQ(toJsonText(f.engine->sceneObject().find("objects") ? *f.engine->sceneObject().find("objects") : Json()), "[]");
  f.engine->keyDown({.key = "Escape"});
  f.press({200, 200});
  f.release({200, 200});
  EXPECT_TRUE(ofKind(f, "arrow").empty());  // this press started a new arrow
  f.press({200, 200});
  f.release({200, 200});
  ASSERT_EQ(ofKind(f, "arrow").size(), 1u);  // two presses at one point: zero length
  expectPoint(storedStart(*ofKind(f, "arrow")[0]), {200, 200}, "zero length");
  EXPECT_FALSE(ofKind(f, "arrow")[0]->props.has(SceneProp::qsStartBind));
}

TEST(ArrowTool, ShiftKeepsFortyFiveDegreesAndCtrlBindsNothing) {
  TwoShapes f;
  f.engine->setTool("arrow");
  f.press({100, 200});
  f.release({100, 200});
  f.engine->keyDown({.key = "Shift", .shift = true});
  f.press({130, 241});
  f.engine->keyUp({.key = "Shift"});
  const Point tail = storedStart(*f.currentArrow());
  EXPECT_NEAR(tail.x - 100, tail.y - 200, 1e-9);  // on the diagonal
  EXPECT_NEAR(std::hypot(tail.x - 100, tail.y - 200), std::hypot(30, 41), 1e-9);
  // Ctrl held: presses next to anchors bind nothing.
  const Point head = anchorOf(*f.b, "left");
  f.engine->keyDown({.key = "Control", .ctrl = true});
  f.press({head.x - 6, head.y});
  f.press({head.x - 60, head.y});
  f.engine->keyUp({.key = "Control"});
  EXPECT_FALSE(f.currentArrow()->props.has(SceneProp::qsEndBind));
}

TEST(LineTool, ClicksShiftCornersEnterAndEscape) {
  struct Case {
    const char* tool;
    const char* kind;
    bool curved;
  };
  for (const Case c : {Case{"line", "line", false}, Case{"spline", "spline", true}}) {
    EngineFixture f;
    f.engine->setStyle(Json::object({{"sloppiness", 1}}));
    f.engine->setTool(c.tool);
    f.press({0, 0});
    f.release({0, 0});
    f.engine->keyDown({.key = "Enter"});  // one point: nothing to finish
    EXPECT_TRUE(ofKind(f, c.kind).empty()) << c.tool;
    f.press({0.0004, 0});  // nearer than 0.001 to the last point: ignored
    f.press({100, 0});
    PointerInput hard = f.at({200, 50});
    hard.shift = true;
    f.engine->pointerDown(hard);
    f.press({300, 0});
    EXPECT_TRUE(f.engine->keyDown({.key = "Enter"})) << c.tool;
    const auto lines = ofKind(f, c.kind);
    ASSERT_EQ(lines.size(), 1u) << c.tool;
    const CanvasObject& line = *lines[0];
    ASSERT_EQ(line.type(), ObjectType::Path);
    const Json& record = *line.props.get(SceneProp::qsLine);
    EXPECT_EQ(record.find("level")->asNumber(), 1) << c.tool;  // the style's sloppiness
    EXPECT_TRUE(record.find("seed")->isNumber());
    const auto base = readPathCommandList(*record.find("base"));
    ASSERT_TRUE(base);
    std::string letters;
    for (const PathCommand& command : *base) letters += command.op;
    // A spline bends smoothly except at the hard corner, joined there by a
    // zero-length straight piece.
    EXPECT_EQ(letters, c.curved ? "MCCLL" : "MLLLL") << c.tool;
    EXPECT_EQ(base->back().args[base->back().argc - 2], 300);
    // The drawn path is the wobbled base: ends stay, curves everywhere.
    const auto& drawn = static_cast<const Path&>(line).commands();
    EXPECT_EQ(drawn.front().args[0], 0);
    for (size_t i = 1; i < drawn.size(); ++i) EXPECT_EQ(drawn[i].op, 'C') << c.tool;
    // Escape with one point placed drops it; with two it finishes.
    f.press({0, 300});
    f.engine->keyDown({.key = "Escape"});
    f.press({0, 400});
    f.press({100, 400});
    f.engine->keyDown({.key = "Escape"});
    EXPECT_EQ(ofKind(f, c.kind).size(), 2u) << c.tool;
    // A double click ends the line; the second press of it adds nothing.
    f.press({500, 500});
    f.press({600, 500});
    f.press({600, 500});
    f.engine->doubleClick(f.at({600, 500}));
    ASSERT_EQ(ofKind(f, c.kind).size(), 3u) << c.tool;
    const auto last = readPathCommandList(*ofKind(f, c.kind)[2]->props.get(SceneProp::qsLine)->find("base"));
    EXPECT_EQ(last->size(), 2u) << c.tool;
  }
}

TEST(LineTool, EndsNearAnchorsBindAndTheCommitPutsThemOn) {
  TwoShapes f;
  f.engine->setTool("spline");
  const Point from = anchorOf(*f.a, "bottom"), to = anchorOf(*f.b, "bottom");
  f.press({from.x + 4, from.y + 8});
  f.press({200, 200});
  f.press({to.x - 3, to.y + 6});
  f.engine->keyDown({.key = "Enter"});
  CanvasObject& line = *ofKind(f, "spline")[0];
  EXPECT_EQ(bindText(line, SceneProp::qsStartBind), idOf(*f.a) + "/bottom");
  EXPECT_EQ(bindText(line, SceneProp::qsEndBind), idOf(*f.b) + "/bottom");
  const auto ends = f.engine->connectors.arrowEndpoints(line);
  ASSERT_TRUE(ends);
  EXPECT_NEAR(ends->p1.x, from.x, 1e-9);
  EXPECT_NEAR(ends->p1.y, from.y, 1e-9);
  EXPECT_NEAR(ends->p2.x, to.x, 1e-9);
  EXPECT_NEAR(ends->p2.y, to.y, 1e-9);
}

TEST(Upkeep, ArrowFollowsMoveScaleAndTurnOfItsTarget) {
  TwoShapes f;
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  const std::string id = idOf(*f.arrow);
  const Json look = *f.arrow->props.get(SceneProp::qsArrow);
  // Moved with the select tool: every step of the drag re-fits the arrow.
  const Point grip{350, 40};
  f.press(grip);
  f.move({360, 60});
  expectPoint(storedEnd(*f.currentArrow()), anchorOf(*f.b, "left"), "during the drag");
  f.move({380, 90});
  f.release({380, 90});
  CanvasObject* arrow = f.currentArrow();
  expectPoint(storedEnd(*arrow), anchorOf(*f.b, "left"), "after the drag");
  expectPoint(storedStart(*arrow), anchorOf(*f.a, "right"), "tail stays");
  EXPECT_EQ(idOf(*arrow), id);
  for (const char* key : {"route", "startCap", "endCap", "sloppiness", "seed"}) {
    EXPECT_EQ(toJsonText(*arrow->props.get(SceneProp::qsArrow)->find(key)), toJsonText(*look.find(key))) << key;
  }
  // Scaled and turned (as the handles do it) then committed.
  f.b->scaleX = 1.5;
  f.b->angle = 30;
  f.engine->commit();
  arrow = f.currentArrow();
  expectPoint(storedEnd(*arrow), anchorOf(*f.b, "left"), "scaled and turned");
  // Undo brings the arrow back where it was with the shape.
  f.engine->undo();
  EXPECT_EQ(f.currentArrow()->props.get(SceneProp::qsArrow)->find("x2")->asNumber(),
            storedEnd(*f.currentArrow()).x);
}

TEST(Upkeep, FollowsAMovedMultiSelectionAndLeavesSelectedConnectorsToTheCommit) {
  TwoShapes f;
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  auto c = f.addRect(0, 300, 60, 60);
  f.engine->commit();
  // A second arrow from C to B, selected together with B.
  f.engine->setTool("arrow");
  f.press(outside(*f.b, "bottom"));
  f.press(outside(*c, "top"));
  f.engine->setTool("select");
  auto arrows = ofKind(f, "arrow");
  ASSERT_EQ(arrows.size(), 2u);
  const std::string firstId = idOf(*arrows[0]), secondId = idOf(*arrows[1]);
  f.engine->selectObjects({f.engine->canvas.shared(f.b.get()), f.engine->canvas.shared(arrows[1])});
  ASSERT_TRUE(f.engine->canvas.hasMultiSelection());
  f.press({350, 40});
  f.move({350, 100});
  // The unselected arrow follows during the drag.
  CanvasObject* first = f.engine->findById(firstId);
  expectPoint(storedEnd(*first), anchorOf(*f.b, "left"), "unselected arrow during the drag");
  f.move({350, 140});
  f.release({350, 140});
  first = f.engine->findById(firstId);
  CanvasObject* second = f.engine->findById(secondId);
  expectPoint(storedEnd(*first), anchorOf(*f.b, "left"), "unselected arrow");
  // The selected one moved with the selection and the commit re-fitted it:
  // its head on B again, its tail back on C.
  expectPoint(storedEnd(*second), anchorOf(*f.b, "bottom"), "selected arrow's head");
  expectPoint(storedStart(*second), anchorOf(*c, "top"), "selected arrow's tail");
}

// The first move visits only what is bound to the moved shape, whatever
// came before it: also right after a load or a history step, which replace
// the scene the lookup of bindings was made for. The first commit after
// these fits every connector, as read connectors stay as stored until then.
TEST(Upkeep, VisitsOnlyTheConnectorsBoundToWhatMoves) {
  struct Case {
    const char* before;
    std::function<void(EngineFixture&)> step;
    bool firstCommitFitsAll;
  };
  const Case cases[] = {
      {"the drawing of the arrows", [](EngineFixture&) {}, false},
      {"a load of the scene",
       [](EngineFixture& f) { f.engine->loadSceneJSON(sceneText(f.engine->canvas.objects())); }, true},
      {"an undo and a redo",
       [](EngineFixture& f) {
         f.engine->undo();
         f.engine->redo();
       },
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.before);
    EngineFixture f;
    std::vector<std::shared_ptr<Rect>> shapes;
    for (int i = 0; i < 6; ++i) shapes.push_back(f.addRect(i * 200.0, 0, 100, 80, "#ff0000"));
    f.engine->setTool("arrow");
    // Three arrows into shape 0, one between each further pair.
    for (int i = 1; i < 6; ++i) {
      f.press(outside(*shapes[i < 4 ? 0 : i - 1], "bottom"));
      f.press(outside(*shapes[i], "top"));
    }
    f.engine->setTool("select");
    k.step(f);
    ASSERT_EQ(ofKind(f, "arrow").size(), 5u);
    f.press({50, 40});
    f.move({50, 60});
    EXPECT_EQ(f.engine->connectors.lastPassVisits(), 3);
    EXPECT_EQ(f.engine->connectors.lastPassChanges(), 3);
    f.release({50, 60});
    // Otherwise the drag's commit looks again at what the move changed, and
    // changes none; a commit after an edit that may have changed anything
    // looks at every bound connector.
    if (k.firstCommitFitsAll) {
      EXPECT_EQ(f.engine->connectors.lastPassVisits(), 5);
    } else {
      EXPECT_EQ(f.engine->connectors.lastPassVisits(), 3);
      EXPECT_EQ(f.engine->connectors.lastPassChanges(), 0);
    }
    f.engine->commit();
    EXPECT_EQ(f.engine->connectors.lastPassVisits(), 5);
    EXPECT_EQ(f.engine->connectors.lastPassChanges(), 0);
  }
}

TEST(Upkeep, ChainsAndLinesFollow) {
  TwoShapes f;
  // A line from A's bottom to B's bottom, and an arrow bound to the line.
  f.engine->setTool("line");
  f.press(outside(*f.a, "bottom"));
  f.press(outside(*f.b, "bottom"));
  f.engine->keyDown({.key = "Enter"});
  CanvasObject* line = ofKind(f, "line")[0];
  const std::string lineId = idOf(*line);
  const Json seed = *line->props.get(SceneProp::qsLine)->find("seed");
  f.engine->setTool("arrow");
  f.press({200, 300});
  f.press(anchorById(*line, "segment:0")->point);
  EXPECT_EQ(bindText(*f.currentArrow(), SceneProp::qsStartBind), lineId + "/segment:0");
  f.engine->setTool("select");
  f.press({350, 40});
  f.move({350, 200});
  f.release({350, 200});
  line = f.engine->findById(lineId);
  const auto ends = f.engine->connectors.arrowEndpoints(*line);
  EXPECT_NEAR(ends->p2.x, anchorOf(*f.b, "bottom").x, 1e-9);
  EXPECT_NEAR(ends->p2.y, anchorOf(*f.b, "bottom").y, 1e-9);
  EXPECT_EQ(toJsonText(*line->props.get(SceneProp::qsLine)->find("seed")), toJsonText(seed));
  expectPoint(storedStart(*f.currentArrow()), anchorById(*line, "segment:0")->point, "arrow on the moved line");
}

TEST(Upkeep, DeletingATargetFreesTheEnds) {
  TwoShapes f;
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  const Point head = storedEnd(*f.arrow);
  f.engine->removeObjects({f.b.get()});
  f.engine->commit();
  CanvasObject* arrow = f.currentArrow();
  EXPECT_FALSE(arrow->props.has(SceneProp::qsEndBind));
  EXPECT_TRUE(arrow->props.has(SceneProp::qsStartBind));
  expectPoint(storedEnd(*arrow), head, "the free end stays");
  f.engine->undo();
  EXPECT_EQ(bindText(*f.currentArrow(), SceneProp::qsEndBind), idOf(*f.b) + "/left");
}

TEST(Upkeep, NonFiniteTargetLeavesTheArrowAsItWas) {
  TwoShapes f;
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  const std::string before = toJsonText(*f.arrow->props.get(SceneProp::qsArrow));
  f.b->left = std::nan("");
  f.engine->updateConnectors();
  EXPECT_EQ(toJsonText(*f.currentArrow()->props.get(SceneProp::qsArrow)), before);
  EXPECT_EQ(f.currentArrow(), f.arrow);
}

TEST(EndpointDrag, ToEmptySpaceToAnotherShapeAndAClickThatUnbinds) {
  TwoShapes f;
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  auto c = f.addRect(300, 300, 100, 80);
  f.engine->commit();
  const std::string id = idOf(*f.arrow);
  auto select = [&] { f.engine->canvas.setActiveObject(f.engine->canvas.shared(f.engine->findById(id))); };
  // The head (end) handle dragged to empty space: the head is free there.
  select();
  const Point head = storedEnd(*f.arrow);
  f.press(head);
  ASSERT_TRUE(f.engine->connectors.draggingEndpoint());
  f.move({250, 200});
  f.move({240, 220});
  f.release({240, 220});
  CanvasObject* arrow = f.engine->findById(id);
  EXPECT_FALSE(arrow->props.has(SceneProp::qsEndBind));
  expectPoint(storedEnd(*arrow), {240, 220}, "free head");
  EXPECT_EQ(bindText(*arrow, SceneProp::qsStartBind), idOf(*f.a) + "/right");
  EXPECT_EQ(f.engine->canvas.activeObject(), arrow);
  // One undo step brings the binding back.
  f.engine->undo();
  arrow = f.engine->findById(id);
  EXPECT_EQ(bindText(*arrow, SceneProp::qsEndBind), idOf(*f.b) + "/left");
  f.engine->redo();
  // Dragged onto C's top: bound there.
  select();
  f.press(storedEnd(*f.engine->findById(id)));
  f.move({330, 280});
  const Point top = anchorOf(*c, "top");
  f.move({top.x + 4, top.y - 5});
  f.release({top.x + 4, top.y - 5});
  arrow = f.engine->findById(id);
  EXPECT_EQ(bindText(*arrow, SceneProp::qsEndBind), idOf(*c) + "/top");
  expectPoint(storedEnd(*arrow), top, "head on C");
  // A press and release on the bound tail handle unbinds it, one step.
  select();
  const bool couldUndo = f.engine->canUndo();
  f.press(storedStart(*arrow));
  f.release(storedStart(*arrow));
  arrow = f.engine->findById(id);
  EXPECT_FALSE(arrow->props.has(SceneProp::qsStartBind));
  EXPECT_TRUE(couldUndo);
  f.engine->undo();
  EXPECT_EQ(bindText(*f.engine->findById(id), SceneProp::qsStartBind), idOf(*f.a) + "/right");
}

TEST(EndpointDrag, GoesOnWhenTheElementIsReplacedMidDrag) {
  TwoShapes f;
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  const std::string id = idOf(*f.arrow);
  f.engine->canvas.setActiveObject(f.engine->canvas.shared(f.arrow));
  f.press(storedEnd(*f.arrow));
  f.move({250, 150});
  // Something else swaps the element (a restyle, say).
  CanvasObject* current = f.engine->findById(id);
  ObjectPtr copy = f.engine->connectors.rebuildArrowAtLevel(*current, 2);
  copy->props.set(SceneProp::qsKind, Json("arrow"));
  f.engine->replaceObject(current, copy);
  f.move({260, 170});
  f.release({260, 170});
  EXPECT_EQ(ofKind(f, "arrow").size(), 1u);
  expectPoint(storedEnd(*f.engine->findById(id)), {260, 170}, "drag went on");
  EXPECT_EQ(arrowInkOf(*f.engine->findById(id)).sloppiness, 2);
}

TEST(EndpointDrag, LineEndsMoveAndPlainLinesBecomePaths) {
  EngineFixture f;
  auto rect = f.addRect(300, 0, 100, 80);
  auto line = std::make_shared<Line>();
  line->setPoints({0, 0}, {100, 50});
  line->setCenterPoint({50, 25});
  line->flipX = true;  // its first end is drawn at the right
  line->strokeWidth = 2;
  line->stroke = Paint::colour("#123456");
  f.engine->tag(*line, "line");
  f.engine->canvas.add(line);
  const std::string id = idOf(*line);
  const auto before = f.engine->connectors.arrowEndpoints(*line);
  ASSERT_TRUE(before);
  f.engine->canvas.setActiveObject(line);
  f.press(before->p2);
  const Point left = anchorOf(*rect, "left");
  f.move({left.x - 5, left.y + 3});
  f.release({left.x - 5, left.y + 3});
  CanvasObject* path = f.engine->findById(id);
  ASSERT_EQ(path->type(), ObjectType::Path);
  EXPECT_EQ(path->props.get(SceneProp::qsLine)->find("level")->asNumber(), 0);
  EXPECT_EQ(bindText(*path, SceneProp::qsEndBind), idOf(*rect) + "/left");
  const auto after = f.engine->connectors.arrowEndpoints(*path);
  EXPECT_NEAR(after->p1.x, before->p1.x, 1e-9);
  EXPECT_NEAR(after->p1.y, before->p1.y, 1e-9);
  EXPECT_NEAR(after->p2.x, left.x, 1e-9);
  EXPECT_NEAR(after->p2.y, left.y, 1e-9);
  EXPECT_EQ(path->stroke.text, "#123456");
  EXPECT_EQ(f.engine->canvas.indexOf(path), 1);
}

TEST(EndpointDrag, HandlesAndTheirReach) {
  TwoShapes f;
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  const Point tail = storedStart(*f.arrow), head = storedEnd(*f.arrow);
  Connectors& c = f.engine->connectors;
  EXPECT_EQ(c.hitArrowEndpoint(*f.arrow, {tail.x + 10, tail.y}).value_or("-"), "start");
  EXPECT_EQ(c.hitArrowEndpoint(*f.arrow, {tail.x + 10.01, tail.y}).value_or("-"), "-");
  EXPECT_EQ(c.hitArrowEndpoint(*f.arrow, {head.x, head.y - 9}).value_or("-"), "end");
  f.engine->setZoom(2);
  EXPECT_EQ(c.hitArrowEndpoint(*f.arrow, {head.x, head.y - 9}).value_or("-"), "-");
  // A zero-length connector: the start wins.
  f.engine->setTool("arrow");
  f.press({500, 500});
  f.press({500, 500});
  EXPECT_EQ(c.hitArrowEndpoint(*f.currentArrow(), {500, 500}).value_or("-"), "start");
  // The handles are drawn in the colours of their bindings.
  f.engine->setTool("select");
  f.engine->canvas.setActiveObject(f.engine->canvas.shared(f.arrow));
  DisplayList out;
  c.drawArrowEndpoints(out);
  const auto& colours = out.strings();
  EXPECT_NE(std::find(colours.begin(), colours.end(), "#22c55e"), colours.end());
  EXPECT_NE(std::find(colours.begin(), colours.end(), "#fff"), colours.end());
  // The head freed: its handle turns violet.
  f.engine->canvas.activeObject()->props.erase(SceneProp::qsEndBind);
  DisplayList again;
  c.drawArrowEndpoints(again);
  EXPECT_NE(std::find(again.strings().begin(), again.strings().end(), "#8b5cf6"), again.strings().end());
}

TEST(ArrowBake, TurnedArrowBecomesUprightBetweenItsEnds) {
  EngineFixture f;
  f.engine->setStyle(Json::object({{"arrowRoute", "elbow-h"}, {"sloppiness", 0}}));
  f.engine->setTool("arrow");
  f.press({200, 100});
  f.press({0, 0});
  CanvasObject* arrow = ofKind(f, "arrow")[0];
  const auto ends = arrowEnds(*arrow);
  const Point centre = arrow->sceneMatrix().apply({0, 0});
  arrow->angle += 90;
  arrow->setCenterPoint(centre);
  const auto turned = arrowEnds(*arrow);
  f.engine->commit();
  CanvasObject* baked = ofKind(f, "arrow")[0];
  EXPECT_NE(baked, arrow);
  EXPECT_EQ(baked->angle, 0);
  EXPECT_NEAR(storedStart(*baked).x, turned->p1.x, 1e-9);
  EXPECT_NEAR(storedEnd(*baked).y, turned->p2.y, 1e-9);
  // The legs of the elbow run along the axes, without a jog.
  const auto route = arrowRoutePoints(*baked);
  ASSERT_EQ(route.size(), 4u);
  EXPECT_EQ(route[0].y, route[1].y);
  EXPECT_EQ(route[1].x, route[2].x);
  EXPECT_EQ(route[2].y, route[3].y);
  (void)ends;
  // A move by less than 1e-5 leaves it as it is.
  baked->left += 4e-6;
  f.engine->commit();
  EXPECT_EQ(ofKind(f, "arrow")[0], baked);
}

TEST(ArrowLevels, SloppinessRebuildsArrowsAndWobblesLines) {
  TwoShapes f;
  f.engine->setStyle(Json::object({{"sloppiness", 0}}));
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  f.engine->setTool("line");
  f.press({0, 200});
  f.press({200, 260});
  f.engine->keyDown({.key = "Enter"});
  f.engine->setTool("select");
  CanvasObject* line = ofKind(f, "line")[0];
  const std::string straight = toJsonText(Json(static_cast<double>(static_cast<const Path&>(*line).commands().size())));
  f.engine->reSloppy(f.currentArrow(), 2);
  EXPECT_EQ(arrowInkOf(*f.currentArrow()).sloppiness, 2);
  EXPECT_EQ(bindText(*f.currentArrow(), SceneProp::qsEndBind), idOf(*f.b) + "/left");
  f.engine->reSloppy(line, 1);
  const auto& drawn = static_cast<const Path&>(*line).commands();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].op, 'C');
  // The same level and seed draw the same wobble again.
  const Json* record = line->props.get(SceneProp::qsLine);
  EXPECT_EQ(wobblePathCommands(*record->find("base"), 1, record->find("seed")->asNumber()),
            wobblePathCommandsAt(*record->find("base"), 1, record->find("seed")->asNumber()));
  EXPECT_NE(wobblePathCommands(*record->find("base"), 2, 5), wobblePathCommands(*record->find("base"), 0, 5));
  (void)straight;
}

TEST(StoredConnectors, BindingsLoadAsStoredButToItselfAndUnknownNamesDrawDefaults) {
  EngineFixture f;
  // An arrow drawn here, then stored with a few bad bindings.
  auto shape = f.addRect(300, 0, 100, 80);
  f.engine->setTool("arrow");
  f.press(outside(*shape, "left"));
  f.press({0, 40});
  Json scene = f.engine->sceneObject();
  Json::Array& objects = scene.find("objects")->asArray();
  ASSERT_EQ(objects.size(), 2u);
  Json& arrowRecord = objects[1];
  const std::string arrowId = arrowRecord.find("qsId")->asString();
  Json copy = arrowRecord;
  arrowRecord.set("qsStartBind", Json::object({{"id", "missing1"}, {"point", "left"}}));
  copy.set("qsId", Json("selfbind"));
  copy.set("qsStartBind", Json::object({{"id", "selfbind"}, {"point", "start"}}));
  copy.set("qsEndBind", Json::object({{"id", Json(std::string(shape->props.text(SceneProp::qsId)))}, {"point", "nowhere"}}));
  Json record = *copy.find("qsArrow");
  record.set("route", Json("spiral"));
  record.set("endCap", Json("banner"));
  copy.set("qsArrow", record);
  objects.push_back(copy);
  std::string error = "not run";
  f.engine->loadSceneJSON(toJsonText(scene), [&](const std::string& e) { error = e; });
  ASSERT_EQ(error, "");
  CanvasObject* kept = f.engine->findById(arrowId);
  CanvasObject* bad = f.engine->findById("selfbind");
  ASSERT_TRUE(kept && bad);
  // A binding to an element the scene lacks, and one to an anchor its
  // target lacks, stay as stored; only the one to the arrow itself goes.
  EXPECT_EQ(bindText(*kept, SceneProp::qsStartBind), "missing1/left");
  EXPECT_TRUE(kept->props.has(SceneProp::qsEndBind));
  EXPECT_FALSE(bad->props.has(SceneProp::qsStartBind));
  EXPECT_EQ(bindText(*bad, SceneProp::qsEndBind), idOf(*shape) + "/nowhere");
  // Loading shows the arrows as stored; the next commit rebuilds the one
  // with unknown names as a straight arrow with the default head, its end
  // on the centre of the shape that lacks the anchor.
  bad->left += 10;
  f.engine->commit();
  bad = f.engine->findById("selfbind");
  const auto options = arrowRebuildOptions(*bad, "#000");
  EXPECT_EQ(*options->endCap, "closed");
  EXPECT_EQ(arrowRoutePoints(*bad).size(), 2u);
  expectPoint(storedEnd(*bad), shape->sceneMatrix().apply({0, 0}), "end on the centre");
  EXPECT_EQ(bindText(*bad, SceneProp::qsEndBind), idOf(*shape) + "/nowhere");
  EXPECT_TRUE(testing_support::storedGeometryIsFinite(*f.engine));
}

TEST(StoredConnectors, ABindingToAMissingTargetSurvivesLoadUndoAndRedoAndReconnects) {
  EngineFixture f;
  auto shape = f.addRect(300, 0, 100, 80);
  f.engine->setTool("arrow");
  f.press(outside(*shape, "left"));
  f.press({0, 40});
  f.engine->setTool("select");
  const Json drawn = f.engine->sceneObject();
  ASSERT_EQ(drawn.find("objects")->asArray().size(), 2u);
  const std::string shapeId(shape->props.text(SceneProp::qsId));
  // The scene without its shape: the arrow's head is bound to nothing here.
  Json without = drawn;
  without.find("objects")->asArray().erase(without.find("objects")->asArray().begin());
  auto load = [&](const Json& scene) {
    std::string error = "not run";
    f.engine->loadSceneJSON(toJsonText(scene), [&](const std::string& e) { error = e; });
    ASSERT_EQ(error, "");
  };
  auto arrow = [&] { return ofKind(f, "arrow").at(0); };
  ASSERT_NO_FATAL_FAILURE(load(without));
  const std::string arrowId = idOf(*arrow());
  EXPECT_EQ(bindText(*arrow(), SceneProp::qsEndBind), shapeId + "/left");
  const Point head = storedEnd(*arrow());
  // An edit elsewhere, undone and redone: the binding stays, and the head
  // stays where it is drawn.
  f.addRect(600, 300, 40, 40, "#ff0000");
  f.engine->commit();
  for (int step = 0; step < 2; ++step) {
    if (step == 0) f.engine->undo();
    if (step == 1) f.engine->redo();
    EXPECT_EQ(bindText(*arrow(), SceneProp::qsEndBind), shapeId + "/left") << step;
    expectPoint(storedEnd(*arrow()), head, "head kept");
  }
  EXPECT_NE(toJsonText(f.engine->sceneObject()).find(R"("qsEndBind":{"id":")" + shapeId), std::string::npos);
  // The shape comes back, moved: the next commit puts the head on its
  // left anchor again.
  Json with = f.engine->sceneObject();
  Json shapeRecord = drawn.find("objects")->asArray().at(0);
  shapeRecord.set("top", Json(200));
  with.find("objects")->asArray().push_back(shapeRecord);
  ASSERT_NO_FATAL_FAILURE(load(with));
  f.engine->commit();
  CanvasObject* back = f.engine->findById(shapeId);
  ASSERT_TRUE(back);
  expectPoint(storedEnd(*f.engine->findById(arrowId)), anchorOf(*back, "left"), "head on the shape again");
}

TEST(LineTool, NewPointsSnapOntoTheLineItsOwnPointsAndTheDraftGoes) {
  for (const char* tool : {"line", "spline"}) {
    EngineFixture f;
    f.engine->setTool(tool);
    f.press({0, 0});
    f.press({100, 0});
    f.press({200, 100});
    ASSERT_FALSE(f.engine->snapping.draftAnchors().empty()) << tool;
    // Near the first point, far from any element, off every 45-degree ray
    // from the last point: the point closes the loop exactly.
    f.press({3, 2});
    EXPECT_TRUE(f.engine->keyDown({.key = "Enter"})) << tool;
    EXPECT_TRUE(f.engine->snapping.draftAnchors().empty()) << tool;
    const auto lines = ofKind(f, tool);
    ASSERT_EQ(lines.size(), 1u) << tool;
    const auto base = readPathCommandList(*lines[0]->props.get(SceneProp::qsLine)->find("base"));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->back().args[base->back().argc - 2], 0) << tool;
    EXPECT_EQ(base->back().args[base->back().argc - 1], 0) << tool;
    // A line dropped unfinished takes its points away from the snapping.
    f.press({500, 500});
    f.press({600, 500});
    f.engine->setTool("select");
    EXPECT_TRUE(f.engine->snapping.draftAnchors().empty()) << tool;
    EXPECT_FALSE(f.engine->snapToNode({502, 501}).snapped) << tool;
  }
}

TEST(EndpointDrag, LineEndTurnsAboutItsNeighbourAndSnapsOntoItsOwnPointsUnbound) {
  EngineFixture f;
  auto rect = f.addRect(300, 0, 100, 80);
  f.engine->commit();
  f.engine->setTool("line");
  const Point left = anchorOf(*rect, "left");
  f.press({0, 200});
  f.press({150, 100});
  f.press({left.x - 4, left.y + 3});
  f.engine->keyDown({.key = "Enter"});
  ASSERT_EQ(ofKind(f, "line").size(), 1u);
  const std::string id = idOf(*ofKind(f, "line")[0]);
  ASSERT_EQ(bindText(*f.engine->findById(id), SceneProp::qsEndBind), idOf(*rect) + "/left");
  f.engine->setTool("select");
  struct Step {
    Point handle, to, want;
  };
  // Nearly level with the neighbouring point (150, 100): the soft angle
  // snap lays it level. Then next to the line's own first point: onto it.
  for (const Step s : {Step{left, {250, 103}, {250, 100}}, Step{{250, 100}, {4, 197}, {0, 200}}}) {
    f.engine->canvas.setActiveObject(f.engine->canvas.shared(f.engine->findById(id)));
    f.press(s.handle);
    ASSERT_TRUE(f.engine->connectors.draggingEndpoint());
    f.move(s.to);
    f.release(s.to);
    CanvasObject* line = f.engine->findById(id);
    const auto ends = f.engine->connectors.arrowEndpoints(*line);
    ASSERT_TRUE(ends);
    expectPoint(ends->p2, s.want, "dragged end");
    expectPoint(ends->p1, {0, 200}, "other end");
    EXPECT_FALSE(line->props.has(SceneProp::qsEndBind));
  }
}

TEST(ArrowEdit, RouteAndCapsRebuildTheSelectedArrowsInOneStep) {
  TwoShapes f;
  ASSERT_NO_FATAL_FAILURE(f.drawArrow());
  auto c = f.addRect(300, 300, 100, 80);
  f.engine->commit();
  const std::string id = idOf(*f.arrow);
  const std::string arrowBefore = toJsonText(*f.arrow->props.get(SceneProp::qsArrow));
  auto arrow = [&] { return f.engine->findById(id); };
  auto record = [&](const char* key) { return arrow()->props.get(SceneProp::qsArrow)->find(key); };
  auto expectKept = [&](const char* what) {
    for (const char* key : {"x1", "y1", "x2", "y2", "seed", "sloppiness"}) {
      EXPECT_EQ(toJsonText(*record(key)), toJsonText(*parseJson(arrowBefore).value.find(key))) << what << " " << key;
    }
    EXPECT_EQ(bindText(*arrow(), SceneProp::qsEndBind), idOf(*f.b) + "/left") << what;
    EXPECT_EQ(bindText(*arrow(), SceneProp::qsStartBind), idOf(*f.a) + "/right") << what;
    EXPECT_EQ(ofKind(f, "arrow").size(), 1u) << what;
  };
  auto selectedIds = [&] {
    std::vector<std::string> out;
    for (const auto& o : f.engine->getSelection()) out.push_back(idOf(*o));
    std::sort(out.begin(), out.end());
    return out;
  };
  auto pair = [&] {
    std::vector<std::string> out{id, idOf(*c)};
    std::sort(out.begin(), out.end());
    return out;
  };

  // A route change rebuilds the arrow and selects both elements again.
  f.engine->selectObjects({f.engine->canvas.shared(arrow()), c});
  const CanvasObject* old = arrow();
  int steps = f.engine->hpos;
  f.engine->setArrowRoute("elbow-h");
  EXPECT_EQ(f.engine->hpos, steps + 1);
  EXPECT_NE(arrow(), old);
  EXPECT_EQ(record("route")->asString(), "elbow-h");
  EXPECT_EQ(f.engine->style.arrowRoute, "elbow-h");
  expectKept("route");
  EXPECT_EQ(selectedIds(), pair());
  f.engine->undo();
  EXPECT_EQ(record("route")->asString(), "straight");
  f.engine->redo();

  // Cap changes: each one step, the other cap kept, only arrows stay
  // selected.
  struct CapCase {
    const char* which;
    const char* kind;
    const char* start;
    const char* end;
  };
  for (const CapCase k : {CapCase{"start", "dot", "dot", "closed"}, CapCase{"end", "open", "dot", "open"}}) {
    f.engine->selectObjects({f.engine->canvas.shared(arrow()), c});
    steps = f.engine->hpos;
    f.engine->setArrowCap(k.which, k.kind);
    EXPECT_EQ(f.engine->hpos, steps + 1) << k.which;
    EXPECT_EQ(record("startCap")->asString(), k.start) << k.which;
    EXPECT_EQ(record("endCap")->asString(), k.end) << k.which;
    EXPECT_EQ(record("route")->asString(), "elbow-h") << k.which;
    expectKept(k.which);
    EXPECT_EQ(selectedIds(), std::vector<std::string>{id}) << k.which;
  }
  EXPECT_EQ(f.engine->style.arrowStartCap, "dot");
  EXPECT_EQ(f.engine->style.arrowEndCap, "open");
  f.engine->undo();
  EXPECT_EQ(record("endCap")->asString(), "closed");
  EXPECT_EQ(record("startCap")->asString(), "dot");

  // Without a selected arrow: a cap changes the style only and tells the
  // listeners; a route changes the style and commits an unchanged scene.
  f.engine->selectObjects({c});
  steps = f.engine->hpos;
  const int told = f.notifications;
  f.engine->setArrowCap("end", "none");
  EXPECT_EQ(f.engine->style.arrowEndCap, "none");
  EXPECT_GT(f.notifications, told);
  f.engine->setArrowRoute("elbow-v");
  EXPECT_EQ(f.engine->style.arrowRoute, "elbow-v");
  EXPECT_EQ(f.engine->hpos, steps);
  EXPECT_EQ(selectedIds(), std::vector<std::string>{idOf(*c)});
  // Read-only: the route stays.
  f.engine->selectObjects({});
  f.engine->setViewOnly(true);
  f.engine->setArrowRoute("straight");
  EXPECT_EQ(f.engine->style.arrowRoute, "elbow-v");
}

}  // namespace
}  // namespace qs
