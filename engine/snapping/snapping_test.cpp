#include "snapping/snapping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "canvas/line.h"
#include "connectors/anchors.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;
using testing_support::strokePath;

// A filled box of exactly (left, top, w, h), no stroke, with an id.
std::shared_ptr<Rect> box(EngineFixture& f, double left, double top, double w, double h, const char* id) {
  auto r = f.addRect(left, top, w, h, "#ffffff", 0);
  r->props.set(SceneProp::qsId, Json(id));
  return r;
}

std::vector<const CanvasObject*> guidesOn(const DrawingEngine& e) {
  std::vector<const CanvasObject*> out;
  for (const auto& o : e.canvas.objects()) {
    if (o->props.has(SceneProp::isGuide)) out.push_back(o.get());
  }
  return out;
}

// The ends of a guide line in the scene.
std::pair<Point, Point> guideEnds(const CanvasObject& o) {
  const auto& line = static_cast<const Line&>(o);
  const Matrix m = o.sceneMatrix();
  return {m.apply(line.relativeStart()), m.apply(line.relativeEnd())};
}

// Presses inside `element` and moves the pointer by d in a few steps,
// without releasing.
void dragBy(EngineFixture& f, const CanvasObject& element, Point d) {
  const Box b = element.boundingBox();
  const Point from{b.left + b.width / 2, b.top + b.height / 2};
  f.press(from);
  for (int i = 1; i <= 4; ++i) f.move({from.x + d.x * i / 4, from.y + d.y * i / 4});
}

void releaseAt(EngineFixture& f, const CanvasObject& element) {
  const Box b = element.boundingBox();
  f.release({b.left + b.width / 2, b.top + b.height / 2});
}

void drawHint(EngineFixture& f) {
  DisplayList list;
  f.engine->renderOverlay(list, 1);
}

// --- node snapping -------------------------------------------------------

