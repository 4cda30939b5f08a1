/*
 * Builds an arrow as a group of one shaft and its cap objects, and reads such a group back into
 * the parameters that build it. buildArrow lays out the route, shortens the shaft for the caps,
 * assembles the group and stores the parameters in qsArrow, together with the ends and route in
 * the group's own coordinates. arrowEnds and arrowRoutePoints map those local points through the
 * current scene matrix, so they follow an arrow that has been moved or grouped.
 * arrowRebuildOptions gathers ends, look and record into options for another buildArrow call. The
 * link between both halves is the record and the rule that the shaft is the first child.
 */
#include "connectors/arrow_geometry.h"

#include <algorithm>
#include <cmath>

#include "canvas/circle.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/triangle.h"
#include "common/geometry_helpers.h"
#include "ink/path_text.h"
#include "ink/path_wobble.h"

namespace qs {

namespace {

constexpr double kQuarter = M_PI / 2;
// Angle between each stroke of an open cap and the shaft, so the two strokes open by 50 degrees.
constexpr double kSpread = 25 * M_PI / 180;

bool finitePoint(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The whole number of quarter turns a direction is, when it is one.
std::optional<int> quarterTurns(double radians) {
  // NaN would pass both comparisons below, since they are false for it, and converting it to int
  // is undefined.
  if (!std::isfinite(radians)) return std::nullopt;
  const double k = std::round(radians / kQuarter);
  // The tolerance absorbs the rounding of sums such as h + M_PI. The limit of 64 quarter turns
  // keeps k far inside the range of int.
  if (std::fabs(k) > 64 || std::fabs(radians - k * kQuarter) > 1e-12) return std::nullopt;
  return static_cast<int>(k);
}

// For geometry given in scene coordinates: the object ends up where its numbers say.
void placeOnOwnCentre(CanvasObject& o) { o.setCenterPoint(o.geometryCenter()); }


// Accepts a null pointer, so the result of find can be passed straight in. A point is usable only
// when both coordinates are finite numbers.
std::optional<Point> readPoint(const Json* v) {
  if (!v || !v->isObject()) return std::nullopt;
  const Json* x = v->find("x");
  const Json* y = v->find("y");
  if (!x || !y || !x->isNumber() || !y->isNumber()) return std::nullopt;
  const Point p{x->asNumber(), y->asNumber()};
  if (!finitePoint(p)) return std::nullopt;
  return p;
}

Json pointJson(Point p) { return Json::object({{"x", p.x}, {"y", p.y}}); }

// The pointer leads into the element's own props and holds only as long as they are not changed. A
// non-null result also proves that the element is a Group, which the cast in arrowEnds relies on.
const Json* arrowRecord(const CanvasObject& element) {
  if (element.type() != ObjectType::Group) return nullptr;
  const Json* record = element.props.get(SceneProp::qsArrow);
  return record && record->isObject() ? record : nullptr;
}

// The view refers to the string inside the record, so it must not outlive it. A missing or
// non-string value gives an empty view, which has no cap inset and is no cap kind.
std::string_view recordText(const Json& record, std::string_view key) {
  const Json* v = record.find(key);
  return v && v->isString() ? std::string_view(v->asString()) : std::string_view();
}

}  // namespace

bool isCapKind(std::string_view kind) { return kind == "none" || kind == "open" || kind == "closed" || kind == "dot"; }

Point directionVector(double radians) {
  if (const auto k = quarterTurns(radians)) {
    // In y-down order: right, down, left, up.
    static constexpr Point kTurns[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // The remainder of a negative number is not positive in C++, so 4 is added before the second
    // one: -1 becomes 3, which is up.
    return kTurns[((*k % 4) + 4) % 4];
  }
  return {std::cos(radians), std::sin(radians)};
}

std::vector<Point> routePoints(Point start, Point end, std::string_view route) {
  std::vector<Point> raw;
  if (route == "elbow-h") {
    // From (0, 0) to (100, 60) this gives (0, 0), (50, 0), (50, 60), (100, 60).
    const double mx = (start.x + end.x) / 2;
    raw = {start, {mx, start.y}, {mx, end.y}, end};
  } else if (route == "elbow-v") {
    const double my = (start.y + end.y) / 2;
    raw = {start, {start.x, my}, {end.x, my}, end};
  } else {
    raw = {start, end};
  }
  std::vector<Point> out;
  out.reserve(raw.size());
  for (const Point& p : raw) {
    // When both ends share a y, the two bends of "elbow-h" coincide and one goes. buildArrow takes
    // its cap directions from the first and last segment, and a zero-length one would have no
    // direction. Equal ends leave a single point.
    if (!out.empty() && p.x == out.back().x && p.y == out.back().y) continue;
    out.push_back(p);
  }
  return out;
}

Point routeMidpoint(const std::vector<Point>& points) {
  if (points.empty()) return {0, 0};
  double total = 0;
  for (size_t i = 1; i < points.size(); ++i) total += distanceBetween(points[i - 1], points[i]);
  // What is left of half the length is used up leg by leg. For legs of 50, 60 and 50 it starts at
  // 80, is 30 after the first leg, and ends at t = 30 / 60 in the second.
  double half = total / 2;
  for (size_t i = 1; i < points.size(); ++i) {
    const Point a = points[i - 1], b = points[i];
    const double length = distanceBetween(a, b);
    // With a total length of 0, half is 0 too, and the division below would be 0 / 0.
    if (length == 0) continue;
    if (length >= half) {
      const double t = half / length;
      return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    half -= length;
  }
  // Reached when there is a single point or when all the points coincide.
  return points.front();
}

Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The minimum of 8 holds up to a stroke width of 2; the default width of 3 gives 12.
double arrowHeadSize(double strokeWidth) { return std::max(8.0, 4 * strokeWidth); }

double arrowCapInset(std::string_view kind, double size) {
  // The triangle is size long, so the shaft's end lies inside it and leaves no gap at the base.
  if (kind == "closed") return 0.6 * size;
  // Equal to the dot's radius, so the shaft ends at its rim.
  if (kind == "dot") return 0.4 * size;
  return 0;
}

std::vector<ObjectPtr> arrowCapObjects(std::string_view kind, double tipX, double tipY, double direction, double size,
                                       const std::string& colour, double strokeWidth) {
  std::vector<ObjectPtr> out;
  const Point tip{tipX, tipY};
  if (kind == "none") return out;
  if (kind == "closed") {
    auto head = std::make_shared<Triangle>();
    head->width = size;
    head->height = size;
    head->fill = Paint::colour(colour);
    head->stroke = Paint::null();
    head->strokeWidth = 0;
    const auto k = quarterTurns(direction);
    // An unturned triangle has its apex up, while direction 0 is to the right, hence the extra 90
    // degrees. Whole quarter turns are computed from the integer to stay exact.
    head->angle = k ? *k * 90.0 + 90 : direction * 180 / M_PI + 90;
    const Point u = directionVector(direction);
    // The centre lies half the height behind the tip, so that the apex lands on it: for a tip at
    // (100, 0), size 12 and direction 0 it is (94, 0).
    head->setCenterPoint({tip.x - size / 2 * u.x, tip.y - size / 2 * u.y});
    head->makeInert();
    out.push_back(head);
    return out;
  }
  if (kind == "dot") {
    auto dot = std::make_shared<Circle>();
    dot->radius = 0.4 * size;
    dot->width = dot->height = 0.8 * size;
    dot->fill = Paint::colour(colour);
    dot->stroke = Paint::null();
    dot->strokeWidth = 0;
    dot->setCenterPoint(tip);
    dot->makeInert();
    out.push_back(dot);
    return out;
  }
  // Adding M_PI turns the strokes back along the shaft. For size 12 and direction 0 they end about
  // 10.9 behind the tip, the first one 5.1 above it and the second as far below.
  for (double turn : {kSpread, -kSpread}) {
    const Point u = directionVector(direction + M_PI + turn);
    auto stroke = std::make_shared<Line>();
    stroke->setPoints(tip, {tip.x + size * u.x, tip.y + size * u.y});
    stroke->stroke = Paint::colour(colour);
    stroke->strokeWidth = strokeWidth;
    stroke->strokeLineCap = LineCap::Round;
    placeOnOwnCentre(*stroke);
    stroke->makeInert();
    out.push_back(stroke);
  }
  return out;
}

std::shared_ptr<Group> buildArrow(const ArrowOptions& o) {
  const Point tail{o.x1, o.y1}, head{o.x2, o.y2};
  const double opacity = o.opacity.value_or(1);
  const double seed = o.seed.value_or(17);
  // The seed must be finite even at level 0, where no wobble uses it, because it is written to the
  // record in any case.
  if (!finitePoint(tail) || !finitePoint(head) || !std::isfinite(o.strokeWidth) || !std::isfinite(opacity) ||
      !std::isfinite(seed)) {
    return nullptr;
  }
  const std::string startCap = o.startCap.value_or("none");
  const std::string endCap = o.endCap.value_or("closed");
  const std::string route = o.route.value_or("straight");
  const int level = o.sloppiness.value_or(0);
  const double s = arrowHeadSize(o.strokeWidth);

  // Never empty, because routePoints keeps the first point, so front and back can be read. When
  // tail and head coincide it has one point; both directions are then 0 and both insets vanish
  // with the distance.
  const std::vector<Point> R = routePoints(tail, head, route);
  const Point d = R.front();
  const Point f = R.size() > 1 ? R[1] : d;
  const Point p = R.back();
  const Point m = R.size() > 1 ? R[R.size() - 2] : p;
  // Direction of travel out of the tail; g below is the one into the head. On an elbow route they
  // come from different legs.
  const double h = R.size() > 1 ? std::atan2(f.y - d.y, f.x - d.x) : 0;
  const double g = R.size() > 1 ? std::atan2(p.y - m.y, p.x - m.x) : 0;
  // On a straight route both insets come off the same segment, so the limit leaves at least a
  // tenth of it for the shaft. A closed cap of size 12 wants 7.2, but on a segment of 10 it gets
  // 4.5.
  const double vs = std::min(arrowCapInset(startCap, s), 0.45 * distanceBetween(d, f));
  const double ve = std::min(arrowCapInset(endCap, s), 0.45 * distanceBetween(m, p));
  const Point hv = directionVector(h), gv = directionVector(g);
  // Only this copy is shortened. R keeps the full route to the tips, which is what the record
  // stores further down.
  std::vector<Point> I = R;
  I.front() = {d.x + vs * hv.x, d.y + vs * hv.y};
  I.back() = {p.x - ve * gv.x, p.y - ve * gv.y};

  ObjectPtr shaft;
  // A route name that is not known also takes this branch and becomes a path with two points.
  if (level != 0 || route != "straight") {
    PathCommands commands;
    commands.reserve(I.size());
    for (size_t i = 0; i < I.size(); ++i) commands.push_back(moveOrLine(i == 0 ? 'M' : 'L', I[i].x, I[i].y));
    if (level != 0) commands = wobblePathCommandsAt(commands, level, seed);
    // Finite ends do not guarantee finite commands: the sum of two very large coordinates in
    // routePoints can overflow.
    if (!finiteCommands(commands)) return nullptr;
    auto path = std::make_shared<Path>();
    path->setCommands(commands);
    shaft = path;
  } else {
    auto line = std::make_shared<Line>();
    line->setPoints(I.front(), I.back());
    shaft = line;
  }
  shaft->stroke = Paint::colour(o.stroke);
  shaft->strokeWidth = o.strokeWidth;
  shaft->strokeDashArray = o.dash;
  shaft->fill = Paint::colour("");
  shaft->strokeLineCap = LineCap::Round;
  shaft->strokeLineJoin = LineJoin::Round;
  placeOnOwnCentre(*shaft);
  shaft->makeInert();

  // The shaft must stay first, because arrowShaftOf looks only at the first child.
  std::vector<ObjectPtr> children{shaft};
  // Caps sit on the requested ends, not on the shortened ones.
  for (auto& c : arrowCapObjects(endCap, o.x2, o.y2, g, s, o.stroke, o.strokeWidth)) children.push_back(std::move(c));
  // The cap wants the direction into its tip, which at the tail is the reverse of the way the
  // route leaves. An arrow going right has h = 0, so its tail cap points left.
  for (auto& c : arrowCapObjects(startCap, o.x1, o.y1, h + M_PI, s, o.stroke, o.strokeWidth)) {
    children.push_back(std::move(c));
  }

  auto group = std::make_shared<Group>();
  group->addMembers(std::move(children));
  group->fitToMembers();
  // Opacity is held by the group alone, and arrowRebuildOptions reads it from there. The width set
  // below is what that function uses when there is no shaft.
  group->opacity = opacity;
  group->stroke = Paint::colour(o.stroke);
  group->strokeWidth = o.strokeWidth;
  group->strokeDashArray = o.dash;

  // Taken only after fitToMembers has placed the group, since the local points are relative to
  // that placement.
  const Matrix toLocal = group->sceneMatrix().inverted();
  const Point localStart = toLocal.apply(tail);
  const Point localEnd = toLocal.apply(head);
  if (!finitePoint(localStart) || !finitePoint(localEnd)) return nullptr;
  Json localRoute;
  Json::Array& routeList = localRoute.makeArray();
  for (const Point& q : R) {
    const Point local = toLocal.apply(q);
    if (!finitePoint(local)) return nullptr;
    routeList.push_back(pointJson(local));
  }
  // x1 to y2 are the scene ends at the time of building and do not follow a later move. arrowEnds
  // therefore reads localStart and localEnd instead.
  group->props.set(SceneProp::qsArrow, Json::object({
                                           {"x1", o.x1},
                                           {"y1", o.y1},
                                           {"x2", o.x2},
                                           {"y2", o.y2},
                                           {"startCap", startCap},
                                           {"endCap", endCap},
                                           {"route", route},
                                           {"sloppiness", level},
                                           {"seed", seed},
                                           {"localStart", pointJson(localStart)},
                                           {"localEnd", pointJson(localEnd)},
                                           {"localRoute", std::move(localRoute)},
                                       }));
  return group;
}

std::optional<ArrowEnds> arrowEnds(const CanvasObject& element) {
  const Json* record = arrowRecord(element);
  if (!record) return std::nullopt;
  const auto localStart = readPoint(record->find("localStart"));
  const auto localEnd = readPoint(record->find("localEnd"));
  ArrowEnds ends;
  // Both points are needed; with only one of them usable, the ends are worked out from the line
  // child.
  if (localStart && localEnd) {
    const Matrix m = element.sceneMatrix();
    ends = {m.apply(*localStart), m.apply(*localEnd)};
  } else {
    const Line* line = nullptr;
    for (const auto& child : static_cast<const Group&>(element).objects()) {
      if (child->type() == ObjectType::Line) {
        line = static_cast<const Line*>(child.get());
        break;
      }
    }
    if (!line) return std::nullopt;
    const Point first = line->relativeStart();
    const Point second = line->relativeEnd();
    double length = distanceBetween(first, second);
    // Any non-zero divisor will do: the differences are 0, so the unit vector is (0, 0) and the
    // insets add nothing.
    if (length == 0) length = 1;
    const Point u{(second.x - first.x) / length, (second.y - first.y) / length};
    // Undoes the shortening of the shaft. At stroke width 3 the size is 12, so a closed cap moves
    // the end out by 7.2: a line that ends at x 92.8 gives a head at x 100.
    const double s = arrowHeadSize(line->strokeWidth);
    const double startInset = arrowCapInset(recordText(*record, "startCap"), s);
    const double endInset = arrowCapInset(recordText(*record, "endCap"), s);
    // The points are relative to the line, so its own scene matrix is needed here and not the
    // group's.
    const Matrix m = line->sceneMatrix();
    ends = {m.apply({first.x - u.x * startInset, first.y - u.y * startInset}),
            m.apply({second.x + u.x * endInset, second.y + u.y * endInset})};
  }
  if (!finitePoint(ends.p1) || !finitePoint(ends.p2)) return std::nullopt;
  return ends;
}

std::vector<Point> arrowRoutePoints(const CanvasObject& element) {
  const Json* record = arrowRecord(element);
  if (!record) return {};
  const Json* localRoute = record->find("localRoute");
  if (localRoute && localRoute->isArray() && !localRoute->asArray().empty()) {
    const Matrix m = element.sceneMatrix();
    std::vector<Point> out;
    out.reserve(localRoute->asArray().size());
    for (const Json& item : localRoute->asArray()) {
      const auto p = readPoint(&item);
      // Stopping early leaves out shorter than the stored list, and the size check after the loop
      // then rejects it. One bad point thus discards the whole route instead of giving a truncated
      // one.
      if (!p) break;
      const Point q = m.apply(*p);
      if (!finitePoint(q)) break;
      out.push_back(q);
    }
    if (out.size() == localRoute->asArray().size()) return out;
  }
  // The bends are lost here: even an elbow arrow comes back as its two ends.
  if (const auto ends = arrowEnds(element)) return {ends->p1, ends->p2};
  return {};
}

// The group keeps ownership of the child. The pointer is not const, so a caller can change the
// shaft through it even when the element itself is const.
CanvasObject* arrowShaftOf(const CanvasObject& element) {
  if (element.type() != ObjectType::Group) return nullptr;
  const auto& children = static_cast<const Group&>(element).objects();
  if (children.empty()) return nullptr;
  const ObjectType t = children.front()->type();
  return t == ObjectType::Line || t == ObjectType::Path ? children.front().get() : nullptr;
}

// Unlike arrowRecord, this does not ask for a group: any element that carries a qsArrow object is
// read.
ArrowInk arrowInkOf(const CanvasObject& element) {
  ArrowInk ink;
  const Json* record = element.props.get(SceneProp::qsArrow);
  if (!record || !record->isObject()) return ink;
  if (const Json* level = record->find("sloppiness"); level && level->isNumber()) {
    const double v = level->asNumber();
    // Compared before the conversion, so 1.5 is not cut down to 1 but leaves the level at 0.
    if (v == 1 || v == 2) ink.sloppiness = static_cast<int>(v);
  }
  if (const Json* seed = record->find("seed"); seed && seed->isNumber() && std::isfinite(seed->asNumber())) {
    ink.seed = seed->asNumber();
  }
  return ink;
}

std::optional<std::string> firstStrokeOf(const CanvasObject& element) {
  const CanvasObject* shaft = arrowShaftOf(element);
  // A paint of another kind than text has no colour string to give, so the caller's fallback
  // applies.
  if (!shaft || shaft->stroke.kind != Paint::Kind::Text || shaft->stroke.text.empty()) return std::nullopt;
  return shaft->stroke.text;
}

std::optional<ArrowOptions> arrowRebuildOptions(const CanvasObject& element, std::string_view fallbackStroke) {
  const auto ends = arrowEnds(element);
  if (!ends) return std::nullopt;
  // Cannot be null at this point, since arrowEnds gives nothing for an element without a record.
  const Json& record = *arrowRecord(element);
  const CanvasObject* shaft = arrowShaftOf(element);
  ArrowOptions o;
  // Current scene positions, so an arrow that was moved or put in a group is rebuilt where it is
  // now.
  o.x1 = ends->p1.x;
  o.y1 = ends->p1.y;
  o.x2 = ends->p2.x;
  o.y2 = ends->p2.y;
  o.stroke = firstStrokeOf(element).value_or(std::string(fallbackStroke));
  o.strokeWidth = shaft ? shaft->strokeWidth : element.strokeWidth;
  if (shaft) o.dash = shaft->strokeDashArray;
  const Json* route = record.find("route");
  o.route = route && route->isString() ? route->asString() : "straight";
  const ArrowInk ink = arrowInkOf(element);
  o.sloppiness = ink.sloppiness;
  o.seed = ink.seed;
  const std::string_view startCap = recordText(record, "startCap");
  const std::string_view endCap = recordText(record, "endCap");
  // A missing name reads as empty text and takes the default as well. buildArrow would draw an
  // unknown kind as an open cap, so the names have to be replaced before they get there.
  o.startCap = std::string(isCapKind(startCap) ? startCap : "none");
  o.endCap = std::string(isCapKind(endCap) ? endCap : "closed");
  o.opacity = element.opacity;
  return o;
}

}  // namespace qs
