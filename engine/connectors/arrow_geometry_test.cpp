/*
 * Checks arrow geometry from the bottom up: route points and cap shapes first, then the groups
 * that buildArrow assembles from them, and last the readers that recover ends, look and options
 * from such a group. Most tests fill an ArrowOptions through straight(), build it and compare the
 * children in scene coordinates. A built group holds its shaft first, then the head's cap objects,
 * then the tail's, and the tests index children by that order. The qsArrow record on the group
 * links the two halves: building writes it, and the readers fall back to defaults when it is
 * absent or malformed.
 */
#include "connectors/arrow_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "canvas/circle.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/triangle.h"
#include "common/json.h"

namespace qs {
namespace {

// Used for coordinates that pass through matrices or trigonometry. Where a value must carry no
// rounding at all, the tests compare with EXPECT_EQ instead.
constexpr double kEps = 1e-9;

// The point is copied once, so an argument that builds or transforms something is evaluated a
// single time. The do/while wrapper makes the macro one statement that still needs its semicolon.
#define EXPECT_POINT_NEAR(got, wx, wy)      \
  do {                                      \
    const Point g_ = (got);                 \
    EXPECT_NEAR(g_.x, (wx), kEps) << "x";   \
    EXPECT_NEAR(g_.y, (wy), kEps) << "y";   \
  } while (0)

// Route, caps, sloppiness, seed and opacity keep the ArrowOptions defaults, which later tests rely
// on: a closed head, no tail cap, seed 17. Width 3 gives a cap size of 12 and a closed inset of
// 7.2, hence the 92.8 that recurs below for an arrow ending at 100.
ArrowOptions straight(Point a, Point b, double width = 3) {
  ArrowOptions o;
  o.x1 = a.x;
  o.y1 = a.y;
  o.x2 = b.x;
  o.y2 = b.y;
  o.stroke = "#e8e6f0";
  o.strokeWidth = width;
  return o;
}

// The reference points into the group, so the group must outlive it. Calling this on a temporary
// arrow works only within the same full expression.
const std::vector<ObjectPtr>& children(const std::shared_ptr<Group>& g) { return g->objects(); }

// The scene points of a line child.
std::pair<Point, Point> lineEnds(const CanvasObject& o) {
  // The cast is unchecked, so callers have to know that the object is a Line.
  const auto& line = static_cast<const Line&>(o);
  const Matrix m = line.sceneMatrix();
  return {m.apply(line.relativeStart()), m.apply(line.relativeEnd())};
}

// The scene points of a path child's command end points.
std::vector<Point> pathEnds(const CanvasObject& o) {
  const auto& path = static_cast<const Path&>(o);
  const Matrix m = path.sceneMatrix();
  // Path commands keep their own coordinates, while the matrix expects points relative to the
  // object's centre. Without subtracting the geometry centre every point would come out shifted by
  // it.
  const Point c = path.geometryCenter();
  std::vector<Point> out;
  for (const PathCommand& cmd : path.commands()) {
    // A command with fewer than two numbers has no end point to report. For the others the last
    // two numbers are the end, so a cubic with six numbers yields its indices 4 and 5 and its
    // control points are left out.
    if (cmd.argc < 2) continue;
    out.push_back(m.apply({cmd[cmd.argc - 2] - c.x, cmd[cmd.argc - 1] - c.y}));
  }
  return out;
}

// An object's own plane has its origin at its centre, so mapping (0, 0) gives the centre even for
// an object nested in groups.
Point sceneCentre(const CanvasObject& o) { return o.sceneMatrix().apply({0, 0}); }

TEST(ArrowRoutes, PointListsOfEachRoute) {
  struct Case {
    Point a, b;
    const char* route;
    std::vector<Point> want;
  };
  // An elbow turns halfway along its first axis: elbow-h from (0, 0) to (100, 60) turns at x = 50,
  // elbow-v at y = 30. Adjacent equal points collapse, but collinear ones stay. So elbow-h to
  // (100, 0) keeps (50, 0) once, elbow-h to (0, 80) shrinks to its two ends, and equal ends leave
  // a single point.
  const Case cases[] = {
      {{0, 0}, {100, 60}, "straight", {{0, 0}, {100, 60}}},
      {{0, 0}, {100, 60}, "elbow-h", {{0, 0}, {50, 0}, {50, 60}, {100, 60}}},
      {{0, 0}, {100, 60}, "elbow-v", {{0, 0}, {0, 30}, {100, 30}, {100, 60}}},
      {{0, 0}, {100, 60}, "zigzag", {{0, 0}, {100, 60}}},  // no such route: straight
      {{0, 0}, {100, 0}, "elbow-h", {{0, 0}, {50, 0}, {100, 0}}},
      {{0, 0}, {0, 80}, "elbow-h", {{0, 0}, {0, 80}}},
      {{0, 0}, {0, 80}, "elbow-v", {{0, 0}, {0, 40}, {0, 80}}},
      {{0, 0}, {100, 0}, "elbow-v", {{0, 0}, {100, 0}}},
      {{5, 5}, {5, 5}, "elbow-h", {{5, 5}}},
      {{5, 5}, {5, 5}, "straight", {{5, 5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(routePoints(c.a, c.b, c.route), c.want) << c.route;
  EXPECT_EQ(routePoints({1, 2}, {3, 4}), (std::vector<Point>{{1, 2}, {3, 4}}));
}

// The midpoint lies at half the travelled length, not halfway between the ends: the first route is
// 20 long, so 10 along it is the corner. Zero-length segments add nothing, a route of no length
// gives its own point, and an empty one gives the origin.
TEST(ArrowRoutes, Midpoints) {
  EXPECT_EQ(routeMidpoint({{0, 0}, {10, 0}, {10, 10}}), (Point{10, 0}));
  EXPECT_EQ(routeMidpoint({{3, 4}, {3, 4}}), (Point{3, 4}));
  EXPECT_EQ(routeMidpoint({}), (Point{0, 0}));
  EXPECT_EQ(routeMidpoint({{0, 0}, {0, 0}, {0, 8}}), (Point{0, 4}));
  EXPECT_EQ(midpoint({0, 0}, {3, -5}), (Point{1.5, -2.5}));
}

// Sizes are four times the stroke width with a floor of 8, so width 1 gives 8 rather than 4. A
// closed cap insets the shaft by 0.6 of the size and a dot by 0.4; other names, unknown ones
// included, inset by nothing.
TEST(ArrowCaps, SizesAndInsets) {
  EXPECT_EQ(arrowHeadSize(3), 12);
  EXPECT_EQ(arrowHeadSize(1), 8);
  EXPECT_EQ(arrowHeadSize(5), 20);
  EXPECT_DOUBLE_EQ(arrowCapInset("closed", 12), 7.2);
  EXPECT_DOUBLE_EQ(arrowCapInset("closed", 8), 4.8);
  EXPECT_DOUBLE_EQ(arrowCapInset("closed", 20), 12);
  EXPECT_DOUBLE_EQ(arrowCapInset("dot", 8), 3.2);
  EXPECT_EQ(arrowCapInset("open", 12), 0);
  EXPECT_EQ(arrowCapInset("none", 12), 0);
  EXPECT_EQ(arrowCapInset("arrowish", 12), 0);
}

TEST(ArrowCaps, ObjectsOfEachKind) {
  EXPECT_TRUE(arrowCapObjects("none", 0, 0, 0, 12, "#fff", 3).empty());

  // The arguments are the tip, the direction in radians, the size, the colour and the stroke
  // width. A triangle points up when unturned, so direction 0 (along +x) needs 90 degrees, and its
  // centre sits half a size behind the tip: 100 - 6 = 94.
  const auto closed = arrowCapObjects("closed", 100, 0, 0, 12, "#abc", 3);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0]->type(), ObjectType::Triangle);
  EXPECT_EQ(closed[0]->width, 12);
  EXPECT_EQ(closed[0]->height, 12);
  EXPECT_EQ(closed[0]->angle, 90);
  EXPECT_EQ(closed[0]->fill.text, "#abc");
  EXPECT_TRUE(closed[0]->stroke.isNull());
  EXPECT_POINT_NEAR(closed[0]->centerPoint(), 94, 0);
  EXPECT_FALSE(closed[0]->selectable);
  EXPECT_FALSE(closed[0]->evented);
  // The apex (top centre of the box) lies on the tip.
  EXPECT_POINT_NEAR(closed[0]->ownMatrix().apply({0, -6}), 100, 0);

  // With y growing downwards, a direction of a quarter turn points down the canvas. The centre is
  // 20 / 2 = 10 above the tip, and its x must be exactly 0, which a plain cosine of M_PI / 2 would
  // miss by a tiny amount.
  const auto down = arrowCapObjects("closed", 0, 50, M_PI / 2, 20, "#abc", 5);
  EXPECT_EQ(down[0]->angle, 180);
  EXPECT_EQ(down[0]->centerPoint(), (Point{0, 40}));  // exact: no rounding jog

  // A dot is centred on the tip itself, so the direction 1.0 has no effect. Its radius equals the
  // dot inset, 0.4 * 8 = 3.2, which makes the shaft end at the rim.
  const auto dot = arrowCapObjects("dot", 7, 8, 1.0, 8, "#abc", 1);
  ASSERT_EQ(dot.size(), 1u);
  ASSERT_EQ(dot[0]->type(), ObjectType::Circle);
  EXPECT_DOUBLE_EQ(static_cast<const Circle&>(*dot[0]).radius, 3.2);
  EXPECT_TRUE(dot[0]->stroke.isNull());
  EXPECT_EQ(dot[0]->centerPoint(), (Point{7, 8}));

  // An unknown cap name draws the same two strokes as "open".
  for (const char* kind : {"open", "arrowish"}) {
    const auto open = arrowCapObjects(kind, 100, 0, 0, 12, "#abc", 3);
    ASSERT_EQ(open.size(), 2u) << kind;
    // Each stroke leaves the tip 25 degrees off the backward direction and is one cap size long.
    // For size 12 that is about 10.88 back and 5.07 to the side, with the negative y side first.
    const double c = std::cos(25 * M_PI / 180) * 12, s = std::sin(25 * M_PI / 180) * 12;
    const Point want[2] = {{100 - c, -s}, {100 - c, s}};
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(open[i]->type(), ObjectType::Line);
      const auto [a, b] = lineEnds(*open[i]);
      EXPECT_POINT_NEAR(a, 100, 0);
      EXPECT_POINT_NEAR(b, want[i].x, want[i].y);
      EXPECT_EQ(open[i]->stroke.text, "#abc");
      EXPECT_EQ(open[i]->strokeWidth, 3);
      EXPECT_EQ(open[i]->strokeLineCap, LineCap::Round);
    }
  }
}

TEST(ArrowBuild, DefaultArrowStopsShortOfItsHead) {
  const auto g = buildArrow(straight({0, 0}, {100, 0}));
  ASSERT_TRUE(g);
  ASSERT_EQ(children(g).size(), 2u);
  ASSERT_EQ(children(g)[0]->type(), ObjectType::Line);
  const auto [a, b] = lineEnds(*children(g)[0]);
  EXPECT_POINT_NEAR(a, 0, 0);
  // The shaft gives up the closed inset, 100 - 7.2. The triangle reaches back to 88, so the shaft
  // still runs 4.8 into it and no gap shows.
  EXPECT_POINT_NEAR(b, 92.8, 0);
  const CanvasObject& shaft = *children(g)[0];
  EXPECT_EQ(shaft.stroke.text, "#e8e6f0");
  EXPECT_EQ(shaft.strokeWidth, 3);
  EXPECT_FALSE(shaft.fill.paints());
  EXPECT_EQ(shaft.strokeLineCap, LineCap::Round);
  EXPECT_EQ(shaft.strokeLineJoin, LineJoin::Round);
  EXPECT_FALSE(shaft.strokeDashArray.has_value());
  ASSERT_EQ(children(g)[1]->type(), ObjectType::Triangle);
  EXPECT_EQ(children(g)[1]->width, 12);
  EXPECT_POINT_NEAR(sceneCentre(*children(g)[1]), 94, 0);
  // The group carries the shaft's look and fits its children.
  EXPECT_EQ(g->stroke.text, "#e8e6f0");
  EXPECT_EQ(g->strokeWidth, 3);
  EXPECT_EQ(g->opacity, 1);
  EXPECT_EQ(g->angle, 0);
  EXPECT_EQ(g->scaleX, 1);
  // buildArrow leaves qsKind unset; ArrowTool hands the kind "arrow" to finalize separately.
  EXPECT_FALSE(g->props.has(SceneProp::qsKind));
}

// The limit of 4.5 is 0.45 of the 10 long segment, so insets at both ends of one segment could
// take at most 0.9 of it and the shaft never turns back on itself.
TEST(ArrowBuild, InsetIsLimitedByTheEndSegment) {
  const auto g = buildArrow(straight({0, 0}, {10, 0}));
  const auto [a, b] = lineEnds(*children(g)[0]);
  EXPECT_POINT_NEAR(b, 5.5, 0);  // min(7.2, 4.5)
  (void)a;
}

TEST(ArrowBuild, EachCapAtEachLevel) {
  struct CapCase {
    const char* cap;
    std::vector<ObjectType> kinds;
    double inset;  // at stroke width 5: size 20
  };
  // At size 20 the insets are 0.6 * 20 = 12 for a closed cap and 0.4 * 20 = 8 for a dot.
  const CapCase caps[] = {
      {"none", {}, 0},
      {"open", {ObjectType::Line, ObjectType::Line}, 0},
      {"closed", {ObjectType::Triangle}, 12},
      {"dot", {ObjectType::Circle}, 8},
      {"arrowish", {ObjectType::Line, ObjectType::Line}, 0},
  };
  for (int level : {0, 1, 2}) {
    for (const CapCase& head : caps) {
      for (const CapCase& tail : caps) {
        ArrowOptions o = straight({10, 20}, {210, 20}, 5);
        o.sloppiness = level;
        o.seed = 12345;
        o.endCap = head.cap;
        o.startCap = tail.cap;
        const auto g = buildArrow(o);
        ASSERT_TRUE(g);
        const std::string what = std::string(head.cap) + "/" + tail.cap + " level " + std::to_string(level);
        // A straight route at level 0 is a plain Line, while wobbling needs curves and so a Path.
        // The expected list then appends head kinds before tail kinds, because the order of
        // children is part of what is checked.
        std::vector<ObjectType> want{level == 0 ? ObjectType::Line : ObjectType::Path};
        want.insert(want.end(), head.kinds.begin(), head.kinds.end());
        want.insert(want.end(), tail.kinds.begin(), tail.kinds.end());
        std::vector<ObjectType> got;
        for (const auto& c : children(g)) {
          got.push_back(c->type());
          EXPECT_FALSE(c->selectable) << what;
          EXPECT_FALSE(c->evented) << what;
        }
        EXPECT_EQ(got, want) << what;
        // The shaft's ends sit the insets inside the tips.
        std::vector<Point> ends;
        if (level == 0) {
          const auto [a, b] = lineEnds(*children(g)[0]);
          ends = {a, b};
        } else {
          ends = pathEnds(*children(g)[0]);
          // A wobbled straight shaft is one move and one cubic, so it has two end points.
          ASSERT_EQ(ends.size(), 2u) << what;
          EXPECT_EQ(static_cast<const Path&>(*children(g)[0]).commands()[1].op, 'C') << what;
        }
        // The same ends are expected at each level: wobble bends the shaft between its ends but
        // leaves the ends in place, or the caps would come away from it.
        EXPECT_POINT_NEAR(ends.front(), 10 + tail.inset, 20);
        EXPECT_POINT_NEAR(ends.back(), 210 - head.inset, 20);
        // A closed or dot head sits at the true tip.
        if (head.kinds.size() == 1) {
          const Point c = sceneCentre(*children(g)[1]);
          EXPECT_NEAR(c.x, std::string(head.cap) == "dot" ? 210 : 200, kEps) << what;
        }
        const Json* rec = g->props.get(SceneProp::qsArrow);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->find("sloppiness")->asNumber(), level);
        EXPECT_EQ(rec->find("endCap")->asString(), head.cap);
        EXPECT_EQ(rec->find("startCap")->asString(), tail.cap);
      }
    }
  }
}

TEST(ArrowBuild, RecordKeysAndLocalPoints) {
  ArrowOptions o = straight({0, 0}, {100, 60});
  o.route = "elbow-h";
  const auto g = buildArrow(o);
  const Json* rec = g->props.get(SceneProp::qsArrow);
  ASSERT_TRUE(rec && rec->isObject());
  std::vector<std::string> keys;
  for (const auto& [k, v] : rec->asObject()) keys.push_back(k);
  // Comparing the lists in order pins the sequence of the keys as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"x1", "y1", "x2", "y2", "startCap", "endCap", "route", "sloppiness", "seed",
                                            "localStart", "localEnd", "localRoute"}));
  EXPECT_EQ(rec->find("startCap")->asString(), "none");
  EXPECT_EQ(rec->find("endCap")->asString(), "closed");
  EXPECT_EQ(rec->find("route")->asString(), "elbow-h");
  EXPECT_EQ(rec->find("sloppiness")->asNumber(), 0);
  EXPECT_EQ(rec->find("seed")->asNumber(), 17);
  EXPECT_EQ(rec->find("localRoute")->asArray().size(), 4u);
  // Local points are in the group's own plane: its centre is (0, 0).
  const Point c = g->centerPoint();
  // The start is at scene x 0 and the group is neither turned nor scaled, so its local x is simply
  // minus the centre's x.
  EXPECT_NEAR(rec->find("localStart")->find("x")->asNumber(), -c.x, kEps);
  // Sloppiness 0 with an elbow is a path through every inset point.
  ASSERT_EQ(children(g)[0]->type(), ObjectType::Path);
  // The inset shortens just the last leg, from 100 to 92.8; both corners stay where the route put
  // them.
  const auto pts = pathEnds(*children(g)[0]);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_POINT_NEAR(pts[0], 0, 0);
  EXPECT_POINT_NEAR(pts[1], 50, 0);
  EXPECT_POINT_NEAR(pts[2], 50, 60);
  EXPECT_POINT_NEAR(pts[3], 92.8, 60);
  // An unknown route is stored as given and drawn straight, as a path.
  o.route = "zigzag";
  const auto z = buildArrow(o);
  EXPECT_EQ(z->props.get(SceneProp::qsArrow)->find("route")->asString(), "zigzag");
  // The route name decides the kind of shaft, not the number of points: "zigzag" has the same two
  // points as "straight" and is still a Path.
  EXPECT_EQ(children(z)[0]->type(), ObjectType::Path);
  EXPECT_EQ(pathEnds(*children(z)[0]).size(), 2u);
  EXPECT_EQ(arrowRoutePoints(*z).size(), 2u);
}

