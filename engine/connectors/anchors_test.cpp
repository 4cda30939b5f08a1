/*
 * Checks which anchors an element offers for connectors: their ids, labels, order and scene
 * positions for each kind of element, and the ways an anchor is then found or stored. Small
 * builders make an element whose geometry is easy to read in scene coordinates, set the props that
 * steer the result, and hand it to anchorsOf, whose list is compared entry by entry. The later
 * tests cover lookup by id with its fallbacks, nearest-anchor search, which elements accept
 * connectors, and the JSON form of a binding. Every test builds its own objects, so the tests can
 * run in any order.
 */
#include "connectors/anchors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "canvas/circle.h"
#include "canvas/ellipse.h"
#include "canvas/group.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "connectors/arrow_geometry.h"

namespace qs {
namespace {

// One expected anchor. The list position counts too, because expectAnchors compares by index.
struct Want {
  const char* id;
  const char* label;
  double x, y;
};

// The size check is fatal so that got[i] is never read past its end when anchors are missing. It
// leaves only this helper, and the calling test carries on with its next case, which is why each
// message carries what.
void expectAnchors(const std::vector<Anchor>& got, const std::vector<Want>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].id, want[i].id) << what << " #" << i;
    EXPECT_EQ(got[i].label, want[i].label) << what << " #" << i;
    EXPECT_NEAR(got[i].point.x, want[i].x, 1e-9) << what << " " << want[i].id;
    EXPECT_NEAR(got[i].point.y, want[i].y, 1e-9) << what << " " << want[i].id;
  }
}

// Sets the kind on the object passed in and returns the same pointer, so calls can be nested
// around make_shared.
template <typename T>
std::shared_ptr<T> withKind(std::shared_ptr<T> o, const char* kind) {
  o->props.set(SceneProp::qsKind, Json(kind));
  return o;
}

// Placing the path on its own geometry centre means that the numbers in the path text can be used
// directly as expected anchor positions.
std::shared_ptr<Path> pathAt(const char* text, const char* kind) {
  auto p = std::make_shared<Path>();
  p->setPathText(text);
  p->setCenterPoint(p->geometryCenter());  // path coordinates are scene ones
  return withKind(p, kind);
}

// Builds the array of x/y objects that qsPoly, the pts of qsSloppy and the points of qsPencil all
// hold.
Json points(std::initializer_list<Point> pts) {
  Json::Array out;
  for (Point p : pts) out.push_back(Json::object({{"x", p.x}, {"y", p.y}}));
  return Json(std::move(out));
}

// Takes the centre, not a corner: rect(50, 25, 100, 50) covers 0..100 by 0..50.
std::shared_ptr<Rect> rect(double cx, double cy, double w, double h) {
  auto r = withKind(std::make_shared<Rect>(), "rect");
  r->width = w;
  r->height = h;
  r->setCenterPoint({cx, cy});
  return r;
}

// The order is part of the expectation: centre first, then clockwise from the top left corner,
// with each corner followed by the midpoint of the side that leaves it.
const std::vector<Want> kBox100x50{{"center", "Center", 50, 25},        {"vertex:0", "Corner", 0, 0},
                                   {"top", "Edge midpoint", 50, 0},     {"vertex:1", "Corner", 100, 0},
                                   {"right", "Edge midpoint", 100, 25}, {"vertex:2", "Corner", 100, 50},
                                   {"bottom", "Edge midpoint", 50, 50}, {"vertex:3", "Corner", 0, 50},
                                   {"left", "Edge midpoint", 0, 25}};

