// Arrow geometry: routes, caps and insets, the arrow group built from a
// handful of parameters, and the reading back of an arrow's scene ends and
// route. An arrow is never edited point by point: every change builds a new
// group from its parameters (qsArrow plus the shaft's look) and swaps it in.
//
// Directions are atan2(dy, dx) in the scene's y-down plane. Directions that
// are whole quarter turns use exact cosines and sines (0 and ±1), so that an
// axis-aligned route never gains a jog of a rounding error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/group.h"
#include "canvas/object.h"
#include "common/geometry.h"
#include "common/json.h"

namespace qs {

// The route's points from start (the tail) to end (the head): "elbow-h"
// bends at the middle x (horizontal, vertical, horizontal legs), "elbow-v"
// at the middle y, every other value is straight. A point equal to the one
// before it is dropped (the first always stays).
std::vector<Point> routePoints(Point start, Point end, std::string_view route = "straight");

// The point at half the polyline's length; the first point when it has no
// length, (0, 0) for no points.
Point routeMidpoint(const std::vector<Point>& points);

Point midpoint(Point a, Point b);

// The cos and sin of a direction, exact at whole quarter turns.
Point directionVector(double radians);

// max(8, 4 x strokeWidth).
double arrowHeadSize(double strokeWidth);

// How far the shaft stops short of the tip: 0.6 x size for "closed", 0.4 x
// size for "dot", 0 for every other kind.
double arrowCapInset(std::string_view kind, double size);

// The cap's objects at the tip, for the direction of travel into the tip:
//   "none"    nothing;
//   "closed"  a size x size triangle, apex on the tip, filled, no stroke;
//   "dot"     a filled circle of radius 0.4 x size centred on the tip;
//   other     ("open" and unknown kinds) two strokes of length size from
//             the tip, back along the direction turned by +25° then -25°,
//             round caps.
// None of them is selectable or evented.
std::vector<ObjectPtr> arrowCapObjects(std::string_view kind, double tipX, double tipY, double direction, double size,
                                       const std::string& colour, double strokeWidth);

// What an arrow is built from. Absent fields take the defaults shown.
struct ArrowOptions {
  double x1 = 0, y1 = 0;  // tail
  double x2 = 0, y2 = 0;  // head
  std::string stroke;
  double strokeWidth = 3;
  std::optional<std::vector<double>> dash;
  std::optional<std::string> route;       // "straight"
  std::optional<int> sloppiness;          // 0
  std::optional<double> seed;             // 17
  std::optional<std::string> startCap;    // "none"
  std::optional<std::string> endCap;      // "closed"
  std::optional<double> opacity;          // 1
};

// A new arrow group: [shaft, head-cap objects, tail-cap objects], carrying
// qsArrow (keys x1, y1, x2, y2, startCap, endCap, route, sloppiness, seed,
// localStart, localEnd, localRoute). The shaft is a wobbled path when the
// sloppiness is not 0, a line for a straight route at level 0, and a path
// of M and L through the route otherwise; it stops short of each tip by the
// cap's inset (at most 0.45 of the end segment). The group is not on any
// canvas, and its qsKind and bindings are the caller's to set. Gives
// nullptr when an end point, the stroke width or the opacity is not finite.
std::shared_ptr<Group> buildArrow(const ArrowOptions& options);

struct ArrowEnds {
  Point p1;  // tail
  Point p2;  // head
};

// The tail and head in scene coordinates (through the group's full
// transform, enclosing groups included): from qsArrow's local points, or,
// for a qsArrow without them, from the first line child widened by the cap
// insets. Nothing for an element that is no group with qsArrow, for such a
// group without local points and without a line child, or when a point is
// not finite.
std::optional<ArrowEnds> arrowEnds(const CanvasObject& element);

// The route in scene coordinates, tail first: localRoute mapped, else the
// two ends, else nothing.
std::vector<Point> arrowRoutePoints(const CanvasObject& element);

// The first child of a group when it is a line or a path; nullptr otherwise.
CanvasObject* arrowShaftOf(const CanvasObject& element);

// The hand-drawn level and seed of qsArrow; 0 and 17 when absent or not
// usable (a level other than 0, 1 or 2, a seed that is no finite number).
struct ArrowInk {
  int sloppiness = 0;
  double seed = 17;
};
ArrowInk arrowInkOf(const CanvasObject& element);

// The shaft's stroke colour when it is a non-empty text; nothing otherwise.
std::optional<std::string> firstStrokeOf(const CanvasObject& element);

// The options that rebuild an arrow as it looks now: its ends, route, caps,
// level and seed from qsArrow and arrowEnds, the stroke of the shaft (else
// `fallbackStroke`), the shaft's width (else the element's) and dash, and
// the element's opacity. A cap name in qsArrow that is not a cap kind reads
// as that end's default ("none" at the tail, "closed" at the head); a route
// is taken as stored (an unknown one draws straight). Nothing when the
// element has no ends.
std::optional<ArrowOptions> arrowRebuildOptions(const CanvasObject& element, std::string_view fallbackStroke);

// True for "none", "open", "closed" and "dot".
bool isCapKind(std::string_view kind);

}  // namespace qs