TEST(ArrowBuild, QuarterTurnsAreExact) {
  // A vertical elbow-v arrow: every inset point keeps its x exactly.
  ArrowOptions o = straight({0, 0}, {0, 100});
  o.startCap = "dot";
  // At width 3 the dot insets the start by 0.4 * 12 = 4.8 and the closed head pulls the end back
  // to 100 - 7.2 = 92.8.
  const auto g = buildArrow(o);
  const auto [a, b] = lineEnds(*children(g)[0]);
  EXPECT_NEAR(a.y, 4.8, kEps);
  EXPECT_NEAR(b.y, 92.8, kEps);
  // std::cos(M_PI / 2) is about 6e-17, so these equalities hold only because quarter turns yield
  // whole numbers.
  EXPECT_EQ(directionVector(M_PI / 2), (Point{0, 1}));
  EXPECT_EQ(directionVector(-M_PI / 2), (Point{0, -1}));
  EXPECT_EQ(directionVector(M_PI), (Point{-1, 0}));
  EXPECT_EQ(directionVector(M_PI / 2 + M_PI), (Point{0, -1}));
  EXPECT_EQ(directionVector(0), (Point{1, 0}));
  // A tolerance of 0 demands the unaltered library cosine for angles that are not quarter turns.
  EXPECT_NEAR(directionVector(1).x, std::cos(1.0), 0);

  o.route = "elbow-h";
  o.x2 = 80;
  o.y2 = 100;
  o.sloppiness = 0;
  const auto e = buildArrow(o);
  const Path& path = static_cast<const Path&>(*children(e)[0]);
  const Point off = path.geometryCenter();
  // Local path coordinates: the first leg is level, the middle one upright.
  const auto& cmds = path.commands();
  ASSERT_EQ(cmds.size(), 4u);
  // Each command here is a single x, y pair, so index 0 is x and index 1 is y. The comparison is
  // exact because the slightest rounding in an inset point would tilt a leg.
  EXPECT_EQ(cmds[0][1], cmds[1][1]);
  EXPECT_EQ(cmds[1][0], cmds[2][0]);
  EXPECT_EQ(cmds[2][1], cmds[3][1]);
  (void)off;
}