// Kinds without an outline of their own share the nine box anchors, whether the object is a Rect
// or a Group.
TEST(Anchors, BoxesOfEveryUnoutlinedKind) {
  expectAnchors(anchorsOf(*rect(50, 25, 100, 50)), kBox100x50, "clean rect");
  for (const char* kind : {"note", "frame", "cloud", "image", "callout"}) {
    auto r = rect(50, 25, 100, 50);
    // Replaces the "rect" kind that the builder has already set.
    r->props.set(SceneProp::qsKind, Json(kind));
    expectAnchors(anchorsOf(*r), kBox100x50, kind);
  }
  // The group has no members, so its box comes from the width and height set here.
  auto g = withKind(std::make_shared<Group>(), "group");
  g->width = 100;
  g->height = 50;
  g->setCenterPoint({50, 25});
  expectAnchors(anchorsOf(*g), kBox100x50, "group");
}

// Anchor ids belong to the element's own sides and turn with it. The top midpoint is (0, -25) from
// the centre; a 90 degree turn in the y-down plane makes that (25, 0), which gives (75, 25).
TEST(Anchors, TurnedRectKeepsItsNames) {
  auto r = rect(50, 25, 100, 50);
  r->angle = 90;
  // The centre is set again after the angle, so that the turned rect is centred on (50, 25)
  // whatever point the angle turns it about.
  r->setCenterPoint({50, 25});
  const auto top = anchorById(*r, "top");
  ASSERT_TRUE(top);
  // The side that was on top now faces right.
  EXPECT_NEAR(top->point.x, 75, 1e-9);
  EXPECT_NEAR(top->point.y, 25, 1e-9);
}

TEST(Anchors, OutlinePoints) {
  // A hand-drawn rect keeps the side names; corners are "Vertex".
  auto sloppy = pathAt("M 0 0 L 100 0 L 100 50 L 0 50 Z", "rect");
  // The record supplies the outline as a list of corner points, in the same coordinates as the
  // path text.
  sloppy->props.set(SceneProp::qsSloppy,
                    Json::object({{"level", 1}, {"kind", "poly"}, {"pts", points({{0, 0}, {100, 0}, {100, 50}, {0, 50}})}}));
  expectAnchors(anchorsOf(*sloppy),
                {{"center", "Center", 50, 25},
                 {"vertex:0", "Vertex", 0, 0},
                 {"top", "Edge midpoint", 50, 0},
                 {"vertex:1", "Vertex", 100, 0},
                 {"right", "Edge midpoint", 100, 25},
                 {"vertex:2", "Vertex", 100, 50},
                 {"bottom", "Edge midpoint", 50, 50},
                 {"vertex:3", "Vertex", 0, 50},
                 {"left", "Edge midpoint", 0, 25}},
                "hand-drawn rect");

  // A clean triangle: a polygon object with qsPoly, apex first. Its centre
  // is the element's centre, not the mean of the points.
  auto tri = withKind(std::make_shared<Polygon>(), "triangle");
  tri->setPoints({{50, 0}, {100, 80}, {0, 80}});
  tri->setCenterPoint({250, 40});  // drawn 200 to the right
  // The stored points stay where they were before the move, so the expected anchors hold only if
  // they are mapped through the object's placement: the apex (50, 0) must come out at (250, 0),
  // and edge:0 halfway between (250, 0) and (300, 80), at (275, 40).
  tri->props.set(SceneProp::qsPoly, points({{50, 0}, {100, 80}, {0, 80}}));
  expectAnchors(anchorsOf(*tri),
                {{"center", "Center", 250, 40},
                 {"vertex:0", "Vertex", 250, 0},
                 {"edge:0", "Edge midpoint", 275, 40},
                 {"vertex:1", "Vertex", 300, 80},
                 {"edge:1", "Edge midpoint", 250, 80},
                 {"vertex:2", "Vertex", 200, 80},
                 {"edge:2", "Edge midpoint", 225, 40}},
                "triangle");
  // A polygon object without qsPoly uses its own points.
  auto poly = withKind(std::make_shared<Polygon>(), "polygon");
  poly->setPoints({{0, 0}, {10, 0}, {0, 10}});
  poly->setCenterPoint(poly->geometryCenter());
  // Three vertices, three edge midpoints and the centre.
  EXPECT_EQ(anchorsOf(*poly).size(), 7u);
  // A polyline is no outline: it gets the box.
  auto polyline = withKind(std::make_shared<Polyline>(), "polygon");
  polyline->setPoints({{0, 0}, {10, 0}, {0, 10}});
  // Nine is the box count: the centre, four corners and four side midpoints.
  EXPECT_EQ(anchorsOf(*polyline).size(), 9u);
}