TEST(NodeSnapping, TheHintNamesTheAnchorOfEachKindThatTheToolsMake) {
  struct Case {
    const char* tool;
    int level;
    const char* anchor;
    const char* label;
  };
  const Case cases[] = {
      {"rect", 0, "vertex:2", "Corner"},   {"rect", 1, "vertex:2", "Vertex"},      {"circle", 0, "top", "North"},
      {"circle", 1, "right", "East"},      {"triangle", 0, "vertex:0", "Vertex"},  {"diamond", 1, "edge:1", "Edge midpoint"},
      {"frame", 0, "vertex:0", "Corner"},  {"cloud", 0, "bottom", "Edge midpoint"}, {"blockarrow", 0, "center", "Center"},
      {"ribbon", 0, "vertex:1", "Vertex"}, {"pencil", 0, "start", "Pen endpoint"},  {"pencil", 0, "center", "Pen midpoint"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.engine->style.sloppiness = c.level;
    f.engine->setTool(c.tool);
    f.drag({100, 100}, {300, 220});
    ASSERT_EQ(f.engine->count(), 1) << c.tool;
    const auto target = anchorById(*f.engine->canvas.objects().back(), c.anchor);
    ASSERT_TRUE(target) << c.tool << " " << c.anchor;
    // Hovering 3 units off the anchor with a tool that shows where a press
    // snaps.
    f.engine->setTool("rect");
    f.move({target->point.x + 3, target->point.y - 2}, 0);
    drawHint(f);
    EXPECT_TRUE(f.platform->snapHintShown) << c.tool;
    EXPECT_EQ(f.platform->snapHintLabel, c.label) << c.tool << " " << c.anchor;
    EXPECT_NEAR(f.platform->snapHintAt.x, target->point.x, 1e-9) << c.tool;
    EXPECT_NEAR(f.platform->snapHintAt.y, target->point.y, 1e-9) << c.tool;
    // Over empty space the hint is hidden.
    f.move({700, 700}, 0);
    drawHint(f);
    EXPECT_FALSE(f.platform->snapHintShown) << c.tool;
  }
}

TEST(NodeSnapping, TheReachIsTheSettingDividedByTheZoom) {
  struct Case {
    double radius, zoom, distance;
    bool snaps;
  };
  const Case cases[] = {
      {14, 1, 14, true},    {14, 1, 14.01, false}, {14, 2, 7, true},  {14, 2, 7.01, false},
      {14, 0.5, 28, true},  {14, 0.5, 28.1, false}, {8, 1, 8, true},  {8, 1, 8.5, false},
      {22, 1, 22, true},    {22, 1, 22.5, false},  {22, 4, 5.5, true}, {22, 4, 5.6, false},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.engine->settings.snapRadius = c.radius;
    f.engine->canvas.setViewportTransform({c.zoom, 0, 0, c.zoom, 0, 0});
    box(f, 100, 100, 60, 40, "a");
    const SnapResult r = f.engine->snapToNode({100 - c.distance, 100});
    EXPECT_EQ(r.snapped, c.snaps) << c.radius << " at zoom " << c.zoom << ", " << c.distance << " away";
    if (c.snaps) {
      EXPECT_EQ(r.pt, (Point{100, 100}));
      EXPECT_EQ(f.engine->snapping.hint()->label, "Corner");
    } else {
      EXPECT_EQ(r.pt, (Point{100 - c.distance, 100}));
      EXPECT_FALSE(f.engine->snapping.hint());
    }
  }
}

TEST(NodeSnapping, OfEquallyNearAnchorsTheHigherElementWinsAndAnElementBeatsTheDraft) {
  EngineFixture f;
  box(f, 100, 100, 60, 40, "low");
  box(f, 180, 100, 60, 40, "high");
  // (170, 100) lies 10 from the right corner of "low" and 10 from the left
  // corner of "high".
  SnapResult r = f.engine->snapToNode({170, 100});
  ASSERT_TRUE(r.snapped);
  EXPECT_EQ(r.pt, (Point{180, 100}));
  // The nearer one wins whatever the order.
  r = f.engine->snapToNode({168, 100});
  EXPECT_EQ(r.pt, (Point{160, 100}));
  // A draft anchor as near as an element's anchor loses; a nearer one wins.
  f.engine->snapping.setDraft({{170, 110, false}}, 0, "line");
  r = f.engine->snapToNode({170, 100});
  EXPECT_EQ(r.pt, (Point{180, 100}));
  f.engine->snapping.setDraft({{170, 105, false}}, 0, "line");
  r = f.engine->snapToNode({170, 100});
  EXPECT_EQ(r.pt, (Point{170, 105}));
  EXPECT_EQ(f.engine->snapping.hint()->id, "draft:start");
  f.engine->snapping.setDraft({{165, 95, false}, {175, 95, false}}, 0, "line");
  std::vector<std::string> ids;
  for (const Anchor& a : f.engine->snapping.draftAnchors()) ids.push_back(a.id + " " + a.label);
  EXPECT_EQ(ids, (std::vector<std::string>{"draft:vertex:0 Endpoint", "draft:segment:0 Segment midpoint",
                                           "draft:vertex:1 Endpoint"}));
}

TEST(NodeSnapping, OffOrBypassedNothingSnapsAndTheHintIsCleared) {
  EngineFixture f;
  box(f, 100, 100, 60, 40, "a");
  ASSERT_TRUE(f.engine->snapToNode({103, 100}).snapped);
  f.engine->snapBypassed = true;
  EXPECT_FALSE(f.engine->snapToNode({103, 100}).snapped);
  EXPECT_FALSE(f.engine->snapping.hint());
  EXPECT_FALSE(f.engine->snapToConnection({103, 100}));
  f.engine->snapBypassed = false;
  ASSERT_TRUE(f.engine->snapToNode({103, 100}).snapped);
  EXPECT_FALSE(f.engine->toggleSnap());
  EXPECT_FALSE(f.engine->snapToNode({103, 100}).snapped);
  EXPECT_FALSE(f.engine->snapping.hint());
  EXPECT_TRUE(f.engine->toggleSnap());
  EXPECT_TRUE(f.engine->snapToNode({103, 100}).snapped);
}

TEST(NodeSnapping, OnlyElementsInTheVisibleAreaAreCandidates) {
  EngineFixture f;  // a host of 1000 x 800
  box(f, 1005, 100, 60, 40, "outside");
  // 10 units from a corner, but the element lies wholly right of the view.
  EXPECT_FALSE(f.engine->snapToNode({995, 100}).snapped);
  // Panned 100 to the left it shows, and snaps.
  f.engine->canvas.setViewportTransform({1, 0, 0, 1, -100, 0});
  EXPECT_TRUE(f.engine->snapToNode({995, 100}).snapped);
  struct Case {
    Matrix view;
    bool candidate;
  };
  const Case views[] = {
      {{1, 0, 0, 1, 0, 0}, false},      {{1, 0, 0, 1, -10, 0}, true},   {{0.5, 0, 0, 0.5, 0, 0}, true},
      {{2, 0, 0, 2, -2000, 0}, true},   {{2, 0, 0, 2, 0, -300}, false}, {{1, 0, 0, 1, -1100, 0}, false},
  };
  for (const Case& c : views) {
    f.engine->canvas.setViewportTransform(c.view);
    const auto candidates = f.engine->snapping.snapObjects();
    EXPECT_EQ(candidates.size(), c.candidate ? 1u : 0u) << c.view.a << " " << c.view.e << " " << c.view.f;
  }
}

TEST(NodeSnapping, CandidatesLeaveOutWhatIsMovedItsConnectorsLabelsGuidesAndHiddenElements) {
  EngineFixture f;
  auto moved = box(f, 100, 100, 60, 40, "moved");
  auto other = box(f, 300, 100, 60, 40, "other");
  auto hidden = box(f, 100, 300, 60, 40, "hidden");
  hidden->visible = false;
  auto label = box(f, 300, 300, 60, 40, "label");
  label->props.set(SceneProp::qsLabel, Json::object({{"target", "other"}}));
  auto toMoved = strokePath("toMoved", {{160, 120}, {300, 120}});
  toMoved->props.set(SceneProp::qsEndBind, Json::object({{"id", "moved"}, {"point", "right"}}));
  f.engine->canvas.add(toMoved);
  auto fromMoved = strokePath("fromMoved", {{100, 140}, {300, 140}});
  fromMoved->props.set(SceneProp::qsStartBind, Json::object({{"id", "moved"}, {"point", "left"}}));
  f.engine->canvas.add(fromMoved);
  auto toOther = strokePath("toOther", {{130, 160}, {300, 160}});
  toOther->props.set(SceneProp::qsEndBind, Json::object({{"id", "other"}, {"point", "left"}}));
  f.engine->canvas.add(toOther);
  f.engine->canvas.add(f.engine->snapping.guideLine(0, 50, 900, 50));

  const auto ids = [](const std::vector<CanvasObject*>& list) {
    std::vector<std::string> out;
    for (const CanvasObject* o : list) out.emplace_back(o->props.text(SceneProp::qsId));
    return out;
  };
  EXPECT_EQ(ids(f.engine->snapping.snapObjects()),
            (std::vector<std::string>{"moved", "other", "toMoved", "fromMoved", "toOther"}));
  EXPECT_EQ(ids(f.engine->snapping.snapObjects({moved.get()})), (std::vector<std::string>{"other", "toOther"}));
  EXPECT_EQ(ids(f.engine->snapping.snapObjects({moved.get(), other.get()})), (std::vector<std::string>{}));
}

// --- connection snapping -------------------------------------------------

TEST(ConnectionSnapping, BindsToTheNearestConnectableAnchor) {
  struct Case {
    const char* name;
    Point p;
    std::optional<Binding> bind;
    Point pt;
  };
  const Case cases[] = {
      {"a corner", {97, 102}, Binding{"a", "vertex:0"}, {100, 100}},
      {"an edge midpoint", {161, 121}, Binding{"a", "right"}, {160, 120}},
      {"of two in reach the nearer", {166, 121}, Binding{"b", "left"}, {170, 120}},
      {"equally near: the higher element", {165, 120}, Binding{"b", "left"}, {170, 120}},
      {"a frame is never a target", {400, 100}, std::nullopt, {}},
      {"nor an element without an id", {600, 100}, std::nullopt, {}},
      {"out of reach", {130, 60}, std::nullopt, {}},
  };
  EngineFixture f;
  box(f, 100, 100, 60, 40, "a");
  box(f, 170, 100, 60, 40, "b");
  box(f, 400, 100, 60, 40, "f")->props.set(SceneProp::qsKind, Json("frame"));
  box(f, 600, 100, 60, 40, "")->props.erase(SceneProp::qsId);
  for (const Case& c : cases) {
    const auto r = f.engine->snapToConnection(c.p);
    ASSERT_EQ(r.has_value(), c.bind.has_value()) << c.name;
    EXPECT_EQ(f.engine->snapping.hint().has_value(), c.bind.has_value()) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->bind.id, c.bind->id) << c.name;
    EXPECT_EQ(r->bind.point, c.bind->point) << c.name;
    EXPECT_EQ(r->pt, c.pt) << c.name;
    EXPECT_EQ(f.engine->snapping.hint()->point, c.pt) << c.name;
  }
}