// Equal ends give no direction to follow, so the head falls back to +x and the tail to -x, and
// neither inset moves the shaft. The cap centres lie half a size, 6, on either side of x = 30.
TEST(ArrowBuild, EqualEndsMakeAOnePointRoute) {
  ArrowOptions o = straight({30, 40}, {30, 40});
  o.startCap = "closed";
  const auto g = buildArrow(o);
  ASSERT_TRUE(g);
  ASSERT_EQ(children(g).size(), 3u);
  ASSERT_EQ(children(g)[0]->type(), ObjectType::Line);
  const auto [a, b] = lineEnds(*children(g)[0]);
  EXPECT_POINT_NEAR(a, 30, 40);
  EXPECT_POINT_NEAR(b, 30, 40);
  EXPECT_EQ(children(g)[1]->angle, 90);   // head along +x
  EXPECT_EQ(children(g)[2]->angle, 270);  // tail along -x
  EXPECT_POINT_NEAR(sceneCentre(*children(g)[1]), 24, 40);
  EXPECT_POINT_NEAR(sceneCentre(*children(g)[2]), 36, 40);

  // An elbow shaft stays a Path even with one point, which leaves a lone move command. Wobble has
  // no segment to bend there, so level 2 gives the same single command.
  o.route = "elbow-v";
  const auto p = buildArrow(o);
  ASSERT_EQ(children(p)[0]->type(), ObjectType::Path);
  const auto& cmds = static_cast<const Path&>(*children(p)[0]).commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].op, 'M');
  o.sloppiness = 2;
  EXPECT_EQ(static_cast<const Path&>(*children(buildArrow(o))[0]).commands().size(), 1u);
}