// Ellipses have no corner anchors. They reuse the side ids of a box, so a binding to "top" suits
// both, but the labels are compass names.
TEST(Anchors, Ellipses) {
  auto e = withKind(std::make_shared<Ellipse>(), "circle");
  e->rx = 40;
  e->ry = 20;
  e->width = 80;
  e->height = 40;
  e->setCenterPoint({0, 0});
  const std::vector<Want> want{{"center", "Center", 0, 0},
                               {"top", "North", 0, -20},
                               {"right", "East", 40, 0},
                               {"bottom", "South", 0, 20},
                               {"left", "West", -40, 0}};
  expectAnchors(anchorsOf(*e), want, "ellipse");
  // A hand-drawn ellipse: path coordinates span 0..w by 0..h.
  auto drawn = std::make_shared<Path>();
  drawn->setPathText("M 0 0 L 80 0 L 80 40 L 0 40 Z");
  // Centring the 80 by 40 path on the origin puts its corner (0, 0) at (-40, -20), so the same
  // expected list serves as for the ellipse object.
  drawn->setCenterPoint({0, 0});
  drawn->props.set(SceneProp::qsKind, Json("circle"));
  // The path text is a plain box, so the ellipse anchors have to come from the props and not from
  // the drawn shape.
  drawn->props.set(SceneProp::qsSloppy, Json::object({{"level", 2}, {"kind", "ellipse"}, {"w", 80}, {"h", 40}}));
  expectAnchors(anchorsOf(*drawn), want, "hand-drawn ellipse");
  // No kind is set here: the object type alone is enough to get ellipse anchors.
  auto circle = std::make_shared<Circle>();
  circle->radius = 5;
  circle->width = circle->height = 10;
  circle->setCenterPoint({1, 2});
  expectAnchors(anchorsOf(*circle),
                {{"center", "Center", 1, 2}, {"top", "North", 1, -3}, {"right", "East", 6, 2}, {"bottom", "South", 1, 7},
                 {"left", "West", -4, 2}},
                "circle object");
}

// A path of n points gives n vertices and n - 1 segments, listed alternately from start to end.
// The kind picks the midpoint label, "Segment" for a line and "Curve" for a spline.
TEST(Anchors, LinesSplinesAndHardCorners) {
  // A hard corner leaves a zero-length segment: vertex, segment, vertex at
  // one spot.
  expectAnchors(anchorsOf(*pathAt("M 0 0 L 50 0 L 50 0 L 50 50", "line")),
                {{"vertex:0", "Endpoint", 0, 0},
                 {"segment:0", "Segment midpoint", 25, 0},
                 {"vertex:1", "Endpoint", 50, 0},
                 {"segment:1", "Segment midpoint", 50, 0},
                 {"vertex:2", "Endpoint", 50, 0},
                 {"segment:2", "Segment midpoint", 50, 25},
                 {"vertex:3", "Endpoint", 50, 50}},
                "line with a corner");
  // Curve midpoints are taken at t = 1/2. For the cubic, y is (0 + 3 * 0 + 3 * -16.67 + 0) / 8 =
  // -16.67 * 3 / 8; for the quadratic, x is (100 + 2 * 150 + 200) / 4 = 150 and y is (0 + 2 * 50 +
  // 0) / 4 = 25.
  expectAnchors(anchorsOf(*pathAt("M 0 0 C 16.67 0 83.33 -16.67 100 0 Q 150 50 200 0", "spline")),
                {{"vertex:0", "Endpoint", 0, 0},
                 {"segment:0", "Curve midpoint", 50, -16.67 * 3 / 8},
                 {"vertex:1", "Endpoint", 100, 0},
                 {"segment:1", "Curve midpoint", 150, 25},
                 {"vertex:2", "Endpoint", 200, 0}},
                "spline");
  // A straight line object (the starters' lines).
  auto line = withKind(std::make_shared<Line>(), "line");
  // The first point lies to the right of the second, which shows that "start" follows the point
  // order and not the position on the scene.
  line->setPoints({100, 10}, {0, 30});
  line->setCenterPoint(line->geometryCenter());
  expectAnchors(anchorsOf(*line),
                {{"start", "Endpoint", 100, 10}, {"end", "Endpoint", 0, 30}, {"center", "Midpoint", 50, 20}},
                "line object");
}