TEST(ConnectionSnapping, TheArrowToolsHoverShowsOnlyWhereAnEndWouldBind) {
  struct Case {
    const char* tool;
    const char* kind;
    bool shown;
  };
  const Case cases[] = {
      {"arrow", "rect", true}, {"arrow", "frame", false}, {"rect", "frame", true}, {"select", "rect", false},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    box(f, 100, 100, 60, 40, "a")->props.set(SceneProp::qsKind, Json(c.kind));
    f.engine->setTool(c.tool);
    f.move({103, 98}, 0);
    drawHint(f);
    EXPECT_EQ(f.platform->snapHintShown, c.shown) << c.tool << " over a " << c.kind;
  }
}

TEST(ConnectionSnapping, ADraggedLineEndPrefersItsOwnPointsAndIsLeftUnbound) {
  EngineFixture f;
  box(f, 300, 100, 60, 40, "a");
  auto line = strokePath("l", {{100, 100}, {200, 100}, {200, 200}});
  // Without an id the line is no connection target of its own (as the
  // line whose end is dragged never is).
  line->props.erase(SceneProp::qsId);
  f.engine->canvas.add(line);
  // The end dragged onto the line's own first point: no binding.
  auto s = f.engine->snapping.snapEndpoint(*line, "end", {104, 103});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->pt, (Point{100, 100}));
  EXPECT_FALSE(s->bind);
  EXPECT_EQ(f.engine->snapping.hint()->label, "Endpoint");
  // The dragged vertex and the segment beside it are no targets.
  EXPECT_FALSE(f.engine->snapping.snapEndpoint(*line, "end", {202, 198}));
  EXPECT_FALSE(f.engine->snapping.snapEndpoint(*line, "end", {200, 151}));
  // Onto another element: bound.
  s = f.engine->snapping.snapEndpoint(*line, "end", {303, 104});
  ASSERT_TRUE(s && s->bind);
  EXPECT_EQ(s->bind->id, "a");
  EXPECT_EQ(s->bind->point, "vertex:0");
  // The start turns about the second point, the end about the one before
  // the last.
  EXPECT_EQ(f.engine->snapping.endpointOrigin(*line, "start"), (Point{200, 100}));
  EXPECT_EQ(f.engine->snapping.endpointOrigin(*line, "end"), (Point{200, 100}));
}