TEST(ArrowBuild, LookAndWobble) {
  ArrowOptions o = straight({0, 0}, {200, 0});
  o.dash = std::vector<double>{6, 4};
  o.opacity = 0.5;
  o.sloppiness = 1;
  o.seed = 0;
  const auto g = buildArrow(o);
  // The dash belongs to the shaft and is copied to the group, but caps stay solid, since a dashed
  // head would break up. Opacity is set on the group.
  EXPECT_EQ(children(g)[0]->strokeDashArray, (std::vector<double>{6, 4}));
  EXPECT_EQ(g->strokeDashArray, (std::vector<double>{6, 4}));
  EXPECT_FALSE(children(g)[1]->strokeDashArray.has_value());
  EXPECT_EQ(g->opacity, 0.5);
  // The record keeps the 0 that was given, although the wobble below treats it as 17.
  EXPECT_EQ(g->props.get(SceneProp::qsArrow)->find("seed")->asNumber(), 0);
  // Seed 0 wobbles as 17 does.
  o.seed = 17;
  const auto h = buildArrow(o);
  EXPECT_EQ(static_cast<const Path&>(*children(g)[0]).commands(), static_cast<const Path&>(*children(h)[0]).commands());
  o.seed = 18;
  EXPECT_NE(static_cast<const Path&>(*children(buildArrow(o))[0]).commands(),
            static_cast<const Path&>(*children(h)[0]).commands());
}