TEST(Anchors, ArrowsPencilsTextsAndNone) {
  ArrowOptions o;
  o.x2 = 100;
  o.y2 = 60;
  o.stroke = "#fff";
  // The route runs (0, 0), (50, 0), (50, 60), (100, 60) and is 160 long. Half of that, 80, is the
  // first leg of 50 plus 30 down the second, so the midpoint is (50, 30).
  o.route = "elbow-h";
  auto arrow = buildArrow(o);
  arrow->props.set(SceneProp::qsKind, Json("arrow"));
  expectAnchors(anchorsOf(*arrow),
                {{"start", "Endpoint", 0, 0}, {"end", "Endpoint", 100, 60}, {"center", "Midpoint", 50, 30}}, "arrow");
  // A group of kind "arrow" without a qsArrow record has no ends to read, so it offers no anchors,
  // not even a centre.
  auto leader = withKind(std::make_shared<Group>(), "arrow");
  EXPECT_TRUE(anchorsOf(*leader).empty());

  auto pen = pathAt("M 0 0 L 10 0 L 10 10 L 0 10 Z", "pencil");
  // The recorded pen points win over the path's outline. They span 4 + 3 = 7 units, and half of
  // that, 3.5, falls on the first leg at (3.5, 0).
  pen->props.set(SceneProp::qsPencil, Json::object({{"points", points({{0, 0}, {4, 0}, {4, 3}})}}));
  expectAnchors(anchorsOf(*pen),
                {{"start", "Pen endpoint", 0, 0}, {"end", "Pen endpoint", 4, 3}, {"center", "Pen midpoint", 3.5, 0}},
                "pencil");
  // Without pen points only the centre is left.
  auto penGroup = withKind(std::make_shared<Group>(), "pencil");
  penGroup->setCenterPoint({7, 8});
  expectAnchors(anchorsOf(*penGroup), {{"center", "Pen midpoint", 7, 8}}, "pencil group");

  // Text offers three anchors at mid-height: 60 wide around x 100 gives 70, 100 and 130.
  auto text = withKind(std::make_shared<IText>(), "text");
  text->width = 60;
  text->height = 20;
  text->setCenterPoint({100, 50});
  expectAnchors(anchorsOf(*text),
                {{"left", "Text left", 70, 50}, {"center", "Text center", 100, 50}, {"right", "Text right", 130, 50}},
                "text");

  EXPECT_TRUE(anchorsOf(*withKind(rect(0, 0, 10, 10), "paint-region")).empty());
  // The kind is still "rect" here; the qsLabel prop alone removes the anchors.
  auto label = rect(0, 0, 10, 10);
  label->props.set(SceneProp::qsLabel, Json::object({{"target", "abc"}}));
  EXPECT_TRUE(anchorsOf(*label).empty());
}