// --- angles --------------------------------------------------------------

TEST(AngleSnapping, TheSoftSnapProjectsOntoTheNearest45DegreeRayWithinItsLimits) {
  const auto at = [](double length, double degrees) {
    const double a = degrees * M_PI / 180;
    return Point{length * std::cos(a), length * std::sin(a)};
  };
  struct Case {
    double length, degrees, zoom;
    std::optional<int> angle;
  };
  const Case cases[] = {
      {17.9, 0, 1, std::nullopt}, {18, 0, 1, 0},  {18.001, 3, 1, 0},   {100, 5.9, 1, 0},     {100, 6.1, 1, std::nullopt},
      {200, 4, 1, 0},             {300, 3, 1, std::nullopt},             {9.01, 2, 2, 0},
      {8.9, 0, 2, std::nullopt},  {100, 92, 1, 90}, {100, 268, 1, 270}, {100, 178, 1, 180},
      {100, -44, 1, 315},         {100, 137, 1, 135},
  };
  for (const Case& c : cases) {
    const auto r = orthoSnap({10, 10}, {10 + at(c.length, c.degrees).x, 10 + at(c.length, c.degrees).y}, c.zoom);
    ASSERT_EQ(r.has_value(), c.angle.has_value()) << c.length << " at " << c.degrees;
    if (r) {
      EXPECT_EQ(r->angle, *c.angle) << c.length << " at " << c.degrees;
    }
  }
  // Projection: 100 away at 4 degrees off the horizontal lands 99.76 along it.
  const auto r = orthoSnap({0, 0}, at(100, 4));
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->point.x, 99.756, 1e-3);
  EXPECT_EQ(r->point.y, 0);
  // Straight down is exactly down.
  EXPECT_EQ(orthoSnap({0, 0}, {1, 100})->point.x, 0);
}