// A null group is the sign of refusal, so callers have to test the result before using it.
TEST(ArrowBuild, NonFiniteInputBuildsNothing) {
  EXPECT_FALSE(buildArrow(straight({NAN, 0}, {1, 1})));
  EXPECT_FALSE(buildArrow(straight({0, 0}, {INFINITY, 1})));
  EXPECT_FALSE(buildArrow(straight({0, 0}, {1, 1}, NAN)));
  ArrowOptions o = straight({0, 0}, {1, 1});
  o.opacity = NAN;
  EXPECT_FALSE(buildArrow(o));
  // Both ends are finite, but their distance of 3.4e308 is beyond the largest double, about
  // 1.8e308, and overflows to infinity.
  EXPECT_FALSE(buildArrow(straight({-1.7e308, 0}, {1.7e308, 0})));
}

TEST(ArrowEnds, FollowTheGroupsTransform) {
  ArrowOptions o = straight({10, 20}, {110, 70});
  o.route = "elbow-v";
  const auto g = buildArrow(o);
  auto ends = arrowEnds(*g);
  ASSERT_TRUE(ends);
  EXPECT_POINT_NEAR(ends->p1, 10, 20);
  EXPECT_POINT_NEAR(ends->p2, 110, 70);
  const auto route = arrowRoutePoints(*g);
  ASSERT_EQ(route.size(), 4u);
  // The elbow-v turn is at the middle height, (20 + 70) / 2 = 45.
  EXPECT_POINT_NEAR(route[1], 10, 45);
  EXPECT_POINT_NEAR(route[2], 110, 45);

  // Turned by 90° about its centre and scaled twice.
  const Point c = g->centerPoint();
  g->angle = 90;
  g->scaleX = g->scaleY = 2;
  // Angle and scale are changed first and the centre is put back afterwards, so the turn and the
  // growth happen about the old centre.
  g->setCenterPoint(c);
  ends = arrowEnds(*g);
  // With y downwards, a 90 degree turn sends an offset (dx, dy) to (-dy, dx), and the scale
  // doubles it: a point 10 right of the centre ends 20 below it.
  auto turned = [&](Point p) { return Point{c.x - 2 * (p.y - c.y), c.y + 2 * (p.x - c.x)}; };
  EXPECT_POINT_NEAR(ends->p1, turned({10, 20}).x, turned({10, 20}).y);
  EXPECT_POINT_NEAR(ends->p2, turned({110, 70}).x, turned({110, 70}).y);

  // Inside a group that moves.
  const auto h = buildArrow(o);
  auto outer = std::make_shared<Group>();
  outer->addMembers({h});
  outer->fitToMembers();
  // Only the outer group moves, so the inner arrow's ends must come through the whole chain of
  // parents: (10 + 15, 20 - 5) = (25, 15), and the corner at y 45 goes to 40.
  outer->left += 15;
  outer->top -= 5;
  ends = arrowEnds(*h);
  EXPECT_POINT_NEAR(ends->p1, 25, 15);
  EXPECT_POINT_NEAR(ends->p2, 125, 65);
  EXPECT_POINT_NEAR(arrowRoutePoints(*h)[1], 25, 40);
}