TEST(Anchors, ThroughEnclosingGroups) {
  auto r = rect(50, 25, 100, 50);
  auto outer = std::make_shared<Group>();
  outer->addMembers({r});
  outer->fitToMembers();
  // Only the group moves. The rect's corner was at (0, 0), so an anchor at x 10 shows that the
  // enclosing transform is applied.
  outer->left += 10;
  const auto a = anchorById(*r, "vertex:0");
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->point.x, 10, 1e-9);
  EXPECT_NEAR(a->point.y, 0, 1e-9);
  // An id the rect does not have gives its centre, also through the group: 50 + 10 = 60.
  EXPECT_NEAR(connectionPoint(*r, "vertex:9").x, 60, 1e-9);
}

// A triangle has no anchors named after sides, so a side name resolves to the anchor furthest that
// way. Bindings made to a box thus survive a change of shape.
TEST(AnchorLookups, ByIdWithSideFallback) {
  auto tri = withKind(std::make_shared<Polygon>(), "triangle");
  tri->setPoints({{50, 0}, {100, 80}, {0, 80}});
  tri->setCenterPoint(tri->geometryCenter());
  tri->props.set(SceneProp::qsPoly, points({{50, 0}, {100, 80}, {0, 80}}));
  EXPECT_EQ(anchorById(*tri, "right")->id, "vertex:1");
  EXPECT_EQ(anchorById(*tri, "left")->id, "vertex:2");
  EXPECT_EQ(anchorById(*tri, "top")->id, "vertex:0");
  EXPECT_EQ(anchorById(*tri, "bottom")->id, "vertex:1");  // first of three at y 80
  EXPECT_EQ(anchorById(*tri, "edge:1")->id, "edge:1");
  // Only the four side names fall back; a numbered id or "start" that is not there finds nothing.
  EXPECT_FALSE(anchorById(*tri, "vertex:5"));
  EXPECT_FALSE(anchorById(*tri, "start"));
  // A missing anchor leads to the element's centre.
  const Point c = connectionPoint(*tri, "vertex:5");
  EXPECT_NEAR(c.x, 50, 1e-9);
  EXPECT_NEAR(c.y, 40, 1e-9);
  EXPECT_EQ(connectionPoint(*tri, "right"), (Point{100, 80}));
  // A spline whose segment:4 is gone attaches at its centre.
  auto spline = pathAt("M 0 0 L 10 0 L 10 10 L 20 10", "spline");
  EXPECT_FALSE(anchorById(*spline, "segment:4"));
  // An object's local origin is its centre, so mapping (0, 0) gives the expected point.
  EXPECT_EQ(connectionPoint(*spline, "segment:4"), spline->sceneMatrix().apply({0, 0}));
  // A line has no "right": its rightmost anchor serves.
  EXPECT_EQ(anchorById(*spline, "right")->id, "vertex:3");
  // Nothing to fall back on.
  EXPECT_FALSE(anchorById(*withKind(std::make_shared<Group>(), "paint-region"), "top"));
}

TEST(AnchorLookups, NearestAndPairs) {
  const std::vector<Anchor> anchors{{"a", "A", {10, 0}}, {"b", "B", {0, 10}}, {"c", "C", {30, 30}}};
  // Both a and b are exactly 10 away, which is also the radius, so this covers the tie and the
  // inclusive limit together.
  EXPECT_EQ(nearestAnchor({0, 0}, anchors, 10)->id, "b");  // equal distance: the later one
  EXPECT_EQ(nearestAnchor({10, 1}, anchors, 5)->id, "a");
  EXPECT_EQ(nearestAnchor({30, 40}, anchors, 10)->id, "c");  // exactly at the radius
  EXPECT_FALSE(nearestAnchor({30, 40.5}, anchors, 10));
  EXPECT_FALSE(nearestAnchor({0, 0}, {}, 10));

  const std::vector<Anchor> sources{{"s1", "S", {9, 1}}, {"s2", "S", {29, 31}}, {"s3", "S", {0, 12}}};
  const auto pair = nearestAnchorPair(sources, anchors, 5);
  ASSERT_TRUE(pair);
  // s1 and s2 are both sqrt(2) from a target; the later pair wins.
  EXPECT_EQ(pair->source.id, "s2");
  EXPECT_EQ(pair->target.id, "c");
  // The offset runs from source to target, (30 - 29, 30 - 31), so adding it to the source lands on
  // the target.
  EXPECT_EQ(pair->dx, 1);
  EXPECT_EQ(pair->dy, -1);
  // The closest pairs are about 1.41 apart, just outside this radius.
  EXPECT_FALSE(nearestAnchorPair(sources, anchors, 1));
}