TEST(AngleSnapping, ShiftStepsBy45DegreesAtTheSameDistanceUnlessBypassed) {
  EngineFixture f;
  const Point origin{100, 100};
  // Soft: the hint shows the direction.
  Point p = f.engine->anglePoint(origin, {200, 197});
  EXPECT_NEAR(p.x, p.y, 1e-9);
  EXPECT_EQ(f.engine->snapping.hint()->label, "45\u00b0");
  EXPECT_EQ(f.engine->snapping.hint()->id, "ortho");
  // Shift: the full length, on the step, even with snapping off.
  f.engine->shiftDown = true;
  f.engine->settings.snapEnabled = false;
  p = f.engine->anglePoint(origin, {200, 130});
  EXPECT_NEAR(std::hypot(p.x - 100, p.y - 100), std::hypot(100, 30), 1e-9);
  EXPECT_NEAR(p.y, 100, 1e-9);
  // Ctrl or Cmd: no constraint at all.
  f.engine->snapBypassed = true;
  EXPECT_EQ(f.engine->anglePoint(origin, {200, 130}), (Point{200, 130}));
  // Snapping off and no Shift: the point as it is.
  f.engine->snapBypassed = false;
  f.engine->shiftDown = false;
  EXPECT_EQ(f.engine->anglePoint(origin, {200, 197}), (Point{200, 197}));
}

// --- moving: anchors, alignment, equal gaps ------------------------------