TEST(ArrowEnds, OlderArrowsWithoutLocalPoints) {
  // A stored arrow of an older kind: a line child and caps only.
  auto g = std::make_shared<Group>();
  auto line = std::make_shared<Line>();
  line->setPoints({0, 0}, {92.8, 0});
  line->strokeWidth = 3;
  // Centring the line on its own geometry makes its scene points equal the points just set.
  line->setCenterPoint(line->geometryCenter());
  g->addMembers({line});
  g->fitToMembers();
  // With no local points stored, the tips are worked out by adding each cap's inset back to the
  // line's ends. Width 3 means size 12, so the dot gives 0 - 4.8 and the closed head 92.8 + 7.2 =
  // 100.
  g->props.set(SceneProp::qsArrow, Json::object({{"startCap", "dot"}, {"endCap", "closed"}}));
  auto ends = arrowEnds(*g);
  ASSERT_TRUE(ends);
  EXPECT_POINT_NEAR(ends->p1, -4.8, 0);
  EXPECT_POINT_NEAR(ends->p2, 100, 0);
  EXPECT_EQ(arrowRoutePoints(*g).size(), 2u);
  // Without a line child there are no ends, and no route.
  auto empty = std::make_shared<Group>();
  empty->props.set(SceneProp::qsArrow, Json::object({}));
  EXPECT_FALSE(arrowEnds(*empty));
  EXPECT_TRUE(arrowRoutePoints(*empty).empty());
  // Not a group, or no qsArrow: nothing.
  EXPECT_FALSE(arrowEnds(*line));
  EXPECT_FALSE(arrowEnds(Group()));
}

