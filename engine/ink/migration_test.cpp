/*
 * Checks how the engine swaps path outlines, moves elements between the clean level 0 and the
 * sketchy levels 1 and 2, and redraws stored outlines while a scene loads. A test builds its own
 * engine fixture, puts elements on the canvas directly or as JSON records, runs the engine call
 * and reads back the element, its stored records and the seed counter. Expected outlines come from
 * calling the outline generators with the same size, level and seed, so the comparisons rely on
 * those generators being repeatable. Since a level change may replace the element, tests fetch it
 * from the canvas again before looking at the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/ellipse.h"
#include "canvas/group.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "common/numbers.h"
#include "core/drawing_engine.h"
#include "core/test_engine.h"
#include "document/scene_json.h"
#include "ink/diagram_outlines.h"
#include "ink/sketchy.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// Expected text goes through parsing and simplification so that it can be compared command by
// command with what a Path holds.
PathCommands commandsOf(std::string_view text) { return makePathSimpler(parsePath(text)); }

// Where the point (0, 0) of an element's own coordinates lies in the scene.
Point ownOrigin(const CanvasObject& o) {
  // The scene matrix is applied to coordinates measured from the geometry centre. With a centre of
  // (30, 25), the own origin is therefore passed in as (-30, -25).
  const Point c = o.geometryCenter();
  return o.sceneMatrix().apply({-c.x, -c.y});
}

// The small tolerance absorbs rounding from rotation and scaling, while a real shift of the
// element still fails.
void expectNear(Point a, Point b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

// A missing property becomes readable text, so comparing it with expected JSON fails with a
// message and no null pointer is followed.
std::string json(const Json* v) { return v ? toJsonText(*v) : "(none)"; }

// The seeds a new engine hands out, from the first.
double seedNumber(int n) {
  // A separate engine is used so that the seed counter of the engine under test is not disturbed.
  // This works because new engines start the same sequence: seedNumber(1) is the first seed and
  // seedNumber(2) the second.
  EngineFixture fresh;
  double s = 0;
  for (int i = 0; i < n; ++i) s = fresh.engine->nextSeed();
  return s;
}

void load(EngineFixture& f, const std::string& records) {
  // Starting from a text that is not empty means a callback that does not run fails the check
  // below, just as a reported error does; an empty string is the success signal.
  std::string error = "not run";
  f.engine->loadSceneJSON(R"({"version":"7.4.0","objects":[)" + records + R"(],"background":"transparent"})",
                          [&](const std::string& e) { error = e; });
  ASSERT_EQ(error, "");
}

// The returned reference belongs to the object on the canvas at this moment. After a call that may
// replace the element, call this again instead of using the earlier reference.
CanvasObject& only(EngineFixture& f) {
  EXPECT_EQ(f.engine->canvas.objects().size(), 1u);
  return *f.engine->canvas.objects().at(0);
}

// The type check records a failure but does not stop the cast, so callers have to pass an element
// that really is a Path.
const Path& asPath(const CanvasObject& o) {
  EXPECT_EQ(o.type(), ObjectType::Path);
  return static_cast<const Path&>(o);
}

// Rotation, uneven scale, a flip, a stroke width and a parent group are combined here, so a
// position correction that left one of them out would move the own origin.
TEST(SetPathInPlace, TheOwnOriginStaysWhereItWas) {
  EngineFixture f;
  auto group = std::make_shared<Group>();
  auto path = std::make_shared<Path>();
  path->originX = OriginX::Left;
  path->originY = OriginY::Top;
  path->setPathText("M 10 10 L 50 10 L 50 40 Z");
  path->left = 100;
  path->top = 50;
  path->angle = 30;
  path->scaleX = 1.5;
  path->flipY = true;
  path->strokeWidth = 4;
  f.engine->canvas.add(path);
  group->addMembers({path});
  // Measured after grouping, so whatever joining the group does to the position is not counted as
  // drift.
  const Point before = ownOrigin(*path);
  // The new outline has other bounds and so another centre. Keeping left and top unchanged would
  // move the own origin, so the element has to be shifted to make up for it.
  f.engine->setPathInPlace(*path, "M -20 5 C 0 -30, 80 -30, 90 60 Z");
  EXPECT_EQ(path->commands(), commandsOf("M -20 5 C 0 -30, 80 -30, 90 60 Z"));
  expectNear(ownOrigin(*path), before, "after a new outline");
  f.engine->swapPathData(*path, "M 0 0 L 300 0 L 300 200 Z");
  expectNear(ownOrigin(*path), before, "after a larger one");
  // The width is in the path's own units: the outline runs from x = 0 to 300, and scaleX 1.5 is
  // not included.
  EXPECT_EQ(path->width, 300);
  // Text without commands leaves the outline as it was.
  const PathCommands kept = path->commands();
  // "M 1" has a command letter but one of the two numbers a move needs, so it counts as no command
  // at all.
  for (const char* nothing : {"", "NaN Infinity", "hello", "M 1"}) {
    f.engine->setPathInPlace(*path, nothing);
    EXPECT_EQ(path->commands(), kept) << nothing;
  }
  // Ready-made commands do not pass through the text parser, so this overload has to refuse bad
  // input too. A cubic curve takes six numbers and gets three here; the line further down has both
  // its numbers, but one is NaN.
  PathCommand shortOfNumbers('C', {1, 2, 3});
  f.engine->setPathInPlace(*path, PathCommands{shortOfNumbers});
  EXPECT_EQ(path->commands(), kept);
  f.engine->setPathInPlace(*path, PathCommands{PathCommand{'L', {1, std::nan("")}}});
  EXPECT_EQ(path->commands(), kept);
  // Only paths take an outline.
  Rect rect;
  f.engine->setPathInPlace(rect, "M 0 0 L 5 5");
  EXPECT_EQ(rect.width, 0);
}

// A clean rectangle 100 x 60 scaled 2 across, corner radius 14.
std::shared_ptr<Rect> addScaledRect(EngineFixture& f) {
  auto r = std::make_shared<Rect>();
  r->originX = OriginX::Left;
  r->originY = OriginY::Top;
  r->left = 40;
  r->top = 30;
  r->width = 100;
  r->height = 60;
  r->scaleX = 2;
  r->rx = r->ry = 14;
  r->strokeWidth = 3;
  r->stroke = Paint::colour("#f0f0f4");
  r->fill = Paint::colour("#223344");
  r->props.set(SceneProp::qsFillColor, Json("#223344"));
  // Tagging must not use up a seed: the tests expect the counter to still be 1 after this helper
  // has run.
  f.engine->tag(*r, "rect");
  f.engine->canvas.add(r);
  return r;
}

TEST(ReSloppy, RectangleThroughTheLevelsAndBack) {
  EngineFixture f;
  f.addRect(0, 0, 10, 10);  // stays in front of nothing, keeps the index honest
  const auto rect = addScaledRect(f);
  const std::string id(rect->props.text(SceneProp::qsId));
  // The centre is the fixed point when the element is replaced, since folding the scale into the
  // size changes the other measures.
  const Point centre = rect->centerPoint();

  f.engine->reSloppy(rect.get(), 0);  // a clean shape stays as it is
  EXPECT_EQ(f.engine->canvas.objects()[1], rect);
  EXPECT_EQ(f.engine->seedCounter, 1);

  f.engine->reSloppy(rect.get(), 1);
  // The counter holds the last seed handed out, so it can be compared directly with the first seed
  // of a separate engine.
  const double seed = seedNumber(1);
  EXPECT_EQ(f.engine->seedCounter, seed);  // exactly one seed
  // The new Path takes the list position of the Rect, which keeps the drawing order. Holding a
  // shared pointer keeps this Path alive after level 0 has replaced it.
  const ObjectPtr sketchy = f.engine->canvas.objects()[1];
  ASSERT_EQ(sketchy->type(), ObjectType::Path);
  EXPECT_EQ(sketchy->props.text(SceneProp::qsId), id);
  EXPECT_EQ(sketchy->props.text(SceneProp::qsKind), "rect");
  EXPECT_EQ(sketchy->props.text(SceneProp::qsFillColor), "#223344");
  // The scale is folded into the corners: 100 wide times 2 gives x = 200, while the height stays
  // 60. The comparison is on text, so the order of the keys counts as well.
  EXPECT_EQ(json(sketchy->props.get(SceneProp::qsSloppy)),
            R"({"kind":"poly","pts":[{"x":0,"y":0},{"x":200,"y":0},{"x":200,"y":60},{"x":0,"y":60}],"seed":)" +
                numberText(seed) + R"(,"level":1})");
  // The corner radius is stored as it was, 14 and not 28, although the width was doubled.
  EXPECT_EQ(json(sketchy->props.get(SceneProp::qsOrigin)), R"({"type":"rect","w":200,"h":60,"r":14})");
  EXPECT_EQ(json(sketchy->props.get(SceneProp::qsInkVersion)), "4");
  // The doubled width is already in the points, so a scale other than 1 would apply it twice.
  EXPECT_EQ(sketchy->scaleX, 1);
  EXPECT_EQ(sketchy->strokeLineJoin, LineJoin::Round);
  const std::vector<Point> corners{{0, 0}, {200, 0}, {200, 60}, {0, 60}};
  const PathCommands level1 = commandsOf(roughPolygonPath(corners, 1, seed));
  EXPECT_EQ(asPath(*sketchy).commands(), level1);
  expectNear(sketchy->centerPoint(), centre, "centre kept");
  const Point origin = ownOrigin(*sketchy);

  // Between the sketchy levels: the same element and seed, a new outline.
  f.engine->reSloppy(sketchy.get(), 2);
  EXPECT_EQ(f.engine->canvas.objects()[1], sketchy);
  EXPECT_EQ(asPath(*sketchy).commands(), commandsOf(roughPolygonPath(corners, 2, seed)));
  EXPECT_EQ(sketchy->props.get(SceneProp::qsSloppy)->find("level")->asNumber(), 2);
  f.engine->reSloppy(sketchy.get(), 1);
  // The seed is read from the element's record and not drawn anew, which is why going back to
  // level 1 gives exactly the first outline.
  EXPECT_EQ(asPath(*sketchy).commands(), level1);
  // Two outline swaps in a row must not add up to a drift.
  expectNear(ownOrigin(*sketchy), origin, "back at level 1");
  EXPECT_EQ(f.engine->seedCounter, seed);

  // Level 0: the clean rectangle again, the scale folded into its size.
  f.engine->reSloppy(sketchy.get(), 0);
  const ObjectPtr clean = f.engine->canvas.objects()[1];
  ASSERT_EQ(clean->type(), ObjectType::Rect);
  const auto& r = static_cast<const Rect&>(*clean);
  // The size comes from the remembered origin, 200 by 60, so the rectangle does not go back to 100
  // wide with a scale of 2.
  EXPECT_EQ(r.width, 200);
  EXPECT_EQ(r.height, 60);
  EXPECT_EQ(r.rx, 14);
  EXPECT_EQ(r.ry, 14);
  EXPECT_EQ(r.scaleX, 1);
  EXPECT_EQ(r.props.text(SceneProp::qsId), id);
  EXPECT_EQ(r.props.text(SceneProp::qsKind), "rect");
  for (SceneProp p : {SceneProp::qsSloppy, SceneProp::qsOrigin, SceneProp::qsInkVersion}) EXPECT_FALSE(r.props.has(p));
  expectNear(r.centerPoint(), centre, "clean centre");
}

// Here the scale was put on an element that was already sketchy, so it is not part of the recorded
// size. The clean rectangle keeps w 120 together with scaleX 1.5, where folding would have given
// 180 and 1.
TEST(ReSloppy, AScaledSketchyRectangleBecomesACleanScaledOne) {
  EngineFixture f;
  load(f, R"({"type":"Path","qsId":"r1","qsKind":"rect","qsInkVersion":4,)"
          R"("qsSloppy":{"level":1,"kind":"poly","pts":[{"x":0,"y":0},{"x":120,"y":0},{"x":120,"y":80},{"x":0,"y":80}],"seed":42},)"
          R"("qsOrigin":{"type":"rect","w":120,"h":80,"r":14},"originX":"left","originY":"top","left":10,"top":20,)"
          R"("scaleX":1.5,"strokeWidth":3,"stroke":"#f0f0f4","fill":"transparent","path":"M 0 0 L 120 0 L 120 80 L 0 80 Z"})");
  CanvasObject& path = only(f);
  const Point centre = path.centerPoint();
  f.engine->reSloppy(&path, 0);
  const CanvasObject& clean = only(f);
  ASSERT_EQ(clean.type(), ObjectType::Rect);
  EXPECT_EQ(clean.width, 120);
  EXPECT_EQ(clean.height, 80);
  EXPECT_EQ(static_cast<const Rect&>(clean).rx, 14);
  EXPECT_EQ(clean.scaleX, 1.5);
  EXPECT_EQ(clean.props.text(SceneProp::qsId), "r1");
  expectNear(clean.centerPoint(), centre, "centre");
}

TEST(ReSloppy, EllipseAndBack) {
  EngineFixture f;
  auto e = f.addEllipse(0, 0, 60, 40);
  // The height of 40 doubled is folded into the record as h 80 next to w 60. Level 0 halves those
  // into the radii 30 and 40.
  e->scaleY = 2;
  const Point centre = e->centerPoint();
  f.engine->reSloppy(e.get(), 2);
  const double seed = seedNumber(1);
  CanvasObject& sketchy = only(f);
  EXPECT_EQ(json(sketchy.props.get(SceneProp::qsSloppy)),
            R"({"kind":"ellipse","w":60,"h":80,"seed":)" + numberText(seed) + R"(,"level":2})");
  EXPECT_EQ(json(sketchy.props.get(SceneProp::qsOrigin)), R"({"type":"ellipse","w":60,"h":80})");
  EXPECT_EQ(asPath(sketchy).commands(), commandsOf(roughEllipsePath(60, 80, 2, seed)));
  // The element's kind is carried over separately from the record's kind, so "circle" stays
  // although the record says "ellipse".
  EXPECT_EQ(sketchy.props.text(SceneProp::qsKind), "circle");
  expectNear(sketchy.centerPoint(), centre, "sketchy centre");
  f.engine->reSloppy(&sketchy, 0);
  const CanvasObject& clean = only(f);
  ASSERT_EQ(clean.type(), ObjectType::Ellipse);
  EXPECT_EQ(static_cast<const Ellipse&>(clean).rx, 30);
  EXPECT_EQ(static_cast<const Ellipse&>(clean).ry, 40);
  EXPECT_EQ(clean.width, 60);
  EXPECT_EQ(clean.height, 80);
  expectNear(clean.centerPoint(), centre, "clean centre");
}

TEST(ReSloppy, PolygonsKeepTheirScaleAndComeBackAsRoundablePaths) {
  EngineFixture f;
  auto poly = std::make_shared<Polygon>();
  poly->setPoints({{0, 0}, {30, 5}, {10, 40}});
  poly->scaleX = 2;
  poly->originX = OriginX::Left;
  poly->originY = OriginY::Top;
  f.engine->tag(*poly, "polygon");
  f.engine->canvas.add(poly);
  f.engine->reSloppy(poly.get(), 1);
  CanvasObject& sketchy = only(f);
  // Unlike rectangles and ellipses, a polygon keeps its scale on the element, and its points stay
  // in their own units: the record below has x = 30, not 60.
  EXPECT_EQ(sketchy.scaleX, 2);
  EXPECT_EQ(json(sketchy.props.get(SceneProp::qsOrigin)),
            R"({"type":"poly","pts":[{"x":0,"y":0},{"x":30,"y":5},{"x":10,"y":40}],"rounded":false})");
  f.engine->reSloppy(&sketchy, 0);
  CanvasObject& clean = only(f);
  // The clean form is a Path and not a Polygon again. Its corners move to qsPoly, which is what
  // the next sketchy outline is built from.
  ASSERT_EQ(clean.type(), ObjectType::Path);
  EXPECT_EQ(clean.scaleX, 2);
  EXPECT_EQ(json(clean.props.get(SceneProp::qsRoundedPoly)), "true");
  EXPECT_EQ(json(clean.props.get(SceneProp::qsPoly)), R"([{"x":0,"y":0},{"x":30,"y":5},{"x":10,"y":40}])");
  EXPECT_EQ(asPath(clean).commands(), commandsOf("M 0 0 L 30 5 L 10 40 Z"));
  EXPECT_FALSE(clean.props.has(SceneProp::qsSloppy));
  // Made sketchy again from its corner points, with a fresh seed.
  f.engine->reSloppy(&clean, 2);
  CanvasObject& again = only(f);
  EXPECT_EQ(again.scaleX, 2);
  // Going to level 0 dropped the sketchy record and its seed with it, so a second one is drawn.
  // The new origin says "rounded":true because it was made from the roundable path.
  EXPECT_EQ(again.props.get(SceneProp::qsSloppy)->find("seed")->asNumber(), seedNumber(2));
  EXPECT_EQ(json(again.props.get(SceneProp::qsOrigin)),
            R"({"type":"poly","pts":[{"x":0,"y":0},{"x":30,"y":5},{"x":10,"y":40}],"rounded":true})");
}

// The Rect is replaced by a new Path, so its appearance has to be copied across; a dashed, half
// transparent frame would show a property that was left behind.
TEST(ReSloppy, AFrameKeepsItsKindDashStrokeAndFill) {
  EngineFixture f;
  auto frame = f.addRect(0, 0, 300, 200, "transparent", 1, "frame");
  frame->stroke = Paint::colour("rgba(139,92,246,0.55)");
  frame->strokeDashArray = std::vector<double>{6, 4};
  frame->strokeUniform = true;
  f.engine->reSloppy(frame.get(), 1);
  const CanvasObject& sketchy = only(f);
  ASSERT_EQ(sketchy.type(), ObjectType::Path);
  EXPECT_EQ(sketchy.props.text(SceneProp::qsKind), "frame");
  // Comparing as an optional also fails when the dash array is missing altogether.
  EXPECT_EQ(sketchy.strokeDashArray, (std::optional<std::vector<double>>{{6, 4}}));
  EXPECT_EQ(sketchy.stroke.text, "rgba(139,92,246,0.55)");
  EXPECT_EQ(sketchy.fill.text, "transparent");
  EXPECT_TRUE(sketchy.strokeUniform);
}

TEST(ReSloppy, ElementsWithoutASketchyFormStayAtEveryLevel) {
  EngineFixture f;
  load(f, R"({"type":"Group","qsId":"g","objects":[{"type":"Rect","width":5,"height":5}]},)"
          R"({"type":"Image","qsId":"i","qsKind":"image"},)"
          R"({"type":"Path","qsId":"p","qsKind":"pencil","qsPencil":{"points":[{"x":0,"y":0},{"x":9,"y":9}]},"path":"M 0 0 L 9 9"},)"
          R"({"type":"Path","qsId":"pr","qsKind":"paint-region","qsPaintRegion":{"sources":["p"],"seed":3},"path":"M 0 0 L 9 0 L 9 9 Z"})");
  // Comparing the whole serialized scene catches a change in any stored property, not just in the
  // outlines.
  const std::string before = f.engine->serialize();
  ASSERT_EQ(f.engine->canvas.objects().size(), 4u);
  for (int level : {0, 1, 2}) {
    // The pointer is fetched by index for each call, so an element that was replaced by mistake
    // would not be used after its removal.
    for (size_t i = 0; i < 4; ++i) f.engine->reSloppy(f.engine->canvas.objects()[i].get(), level);
  }
  EXPECT_EQ(f.engine->serialize(), before);
  EXPECT_EQ(f.engine->seedCounter, 1);
}

TEST(ReSloppy, LevelsOutsideTheRangeChangeNothing) {
  EngineFixture f;
  const auto rect = addScaledRect(f);
  // -1 and 3 lie just outside the valid levels 0 to 2. A null element is accepted as well and does
  // nothing.
  for (int level : {-1, 3, 100}) f.engine->reSloppy(rect.get(), level);
  f.engine->reSloppy(nullptr, 1);
  EXPECT_EQ(&only(f), rect.get());
  EXPECT_EQ(f.engine->seedCounter, 1);
}

TEST(ReSloppy, LinesGetTheirRecordAndAreDrawnFromTheirBase) {
  EngineFixture f;
  load(f, R"({"type":"Path","qsId":"l","qsKind":"line","originX":"left","originY":"top","left":5,"top":5,"path":"M 0 0 L 50 0"})");
  CanvasObject& line = only(f);
  f.engine->reSloppy(&line, 2);
  const double seed = seedNumber(1);
  EXPECT_EQ(&only(f), &line);
  // The first level change stores the straight path as the base. Later levels start from that base
  // and not from the roughened outline, so roughness does not pile up.
  EXPECT_EQ(json(line.props.get(SceneProp::qsLine)), R"({"base":[["M",0,0],["L",50,0]],"level":2,"seed":)" + numberText(seed) + "}");
  f.engine->reSloppy(&line, 0);
  // A line keeps its record and seed at level 0, where a rectangle loses them, so a later sketchy
  // level can reuse the seed.
  EXPECT_EQ(json(line.props.get(SceneProp::qsLine)), R"({"base":[["M",0,0],["L",50,0]],"level":0,"seed":)" + numberText(seed) + "}");
  EXPECT_EQ(asPath(line).commands(), commandsOf("M 0 0 L 50 0"));
  EXPECT_EQ(f.engine->seedCounter, seed);  // the seed is drawn once
}

TEST(ReSloppy, ALegacyCloudIsRebuiltAndLeftForTheNextLoadToMark) {
  EngineFixture f;
  // The stored path is what the record gives at level 1 with seed 17, so redrawing it on load
  // yields the same outline.
  load(f, R"({"type":"Path","qsId":"c","qsKind":"cloud","qsCloud":{"w":120,"h":80,"level":1,"seed":17},)"
          R"("originX":"left","originY":"top","left":30,"top":40,"scaleX":1.5,"path":")" +
              cloudPath(120, 80, 1, 17.0) + R"("})");
  CanvasObject& cloud = only(f);
  EXPECT_EQ(json(cloud.props.get(SceneProp::qsInkVersion)), "4");  // the load marked it
  const Point centre = cloud.centerPoint();
  f.engine->reSloppy(&cloud, 2);
  CanvasObject& rough = only(f);
  // A cloud is replaced by a new element even between two sketchy levels, unlike a sketchy
  // rectangle, which is changed in place.
  EXPECT_NE(&rough, &cloud);
  EXPECT_EQ(asPath(rough).commands(), commandsOf(cloudPath(120, 80, 2, 17.0)));
  EXPECT_EQ(json(rough.props.get(SceneProp::qsCloud)), R"({"w":120,"h":80,"level":2,"seed":17})");
  EXPECT_FALSE(rough.props.has(SceneProp::qsInkVersion));
  EXPECT_EQ(rough.props.text(SceneProp::qsId), "c");
  EXPECT_EQ(rough.props.text(SceneProp::qsKind), "cloud");
  // The record holds the unscaled 120 by 80, so the scale has to be carried over to keep the drawn
  // size.
  EXPECT_EQ(rough.scaleX, 1.5);
  expectNear(rough.centerPoint(), centre, "centre");
}

TEST(ReSloppy, ADiagramShapeIsRebuiltFromItsRecordAtTheNewLevel) {
  EngineFixture f;
  // A diagram record decides before a legacy cloud record.
  load(f, R"({"type":"Path","qsId":"d","qsKind":"blockarrow","qsInkVersion":4,)"
          R"("qsDiagram":{"kind":"blockarrow","w":200,"h":100,"seed":611429056,"level":0,"options":{"variant":"block","head":0.24,"shaft":0.48,"cloud":"cloud"}},)"
          R"("qsCloud":{"w":10,"h":10,"level":1,"seed":3},"originX":"left","originY":"top","left":10,"top":20,"path":"M 0 26 L 152 26 L 152 0 L 200 50 L 152 100 L 152 74 L 0 74 Z"})");
  CanvasObject& clean = only(f);
  const Point centre = clean.centerPoint();
  f.engine->reSloppy(&clean, 2);
  CanvasObject& rough = only(f);
  EXPECT_EQ(rough.props.text(SceneProp::qsId), "d");
  EXPECT_EQ(rough.props.get(SceneProp::qsDiagram)->find("level")->asNumber(), 2);
  EXPECT_EQ(rough.props.get(SceneProp::qsDiagram)->find("seed")->asNumber(), 611429056);
  // The outline function is called without options here, so its defaults have to give the same
  // shape as the options in the record.
  EXPECT_EQ(asPath(rough).commands(), commandsOf(roughPolygonPath(diagramOutline(200, 100), 2, 611429056.0)));
  expectNear(rough.centerPoint(), centre, "centre");
  EXPECT_EQ(f.engine->seedCounter, 1);
}

// A text has no outline to rebuild: the level is written to its roughness property, while the
// element and its font stay.
TEST(ReSloppy, TextsAreLetteredAtTheLevelInPlace) {
  EngineFixture f;
  auto text = std::make_shared<IText>();
  text->props.set(SceneProp::qsTextFont, Json("scribble"));
  f.engine->canvas.add(text);
  f.engine->reSloppy(text.get(), 2);
  EXPECT_EQ(&only(f), text.get());
  EXPECT_EQ(json(text->props.get(SceneProp::qsTextRoughness)), "2");
  EXPECT_EQ(text->props.text(SceneProp::qsTextFont), "scribble");
}

// --- loading ---

std::string sloppyRecord(const std::string& sloppy, const std::string& extra = "") {
  // The extra text is spliced in front of another key, so it has to be empty or end with a comma.
  // The stored path is a plain rectangle, which makes a redraw on load easy to tell from an
  // outline that was kept.
  return R"({"type":"Path","qsId":"s","qsKind":"rect",)" + extra + R"("qsSloppy":)" + sloppy +
         R"(,"originX":"left","originY":"top","left":10,"top":20,"path":"M 0 0 L 100 0 L 100 60 L 0 60 Z"})";
}

const char* const kRectPts = R"([{"x":0,"y":0},{"x":100,"y":0},{"x":100,"y":60},{"x":0,"y":60}])";

TEST(NormalizeInk, OlderSketchyOutlinesAreRegeneratedOnceAndKeptAfterwards) {
  EngineFixture f;
  const std::string sloppy = std::string(R"({"level":2,"kind":"poly","pts":)") + kRectPts + R"(,"seed":5})";
  // The stored outline as it stands, kept where it is.
  load(f, sloppyRecord(sloppy, R"("qsInkVersion":4,)"));
  const Point storedOrigin = ownOrigin(only(f));
  EXPECT_EQ(asPath(only(f)).commands(), commandsOf("M 0 0 L 100 0 L 100 60 L 0 60 Z"));

  // The same record marked 3 instead of 4 is redrawn from its seed, which shows that the version
  // mark alone decides between keeping and redrawing.
  load(f, sloppyRecord(sloppy, R"("qsInkVersion":3,)"));
  const std::vector<Point> pts{{0, 0}, {100, 0}, {100, 60}, {0, 60}};
  EXPECT_EQ(asPath(only(f)).commands(), commandsOf(roughPolygonPath(pts, 2, 5.0)));
  EXPECT_EQ(json(only(f).props.get(SceneProp::qsInkVersion)), "4");
  expectNear(ownOrigin(only(f)), storedOrigin, "regenerated in place");

  // What was regenerated is stored and read back unchanged.
  const std::string saved = f.engine->serialize();
  // Cuts out what lies between the first and the last square bracket, since load adds the
  // surrounding scene itself. For "[ab]" the brackets are at 0 and 3, so two characters are taken
  // from position 1.
  load(f, saved.substr(saved.find('[') + 1, saved.rfind(']') - saved.find('[') - 1));
  EXPECT_EQ(f.engine->serialize(), saved);
}

TEST(NormalizeInk, EachRecordKindDrawsItsOutline) {
  struct Case {
    const char* name;
    std::string record;
    std::string outline;
  };
  DiagramOptions chevron;
  chevron.variant = "chevron";
  // None of these records has a version mark, so they count as old and are redrawn. The stored
  // paths are unlike the expected outlines, which therefore have to come from the records. Seed 0
  // is a valid seed, missing options mean the plain cloud, and a sketchy record at level 0 draws
  // nothing, leaving the cloud record to decide. That last cloud has no seed, hence the empty
  // optional.
  const Case cases[] = {
      {"ellipse", sloppyRecord(R"({"level":1,"kind":"ellipse","w":80,"h":50,"seed":8})"), roughEllipsePath(80, 50, 1, 8.0)},
      {"block arrow",
       R"({"type":"Path","qsDiagram":{"kind":"blockarrow","w":200,"h":100,"seed":9,"level":1,"options":{"variant":"chevron","head":0.24,"shaft":0.48,"cloud":"cloud"}},"path":"M 0 0 L 1 1"})",
       roughPolygonPath(diagramOutline(200, 100, chevron), 1, 9.0)},
      {"thought cloud",
       R"({"type":"Path","qsDiagram":{"kind":"cloud","w":120,"h":80,"seed":3,"level":2,"options":{"variant":"block","head":0.24,"shaft":0.48,"cloud":"thought"}},"path":"M 0 0 L 1 1"})",
       cloudPath(120, 80, 2, 3.0, "thought")},
      {"cloud without options", R"({"type":"Path","qsDiagram":{"kind":"cloud","w":90,"h":60,"seed":0,"level":1},"path":"M 0 0 L 1 1"})",
       cloudPath(90, 60, 1, 0.0, "cloud")},
      {"starter cloud", R"({"type":"Path","qsCloud":{"w":120,"h":80,"level":1,"seed":17},"path":"M 0 0 L 1 1"})",
       cloudPath(120, 80, 1, 17.0)},
      {"clean sketchy record, sketchy cloud record",
       R"({"type":"Path","qsSloppy":{"level":0,"kind":"poly","pts":[]},"qsCloud":{"w":50,"h":40,"level":2},"path":"M 0 0 L 1 1"})",
       cloudPath(50, 40, 2, std::nullopt)},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    load(f, c.record);
    EXPECT_EQ(asPath(only(f)).commands(), commandsOf(c.outline)) << c.name;
    EXPECT_EQ(json(only(f).props.get(SceneProp::qsInkVersion)), "4") << c.name;
  }
}

TEST(NormalizeInk, CleanRecordsLinesAndGroupMembers) {
  EngineFixture f;
  // At level 0 neither the empty point list nor the diagram record is drawn. The line differs: its
  // path is set from the base even at level 0, from (1, 1) to (30, 40) at its end, yet it gets no
  // version mark.
  load(f, R"({"type":"Path","qsId":"clean","qsSloppy":{"level":0,"kind":"poly","pts":[]},"qsDiagram":{"kind":"blockarrow","w":9,"h":9,"level":0},"path":"M 0 0 L 1 1"},)"
          R"({"type":"Path","qsId":"line","qsLine":{"base":[["M",0,0],["L",30,40]],"level":0,"seed":4},"path":"M 0 0 L 1 1"},)"
          R"({"type":"Group","qsId":"g","objects":[)" +
              sloppyRecord(std::string(R"({"level":1,"kind":"poly","pts":)") + kRectPts + R"(,"seed":12345})") + "]}");
  const auto& objects = f.engine->canvas.objects();
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(asPath(*objects[0]).commands(), commandsOf("M 0 0 L 1 1"));
  EXPECT_FALSE(objects[0]->props.has(SceneProp::qsInkVersion));
  EXPECT_EQ(asPath(*objects[1]).commands(), commandsOf("M 0 0 L 30 40"));
  EXPECT_FALSE(objects[1]->props.has(SceneProp::qsInkVersion));
  // Elements inside a group are redrawn and marked like those at the top of the scene.
  const CanvasObject& member = *static_cast<const Group&>(*objects[2]).objects().at(0);
  EXPECT_EQ(asPath(member).commands(), commandsOf(roughPolygonPath({{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 1, 12345.0)));
  EXPECT_EQ(json(member.props.get(SceneProp::qsInkVersion)), "4");
}

// Records that cannot give an outline leave their element as it was, on
// load and at a level change, and nothing that is not a number reaches a
// stored path. A record whose only fault is its level is drawn at the
// level asked for by a level change.
TEST(NormalizeInk, UnusableRecordsLeaveTheElementAsItWas) {
  const std::string pts = kRectPts;
  struct Case {
    std::string sloppy;
    bool levelOnly;
  };
  // Bad seeds and points leave nothing to draw from, while a bad level can be replaced by the one
  // asked for. The points at -1.7e308 and 1.7e308 are finite, but the distance between them,
  // 3.4e308, is beyond the largest double of about 1.8e308.
  const Case cases[] = {
      {R"({"level":1,"kind":"poly","pts":)" + pts + R"(,"seed":"abc"})", false},
      {R"({"level":1,"kind":"poly","pts":)" + pts + R"(,"seed":[1]})", false},
      {R"({"level":7,"kind":"poly","pts":)" + pts + R"(,"seed":1})", true},
      {R"({"level":"1","kind":"poly","pts":)" + pts + R"(,"seed":1})", true},
      {R"({"level":1.5,"kind":"poly","pts":)" + pts + R"(,"seed":1})", true},
      {R"({"level":1,"kind":"poly","seed":1})", false},
      {R"({"level":1,"kind":"poly","pts":[],"seed":1})", false},
      {R"({"level":1,"kind":"poly","pts":[{"x":3,"y":4}],"seed":1})", false},
      {R"({"level":1,"kind":"poly","pts":[{"x":3,"y":4},{"x":"a","y":0},{"x":5,"y":5}],"seed":1})", false},
      {R"({"level":2,"kind":"poly","pts":[{"x":-1.7e308,"y":0},{"x":1.7e308,"y":0},{"x":0,"y":1e308}],"seed":1})", false},
      {R"({"level":1,"kind":"ellipse","h":50,"seed":1})", false},
      {R"(17)", false},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    load(f, sloppyRecord(c.sloppy));
    CanvasObject& e = only(f);
    const std::string before = elementRecordText(e);
    EXPECT_EQ(asPath(e).commands(), commandsOf("M 0 0 L 100 0 L 100 60 L 0 60 Z")) << c.sloppy;
    EXPECT_FALSE(e.props.has(SceneProp::qsInkVersion)) << c.sloppy;
    // Running both levels ends at 2, which is the level the repaired records are compared with.
    for (int level : {1, 2}) f.engine->reSloppy(&e, level);
    if (c.levelOnly) {
      EXPECT_EQ(only(f).props.get(SceneProp::qsSloppy)->find("level")->asNumber(), 2) << c.sloppy;
      EXPECT_EQ(asPath(only(f)).commands(), commandsOf(roughPolygonPath({{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 2, 1.0)));
    } else {
      EXPECT_EQ(elementRecordText(only(f)), before) << c.sloppy;
    }
    const std::string text = f.engine->serialize();
    // The search for null starts at the path key, so a null in an earlier property does not count.
    // A number that is not finite may be written as null or by name, so both forms are looked for.
    const std::string path = text.substr(text.find("\"path\":"));
    EXPECT_EQ(path.find("null"), std::string::npos) << c.sloppy;
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find("Infinity"), std::string::npos);
  }
}

// Sizes near the end of the double range: drawn when the outline stays
// finite, else left as it was; never a number that is not one.
TEST(NormalizeInk, HugeSizesNeverWriteNonFiniteNumbers) {
  // Sizes such as 1.7e308 fit a double, but adding to them or doubling them can overflow. The
  // second ellipse has a negative height as well.
  for (const std::string& record :
       {sloppyRecord(R"({"level":2,"kind":"ellipse","w":1.7e308,"h":1.7e308,"seed":1})"),
        sloppyRecord(R"({"level":1,"kind":"ellipse","w":1e300,"h":-1e300,"seed":1})"),
        sloppyRecord(R"({"level":1,"kind":"poly","pts":[{"x":1e300,"y":0},{"x":-1e300,"y":0},{"x":0,"y":1e300}],"seed":1})"),
        std::string(R"({"type":"Path","qsCloud":{"w":1e308,"h":1e308,"level":2,"seed":1},"path":"M 0 0 L 1 1"})")}) {
    EngineFixture f;
    load(f, record);
    // Level 0 sits in the middle so that the way to the clean form and back is covered too.
    for (int level : {2, 0, 1}) {
      f.engine->reSloppy(&only(f), level);
      const std::string text = f.engine->serialize();
      EXPECT_EQ(text.find("NaN"), std::string::npos) << record;
      EXPECT_EQ(text.find("Infinity"), std::string::npos) << record;
      // After level 0 the element may be a shape without a path, so the key is looked up before
      // searching behind it.
      if (const size_t at = text.find("\"path\":"); at != std::string::npos) {
        EXPECT_EQ(text.find("null", at), std::string::npos) << record;
      }
      EXPECT_TRUE(std::isfinite(only(f).left) && std::isfinite(only(f).width)) << record;
    }
  }
}

TEST(NormalizeInk, ABadDiagramOrCloudRecordIsLeftAlone) {
  // A value of the wrong type is not treated as a missing one: a cloud without a seed is drawn,
  // but one whose seed is the text "x" is refused.
  for (const char* record :
       {R"({"type":"Path","qsDiagram":{"kind":"cloud","w":"wide","h":60,"seed":1,"level":1},"path":"M 0 0 L 1 1"})",
        R"({"type":"Path","qsDiagram":{"kind":"blockarrow","w":100,"h":60,"seed":true,"level":1},"path":"M 0 0 L 1 1"})",
        R"({"type":"Path","qsCloud":{"w":50,"h":40,"level":2,"seed":"x"},"path":"M 0 0 L 1 1"})",
        R"({"type":"Path","qsCloud":{"w":50,"h":40,"level":-1,"seed":1},"path":"M 0 0 L 1 1"})"}) {
    EngineFixture f;
    load(f, record);
    EXPECT_EQ(asPath(only(f)).commands(), commandsOf("M 0 0 L 1 1")) << record;
    // Without the mark the element still counts as not brought up to date, so the mark stands for
    // an outline that was really drawn from its record.
    EXPECT_FALSE(only(f).props.has(SceneProp::qsInkVersion)) << record;
  }
}

}  // namespace
}  // namespace qs