TEST(SmartSnap, MovedBoxesAlignLikeEdgesAndCentres) {
  // The other box: x 200..300 (centre 250), y 100..160 (centre 130). The
  // moved one is 80 x 40, dropped at (left, top).
  struct Case {
    const char* name;
    double zoom;
    Point drop;
    Point landed;
    int guides;
  };
  const Case cases[] = {
      {"a centre beats an edge at the same distance", 1, {205, 300}, {210, 300}, 1},
      {"left meets left", 1, {203, 300}, {200, 300}, 1},
      {"right meets right", 1, {227.5, 300}, {220, 300}, 1},
      {"a left edge never meets a right edge", 1, {297, 300}, {297, 300}, 0},
      {"top meets top; x and y on their own", 1, {400, 103}, {400, 100}, 1},
      {"both axes: two guides", 1, {204, 104}, {200, 100}, 2},
      {"8 screen pixels at zoom 2 are 4 units", 2, {203.9, 250}, {200, 250}, 1},
      {"beyond them nothing", 2, {204.5, 250}, {204.5, 250}, 0},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.engine->settings.snapRadius = 0.5;  // no anchor falls within reach
    f.engine->canvas.setViewportTransform({c.zoom, 0, 0, c.zoom, 0, 0});
    box(f, 200, 100, 100, 60, "k");
    auto m = box(f, 150, 260, 80, 40, "m");
    dragBy(f, *m, {c.drop.x - 150, c.drop.y - 260});
    EXPECT_NEAR(m->left, c.landed.x, 1e-9) << c.name;
    EXPECT_NEAR(m->top, c.landed.y, 1e-9) << c.name;
    EXPECT_EQ(guidesOn(*f.engine).size(), static_cast<size_t>(c.guides)) << c.name;
    releaseAt(f, *m);
    EXPECT_TRUE(guidesOn(*f.engine).empty()) << c.name;
    // The landed place is what the move committed.
    const Json stored = f.engine->sceneObject().find("objects")->asArray().back();
    EXPECT_NEAR(stored.find("left")->asNumber(), c.landed.x, 1e-9) << c.name;
  }
}

TEST(SmartSnap, AnAlignmentGuideCrossesTheWholeView) {
  EngineFixture f;
  f.engine->settings.snapRadius = 0.5;
  f.engine->canvas.setViewportTransform({2, 0, 0, 2, -100, -60});
  box(f, 200, 100, 100, 60, "k");
  auto m = box(f, 150, 260, 80, 40, "m");
  dragBy(f, *m, {52, 0});  // left 202: meets the left edge at 200
  const auto guides = guidesOn(*f.engine);
  ASSERT_EQ(guides.size(), 1u);
  const auto [a, b] = guideEnds(*guides[0]);
  EXPECT_EQ(a, (Point{200, 30}));  // the view: x 50..550, y 30..430
  EXPECT_EQ(b, (Point{200, 430}));
  EXPECT_DOUBLE_EQ(guides[0]->strokeWidth, 0.5);
  EXPECT_EQ(guides[0]->strokeDashArray, (std::vector<double>{2, 2}));
  EXPECT_FALSE(guides[0]->evented);
  // Guides are in no stored scene and no history step.
  EXPECT_EQ(f.engine->sceneObject().find("objects")->asArray().size(), 2u);
  f.engine->commit();
  EXPECT_EQ(f.engine->serialize().find("_isGuide"), std::string::npos);
  // Snapping turned off takes them away at once.
  EXPECT_FALSE(f.engine->toggleSnap());
  EXPECT_TRUE(guidesOn(*f.engine).empty());
}

TEST(SmartSnap, AnAnchorPairWinsOverAnyAlignmentAndDrawsNoGuide) {
  EngineFixture f;
  f.engine->settings.snapRadius = 22;
  box(f, 200, 100, 100, 60, "k");
  box(f, 320, 500, 80, 40, "l");  // its centre x, 360, is 2 from the moved box's
  auto m = box(f, 318, 260, 80, 40, "m");
  dragBy(f, *m, {0, 172 - 260});  // top-left corner 21.6 from k's bottom-right
  EXPECT_EQ(m->left, 300);
  EXPECT_EQ(m->top, 160);
  EXPECT_TRUE(guidesOn(*f.engine).empty());
  ASSERT_TRUE(f.engine->snapping.hint());
  EXPECT_EQ(f.engine->snapping.hint()->label, "Corner");
  releaseAt(f, *m);
  EXPECT_FALSE(f.engine->snapping.hint());
}