TEST(ArrowLook, ShaftInkAndStroke) {
  ArrowOptions o = straight({0, 0}, {50, 0});
  o.sloppiness = 2;
  o.seed = 99;
  const auto g = buildArrow(o);
  // The comparison is of addresses: the shaft returned is the child itself, not a copy.
  EXPECT_EQ(arrowShaftOf(*g), children(g)[0].get());
  EXPECT_EQ(arrowInkOf(*g).sloppiness, 2);
  EXPECT_EQ(arrowInkOf(*g).seed, 99);
  EXPECT_EQ(firstStrokeOf(*g), "#e8e6f0");
  Group none;
  EXPECT_EQ(arrowShaftOf(none), nullptr);
  EXPECT_EQ(arrowInkOf(none).sloppiness, 0);
  EXPECT_EQ(arrowInkOf(none).seed, 17);
  EXPECT_FALSE(firstStrokeOf(none));
  // A level outside the known range reads as 0, and a seed that is no number reads as 17, the same
  // values as for a group with no record.
  g->props.set(SceneProp::qsArrow, Json::object({{"sloppiness", 7}, {"seed", "x"}}));
  EXPECT_EQ(arrowInkOf(*g).sloppiness, 0);
  EXPECT_EQ(arrowInkOf(*g).seed, 17);
}