// The kind decides, not the object type: the refused frame is a Rect like the accepted one. A
// frame does have box anchors, so having anchors does not make an element a target.
TEST(Connectable, ArrowsAndFramesAreNoTargets) {
  EXPECT_TRUE(isConnectableElement(*rect(0, 0, 1, 1)));
  EXPECT_TRUE(isConnectableElement(*pathAt("M 0 0 L 1 1", "line")));
  EXPECT_FALSE(isConnectableElement(*withKind(std::make_shared<Group>(), "arrow")));
  EXPECT_FALSE(isConnectableElement(*withKind(rect(0, 0, 1, 1), "frame")));
}

// Only the spelling is judged, with no element involved: a fixed lower-case word, or vertex, edge
// or segment with a colon and a plain decimal index. Signs, leading zeros, spaces and trailing
// characters are refused.
TEST(Bindings, AnchorIdForms) {
  for (const char* ok : {"center", "top", "right", "bottom", "left", "start", "end", "vertex:0", "edge:12", "segment:3"}) {
    EXPECT_TRUE(isAnchorId(ok)) << ok;
  }
  for (const char* bad : {"", "middle", "Top", "vertex:", "vertex:-1", "vertex:01", "edge:1a", "segment: 2", "corner:1",
                          "vertex:1.5"}) {
    EXPECT_FALSE(isAnchorId(bad)) << bad;
  }
}

TEST(Bindings, StoredRecords) {
  // The keys are given in the other order than they are written back, so the order in the input
  // must not matter.
  const auto b = readBinding(Json::object({{"point", "right"}, {"id", "abc12345"}}));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->id, "abc12345");
  EXPECT_EQ(b->point, "right");
  EXPECT_EQ(toJsonText(bindingJson(*b)), R"({"id":"abc12345","point":"right"})");
  // A record is an object with exactly the two keys id and point, both strings. An extra key is
  // refused just as a missing one is.
  const Json bad[] = {
      Json("abc"),
      Json::object({{"id", "abc"}}),
      Json::object({{"id", "abc"}, {"point", 3}}),
      Json::object({{"id", "abc"}, {"point", "top"}, {"x", 1}}),
      Json::object({{"id", "abc"}, {"anchor", "top"}}),
  };
  for (const Json& v : bad) EXPECT_FALSE(readBinding(v)) << toJsonText(v);
}

// Only the ids are compared. The anchor name plays no part, so an unknown name neither saves a
// self binding nor condemns another one.
TEST(Bindings, OnlyABindingToTheConnectorItselfIsLetGo) {
  auto record = [](const char* id, const char* point) { return Json::object({{"id", id}, {"point", point}}); };
  EXPECT_TRUE(isSelfBinding(record("arrow001", "start"), "arrow001"));
  EXPECT_TRUE(isSelfBinding(record("arrow001", "nowhere"), "arrow001"));
  EXPECT_FALSE(isSelfBinding(record("shape001", "vertex:7"), "arrow001"));
  EXPECT_FALSE(isSelfBinding(record("gone0000", "top"), "arrow001"));       // target missing: kept
  EXPECT_FALSE(isSelfBinding(record("shape001", "northwest"), "arrow001")); // unknown anchor: kept
  // Two empty ids are equal as text but do not count as a self binding.
  EXPECT_FALSE(isSelfBinding(record("", "top"), ""));
  EXPECT_FALSE(isSelfBinding(Json(5), "arrow001"));
}

}  // namespace
}  // namespace qs