TEST(SmartSnap, AGapTwoOthersKeepIsRepeatedAfterOrBefore) {
  // A: x 300..400, B: x 440..500 (a gap of 40), all 50 high at the top 0;
  // the moved box C is 80 wide.
  struct Case {
    const char* name;
    double dropLeft;
    double landedLeft;
    Point guideFrom, guideTo;
  };
  const Case cases[] = {
      {"37 after B becomes 40", 537, 540, {350, 25}, {580, 25}},
      {"43 after B becomes 40", 543, 540, {350, 25}, {580, 25}},
      {"before A", 183, 180, {220, 25}, {470, 25}},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    box(f, 300, 0, 100, 50, "a");
    box(f, 440, 0, 60, 50, "b");
    auto m = box(f, 700, 200, 80, 50, "c");
    dragBy(f, *m, {c.dropLeft - 700, -200});
    EXPECT_NEAR(m->left, c.landedLeft, 1e-9) << c.name;
    EXPECT_EQ(m->top, 0) << c.name;
    const auto guides = guidesOn(*f.engine);
    // The gap guide first, then the guide of the tops' alignment.
    ASSERT_EQ(guides.size(), 2u) << c.name;
    const auto [a, b] = guideEnds(*guides[0]);
    EXPECT_EQ(a, c.guideFrom) << c.name;
    EXPECT_EQ(b, c.guideTo) << c.name;
  }
}

TEST(SmartSnap, NoGapFromTouchingBoxesOrFromBoxesOutsideTheBand) {
  struct Case {
    const char* name;
    Box a, b;
  };
  const Case cases[] = {
      {"touching", {300, 0, 100, 50}, {400, 0, 60, 50}},
      {"overlapping", {300, 0, 100, 50}, {380, 0, 60, 50}},
      {"one below the band", {300, 0, 100, 50}, {440, 400, 60, 50}},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.engine->settings.snapRadius = 0.5;
    box(f, c.a.left, c.a.top, c.a.width, c.a.height, "a");
    box(f, c.b.left, c.b.top, c.b.width, c.b.height, "b");
    auto m = box(f, 700, 5, 80, 50, "c");
    dragBy(f, *m, {-700 + c.b.right() + (c.b.left - c.a.right()) - 3, 0});
    const double dropped = c.b.right() + (c.b.left - c.a.right()) - 3;
    EXPECT_NEAR(m->left, dropped, 1e-9) << c.name;
  }
}

TEST(SmartSnap, GapsInThreeOrMoreBoxesAndAlongY) {
  // Four boxes in a staggered column, 30 apart; the moved one is dropped 26
  // below the last and lands 30 below it, with a guide from the first box's
  // middle to its own.
  EngineFixture f;
  f.engine->settings.snapRadius = 0.5;
  for (int i = 0; i < 4; ++i) box(f, 100 + 30 * i, 40 + 70 * i, 100, 40, "col");
  auto m = box(f, 400, 300, 40, 40, "m");
  // Left 175: no edge or centre within 8 of a like one along x.
  dragBy(f, *m, {175 - 400, 316 - 300});
  EXPECT_NEAR(m->left, 175, 1e-9);
  EXPECT_NEAR(m->top, 320, 1e-9);
  const auto guides = guidesOn(*f.engine);
  ASSERT_EQ(guides.size(), 1u);
  const auto [a, b] = guideEnds(*guides[0]);
  EXPECT_EQ(a, (Point{195, 60}));
  EXPECT_EQ(b, (Point{195, 340}));
}

