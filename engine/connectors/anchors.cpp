/*
 * Builds an element's anchors by testing its kind and type in a fixed sequence; the first branch
 * that matches fills the list. Lookups by id and connectionPoint rebuild that list on each call,
 * while the distance searches work on lists the caller passes in. A small mapping object carries
 * points from the element's own coordinates to the scene. The functions for bindings and anchor
 * ids stand apart: they check and convert stored values without looking at an element.
 */
#include "connectors/anchors.h"

#include <cmath>

#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "connectors/arrow_geometry.h"
#include "snapping/centre_line.h"

namespace qs {

namespace {

// M: a point of the element's own frame (origin at its centre) to the
// scene. P: a point of its own drawing coordinates (path or polygon
// coordinates) to the scene, through the path offset.
struct Mapping {
  Matrix m;
  Point offset;
  // Matrix and offset are read once here, so a Mapping describes the element as it was at this
  // moment and must not be kept across a change to it.
  explicit Mapping(const CanvasObject& e) : m(e.sceneMatrix()), offset(e.geometryCenter()) {}
  Point M(double x, double y) const { return m.apply({x, y}); }
  // With an offset of (50, 20), the drawing point (60, 20) becomes (10, 0) in the element's frame
  // before the matrix is applied.
  Point P(double x, double y) const { return m.apply({x - offset.x, y - offset.y}); }
  Point P(Point p) const { return P(p.x, p.y); }
};

Anchor anchor(std::string id, std::string label, Point p) { return {std::move(id), std::move(label), p}; }

std::string indexed(const char* prefix, size_t i) { return prefix + std::to_string(i); }

// All or nothing: one item without numeric x and y rejects the whole list. Skipping it instead
// would shift the indexes in the vertex and edge ids after it. An empty list counts as no list, so
// a result holds at least one point.
std::optional<std::vector<Point>> readPoints(const Json* v) {
  if (!v || !v->isArray() || v->asArray().empty()) return std::nullopt;
  std::vector<Point> out;
  out.reserve(v->asArray().size());
  for (const Json& item : v->asArray()) {
    const Json* x = item.find("x");
    const Json* y = item.find("y");
    if (!x || !y || !x->isNumber() || !y->isNumber()) return std::nullopt;
    out.push_back({x->asNumber(), y->asNumber()});
  }
  return out;
}

// The stored qsPoly points win over the qsSloppy ones, and those over the polygon's own. A source
// that is missing or malformed falls through to the next.
std::optional<std::vector<Point>> outlinePoints(const CanvasObject& e) {
  if (auto poly = readPoints(e.props.get(SceneProp::qsPoly))) return poly;
  if (const Json* sloppy = e.props.get(SceneProp::qsSloppy); sloppy && sloppy->isObject()) {
    if (auto pts = readPoints(sloppy->find("pts"))) return pts;
  }
  if (e.type() == ObjectType::Polygon) {
    // The cast relies on the type check just above.
    const auto& pts = static_cast<const PolyObject&>(e).points;
    if (!pts.empty()) return pts;
  }
  return std::nullopt;
}

// Vertices and segments are counted separately, and a segment goes in before the vertex that ends
// it: M 0 0 L 10 0 L 10 10 gives vertex:0, segment:0, vertex:1, segment:1, vertex:2. Commands that
// match no branch add nothing and leave `previous` as it is.
void pathAnchors(const Path& path, const Mapping& map, std::vector<Anchor>& out) {
  std::optional<Point> previous;
  size_t j = 0, k = 0;
  for (const PathCommand& c : path.commands()) {
    if ((c.op == 'M' || c.op == 'L') && c.argc == 2) {
      const Point p{c[0], c[1]};
      // A move starts a new piece, so no midpoint is placed across the gap before it.
      if (c.op == 'L' && previous) {
        out.push_back(anchor(indexed("segment:", k++), "Segment midpoint", map.P(midpoint(*previous, p))));
      }
      out.push_back(anchor(indexed("vertex:", j++), "Endpoint", map.P(p)));
      previous = p;
    } else if (c.op == 'C' && c.argc == 6 && previous) {
      const Point p0 = *previous, c1{c[0], c[1]}, c2{c[2], c[3]}, e{c[4], c[5]};
      // The cubic at t = 1/2, where the weights are 1, 3, 3 and 1 eighths. From (0, 0) with
      // controls (0, 10) and (10, 10) to (10, 0) this gives (5, 7.5). It is the middle of the
      // parameter, not of the length.
      const Point half{(p0.x + 3 * c1.x + 3 * c2.x + e.x) / 8, (p0.y + 3 * c1.y + 3 * c2.y + e.y) / 8};
      out.push_back(anchor(indexed("segment:", k++), "Curve midpoint", map.P(half)));
      out.push_back(anchor(indexed("vertex:", j++), "Endpoint", map.P(e)));
      previous = e;
    } else if (c.op == 'Q' && c.argc == 4 && previous) {
      const Point p0 = *previous, c1{c[0], c[1]}, e{c[2], c[3]};
      // The quadratic at t = 1/2, with weights of 1, 2 and 1 quarters: (0, 0), (10, 10), (20, 0)
      // gives (10, 5).
      const Point half{(p0.x + 2 * c1.x + e.x) / 4, (p0.y + 2 * c1.y + e.y) / 4};
      out.push_back(anchor(indexed("segment:", k++), "Curve midpoint", map.P(half)));
      out.push_back(anchor(indexed("vertex:", j++), "Endpoint", map.P(e)));
      previous = e;
    }
  }
}

bool isTextObject(const CanvasObject& e) { return e.type() == ObjectType::IText || e.type() == ObjectType::Textbox; }

}  // namespace

// The order of the branches matters: the arrow and pencil kinds are tested before the general
// shapes, and the plain box comes last for whatever is left.
std::vector<Anchor> anchorsOf(const CanvasObject& e) {
  std::vector<Anchor> out;
  const std::string_view kind = e.props.text(SceneProp::qsKind);
  if (kind == "paint-region" || e.props.has(SceneProp::qsLabel)) return out;
  const Mapping map(e);

  if (kind == "arrow") {
    // The arrow helpers' points go in as they come, without the mapping. An arrow whose ends
    // cannot be found has no anchors.
    const auto ends = arrowEnds(e);
    if (!ends) return out;
    out.push_back(anchor("start", "Endpoint", ends->p1));
    out.push_back(anchor("end", "Endpoint", ends->p2));
    out.push_back(anchor("center", "Midpoint", routeMidpoint(arrowRoutePoints(e))));
    return out;
  }
  if (e.type() == ObjectType::Line) {
    const auto& line = static_cast<const Line&>(e);
    // These ends are relative to the element's centre, so they go through M and not through P.
    const Point a = line.relativeStart(), b = line.relativeEnd();
    const Point pa = map.M(a.x, a.y), pb = map.M(b.x, b.y);
    out.push_back(anchor("start", "Endpoint", pa));
    out.push_back(anchor("end", "Endpoint", pb));
    out.push_back(anchor("center", "Midpoint", midpoint(pa, pb)));
    return out;
  }
  if (kind == "pencil") {
    // A pencil element that is not a path has no centre line to follow and offers only its centre.
    if (e.type() != ObjectType::Path) {
      out.push_back(anchor("center", "Pen midpoint", map.M(0, 0)));
      return out;
    }
    std::vector<Point> line = pencilCentreLine(e);
    if (line.empty()) return out;
    // The points are mapped in place first, so the ends and the route midpoint are all taken from
    // scene points.
    for (Point& p : line) p = map.P(p);
    out.push_back(anchor("start", "Pen endpoint", line.front()));
    out.push_back(anchor("end", "Pen endpoint", line.back()));
    out.push_back(anchor("center", "Pen midpoint", routeMidpoint(line)));
    return out;
  }
  // A line or spline of another object type does not stop here and is handled by the branches
  // below.
  if ((kind == "line" || kind == "spline") && e.type() == ObjectType::Path) {
    pathAnchors(static_cast<const Path&>(e), map, out);
    return out;
  }
  if (e.type() == ObjectType::Ellipse || e.type() == ObjectType::Circle || kind == "circle") {
    double w = e.width, h = e.height;
    bool drawn = false;
    if (const Json* sloppy = e.props.get(SceneProp::qsSloppy); sloppy && sloppy->isObject()) {
      const Json* k = sloppy->find("kind");
      const Json* sw = sloppy->find("w");
      const Json* sh = sloppy->find("h");
      // The drawn size replaces the element's width and height only when the kind is "ellipse" and
      // both numbers are present; otherwise neither is taken.
      if (k && k->isString() && k->asString() == "ellipse" && sw && sw->isNumber() && sh && sh->isNumber()) {
        w = sw->asNumber();
        h = sh->asNumber();
        drawn = true;
      }
    }
    // Callers give offsets from the centre. A drawn ellipse has its drawing coordinates starting
    // at its top left corner, so half the size is added: for w = 40 and h = 20 the top, (0, -10),
    // becomes the drawing point (20, 0).
    auto Q = [&](double x, double y) { return drawn ? map.P(x + w / 2, y + h / 2) : map.M(x, y); };
    out.push_back(anchor("center", "Center", Q(0, 0)));
    out.push_back(anchor("top", "North", Q(0, -h / 2)));
    out.push_back(anchor("right", "East", Q(w / 2, 0)));
    out.push_back(anchor("bottom", "South", Q(0, h / 2)));
    out.push_back(anchor("left", "West", Q(-w / 2, 0)));
    return out;
  }
  if (isTextObject(e) || kind == "text") {
    out.push_back(anchor("left", "Text left", map.M(-e.width / 2, 0)));
    out.push_back(anchor("center", "Text center", map.M(0, 0)));
    out.push_back(anchor("right", "Text right", map.M(e.width / 2, 0)));
    return out;
  }
  if (const auto pts = outlinePoints(e)) {
    static constexpr const char* kRectSides[4] = {"top", "right", "bottom", "left"};
    const size_t n = pts->size();
    // The origin of the element's frame, not the average of the outline points.
    out.push_back(anchor("center", "Center", map.M(0, 0)));
    for (size_t i = 0; i < n; ++i) {
      const Point p = map.P((*pts)[i]);
      // The index wraps, so the last edge runs back to the first point: with four points, edge 3
      // joins points 3 and 0.
      const Point q = map.P((*pts)[(i + 1) % n]);
      out.push_back(anchor(indexed("vertex:", i), "Vertex", p));
      // The side names go by index and not by where the edge lies: the edge from point 0 to point
      // 1 is "top". From the fifth point on, a rect uses edge:4 and up.
      out.push_back(anchor(kind == "rect" && i < 4 ? std::string(kRectSides[i]) : indexed("edge:", i), "Edge midpoint",
                           midpoint(p, q)));
    }
    return out;
  }
  const double w = e.width, h = e.height;
  // The corners are mapped before the midpoints are taken, so the anchors follow a rotated
  // element. The names stay with its own sides: turned by half a turn, its "top" lies lowest in
  // the scene.
  const Point c0 = map.M(-w / 2, -h / 2), c1 = map.M(w / 2, -h / 2), c2 = map.M(w / 2, h / 2), c3 = map.M(-w / 2, h / 2);
  out.push_back(anchor("center", "Center", map.M(0, 0)));
  out.push_back(anchor("vertex:0", "Corner", c0));
  out.push_back(anchor("top", "Edge midpoint", midpoint(c0, c1)));
  out.push_back(anchor("vertex:1", "Corner", c1));
  out.push_back(anchor("right", "Edge midpoint", midpoint(c1, c2)));
  out.push_back(anchor("vertex:2", "Corner", c2));
  out.push_back(anchor("bottom", "Edge midpoint", midpoint(c2, c3)));
  out.push_back(anchor("vertex:3", "Corner", c3));
  out.push_back(anchor("left", "Edge midpoint", midpoint(c3, c0)));
  return out;
}

std::optional<Anchor> anchorById(const CanvasObject& element, std::string_view id) {
  const std::vector<Anchor> anchors = anchorsOf(element);
  for (const Anchor& a : anchors) {
    if (a.id == id) return a;
  }
  // Outlines other than rects have only numbered edges, so a side name finds no exact match and is
  // resolved by position in the scene.
  const bool top = id == "top", bottom = id == "bottom", left = id == "left", right = id == "right";
  if (!top && !bottom && !left && !right) return std::nullopt;
  // Points into the local list, so the anchor is copied out on return.
  const Anchor* best = nullptr;
  for (const Anchor& a : anchors) {
    if (a.id == "center") continue;
    if (!best) {
      best = &a;
      continue;
    }
    // The scene's y grows downwards, so "top" looks for the smallest y. The comparisons are
    // strict, which keeps the earlier of two equal anchors.
    const bool further = top ? a.point.y < best->point.y
                         : bottom ? a.point.y > best->point.y
                         : left ? a.point.x < best->point.x
                                : a.point.x > best->point.x;
    if (further) best = &a;
  }
  // Reached when the list is empty or holds nothing but the centre.
  if (!best) return std::nullopt;
  return *best;
}

std::optional<Anchor> nearestAnchor(Point p, const std::vector<Anchor>& anchors, double radius) {
  double best = radius;
  const Anchor* found = nullptr;
  for (const Anchor& a : anchors) {
    const double d = std::hypot(a.point.x - p.x, a.point.y - p.y);
    // `best` starts as the radius and shrinks with each hit. Because equality passes, an anchor
    // exactly at the radius counts and a later one at the same distance replaces the earlier.
    if (d <= best) {
      found = &a;
      best = d;
    }
  }
  if (!found) return std::nullopt;
  return *found;
}

std::optional<AnchorPair> nearestAnchorPair(const std::vector<Anchor>& sources, const std::vector<Anchor>& targets,
                                            double radius) {
  double best = radius;
  std::optional<AnchorPair> result;
  for (const Anchor& source : sources) {
    // Searches only within the best distance so far: after a pair 6 apart, the next source needs a
    // target at 6 or less. A hit is therefore at least as good as the pair it replaces.
    const auto t = nearestAnchor(source.point, targets, best);
    if (!t) continue;
    const double dx = t->point.x - source.point.x, dy = t->point.y - source.point.y;
    best = std::hypot(dx, dy);
    result = AnchorPair{source, *t, dx, dy};
  }
  return result;
}

bool isConnectableElement(const CanvasObject& element) {
  const std::string_view kind = element.props.text(SceneProp::qsKind);
  return kind != "arrow" && kind != "frame";
}

Point connectionPoint(const CanvasObject& element, std::string_view anchorId) {
  if (const auto a = anchorById(element, anchorId)) return a->point;
  // The origin of the element's own frame is its centre, so a connector still has somewhere to go
  // when its anchor no longer exists.
  return element.sceneMatrix().apply({0, 0});
}

bool isAnchorId(std::string_view id) {
  for (std::string_view fixed : {"center", "top", "right", "bottom", "left", "start", "end"}) {
    if (id == fixed) return true;
  }
  for (std::string_view prefix : {"vertex:", "edge:", "segment:"}) {
    // A substr from 0 is cut short for an id shorter than the prefix. The one below would throw
    // past the end, so it must come after this match.
    if (id.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = id.substr(prefix.size());
    // "vertex:0" and "vertex:10" pass; "vertex:" and "vertex:07" do not, so each index has a
    // single spelling.
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
    // The digits are checked as characters and never converted, so a very long index cannot
    // overflow. Whether an element has that anchor is not asked here.
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  }
  return false;
}

std::optional<Binding> readBinding(const Json& value) {
  // With exactly two members, finding both keys below also proves that there is no other key.
  if (!value.isObject() || value.asObject().size() != 2) return std::nullopt;
  const Json* id = value.find("id");
  const Json* point = value.find("point");
  if (!id || !point || !id->isString() || !point->isString()) return std::nullopt;
  return Binding{id->asString(), point->asString()};
}

Json bindingJson(const Binding& binding) { return Json::object({{"id", binding.id}, {"point", binding.point}}); }

bool isSelfBinding(const Json& value, std::string_view connectorId) {
  const auto binding = readBinding(value);
  // A connector without an id matches nothing, even a binding whose id is empty too.
  return binding && !connectorId.empty() && binding->id == connectorId;
}

}  // namespace qs