TEST(ArrowRebuild, OptionsGiveTheSameArrowBack) {
  ArrowOptions o = straight({5, 6}, {105, 86}, 4);
  o.route = "elbow-h";
  o.startCap = "open";
  o.endCap = "dot";
  o.sloppiness = 1;
  o.seed = 321;
  o.dash = std::vector<double>{1, 2};
  o.opacity = 0.75;
  const auto g = buildArrow(o);
  // The fallback colour "#000" must not appear in the result, as this shaft has a stroke of its
  // own.
  const auto again = arrowRebuildOptions(*g, "#000");
  ASSERT_TRUE(again);
  EXPECT_NEAR(again->x1, 5, kEps);
  EXPECT_NEAR(again->y2, 86, kEps);
  EXPECT_EQ(again->stroke, "#e8e6f0");
  EXPECT_EQ(again->strokeWidth, 4);
  EXPECT_EQ(again->dash, o.dash);
  EXPECT_EQ(again->route, "elbow-h");
  EXPECT_EQ(again->startCap, "open");
  EXPECT_EQ(again->endCap, "dot");
  EXPECT_EQ(again->sloppiness, 1);
  EXPECT_EQ(again->seed, 321);
  EXPECT_EQ(again->opacity, 0.75);
  const auto rebuilt = buildArrow(*again);
  // Both arrows have four children: the shaft, one dot and the two strokes of the open tail.
  EXPECT_EQ(children(rebuilt).size(), children(g).size());
  // Cap names that are no cap kind read as each end's default; a route
  // name is kept as stored.
  Json rec = *g->props.get(SceneProp::qsArrow);
  rec.find("startCap")->operator=(Json("spike"));
  rec.find("endCap")->operator=(Json(3));
  rec.find("route")->operator=(Json("zigzag"));
  g->props.set(SceneProp::qsArrow, rec);
  const auto bad = arrowRebuildOptions(*g, "#000");
  EXPECT_EQ(bad->startCap, "none");
  EXPECT_EQ(bad->endCap, "closed");
  EXPECT_EQ(bad->route, "zigzag");
  // A shaft without a stroke colour takes the fallback.
  children(g)[0]->stroke = Paint::null();
  EXPECT_EQ(arrowRebuildOptions(*g, "#123")->stroke, "#123");
  EXPECT_FALSE(arrowRebuildOptions(Group(), "#123"));
}

}  // namespace
}  // namespace qs