TEST(SmartSnap, AMultiSelectionSnapsAsOneAndItsConnectorsAreNoCandidates) {
  EngineFixture f;
  f.engine->settings.snapRadius = 14;
  box(f, 400, 100, 60, 40, "k");
  auto a = box(f, 100, 300, 40, 40, "a");
  auto b = box(f, 160, 320, 40, 40, "b");
  // A connector bound to a, with an end where the selection's corner would
  // snap to it.
  auto tied = strokePath("tied", {{600, 600}, {397, 104}});
  tied->props.set(SceneProp::qsStartBind, Json::object({{"id", "a"}, {"point", "left"}}));
  f.engine->canvas.add(tied);
  f.engine->selectObjects({a, b});
  // The selection's box is 100..200 x 300..360; its bottom-right corner is
  // dragged to (396, 102), 4.5 from k's top-left and 2.2 from the end of
  // the connector bound to a.
  f.press({150, 330});
  for (int i = 1; i <= 4; ++i) f.move({150 + 196.0 * i / 4, 330 - 258.0 * i / 4});
  EXPECT_NEAR(a->left + 100, 400, 1e-9);
  EXPECT_NEAR(a->top + 60, 100, 1e-9);
  EXPECT_NEAR(b->left - a->left, 60, 1e-9);
  EXPECT_EQ(f.engine->snapping.hint()->label, "Corner");
  f.release({346, 72});
  // The frame moved with its members.
  const auto bounds = f.engine->canvas.selectionBounds();
  ASSERT_TRUE(bounds);
  EXPECT_NEAR(bounds->right(), 400, 1e-9);
}

TEST(SmartSnap, CtrlHeldMovesFreelyAndTakesTheGuidesAway) {
  EngineFixture f;
  f.engine->settings.snapRadius = 0.5;
  box(f, 200, 100, 100, 60, "k");
  auto m = box(f, 150, 260, 80, 40, "m");
  dragBy(f, *m, {53, 0});
  EXPECT_EQ(m->left, 200);
  ASSERT_EQ(guidesOn(*f.engine).size(), 1u);
  f.engine->snapBypassed = true;
  f.move({190 + 54, 280});
  EXPECT_EQ(m->left, 204);
  EXPECT_TRUE(guidesOn(*f.engine).empty());
}

// --- the tools that place points -----------------------------------------

TEST(ToolSnapping, NewCornersPolygonVerticesAndPencilEndsLandOnAnchors) {
  struct Case {
    const char* tool;
    std::vector<Point> clicks;  // drag tools: a drag from the first to the last
    Point want;                 // a corner of the new element's record box, or one of its anchors
  };
  const Case cases[] = {
      {"rect", {{103, 97}, {40, 40}}, {100, 100}},
      {"rect", {{30, 30}, {158, 143}}, {160, 140}},
      {"pencil", {{157, 138}, {60, 60}}, {160, 140}},
      {"pencil", {{60, 60}, {102, 118}}, {100, 120}},
      {"polygon", {{20, 20}, {101, 102}, {20, 90}}, {100, 100}},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    box(f, 100, 100, 60, 40, "k");
    f.engine->style.polygonMode = "freedraw";
    f.engine->setTool(c.tool);
    if (std::string_view(c.tool) == "polygon") {
      for (Point p : c.clicks) {
        f.press(p);
        f.release(p);
      }
      f.press(c.clicks.front());
      f.release(c.clicks.front());
    } else {
      f.drag(c.clicks.front(), c.clicks.back());
    }
    ASSERT_EQ(f.engine->count(), 2) << c.tool;
    const CanvasObject& made = *f.engine->canvas.objects().back();
    std::vector<Point> places;
    for (const Anchor& a : anchorsOf(made)) places.push_back(a.point);
    // A drag shape's record spans the drag from corner to corner.
    const Box b{made.left, made.top, made.width, made.height};
    for (Point corner : {Point{b.left, b.top}, Point{b.right(), b.top}, Point{b.right(), b.bottom()}, Point{b.left, b.bottom()}}) {
      places.push_back(corner);
    }
    const bool found = std::any_of(places.begin(), places.end(), [&](Point q) {
      return std::hypot(q.x - c.want.x, q.y - c.want.y) < 1e-6;
    });
    EXPECT_TRUE(found) << c.tool << " to " << c.want.x << ", " << c.want.y << ": box " << b.left << ", " << b.top << ", "
                       << b.right() << ", " << b.bottom();
    EXPECT_FALSE(f.engine->snapping.hint()) << c.tool << ": no hint after the release";
  }
}

}  // namespace
}  // namespace qs
