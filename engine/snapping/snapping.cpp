// Snapping: anchors, node and connection snapping, angle constraints,
// alignment and equal-gap guides, and the snap hint.
#include "snapping/snapping.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "canvas/circle.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "common/geometry_helpers.h"
#include "connectors/anchors.h"
#include "connectors/arrow_geometry.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

// Works out where a pointer, a dragged connector end or a set of moving elements should land near
// other elements. Point queries collect candidates through candidateBoxes, limited to the part of
// the scene in view, and keep the nearest anchor in hint_, which drawSnapHint later passes to the
// platform. Moves go through snapBox, which tries anchors first, then alignment, then equal gaps,
// and leaves its guide lines both on the canvas and in guides_. smartSnap and smartSnapGroup
// therefore call clearSnapGuides before anything else, so guides of one step never pile up on
// those of the last.
constexpr double kPi = 3.14159265358979323846;

bool isGuideObject(const CanvasObject& o) { return o.props.has(SceneProp::isGuide); }

// The target id of a stored binding, or the empty text.
std::string_view boundTo(const CanvasObject& o, SceneProp key) {
  // The returned view points into the object's own JSON, so it holds only while that binding stays
  // unchanged. A binding that is not an object, or whose id is not text, counts as unbound.
  const Json* bind = o.props.get(key);
  if (!bind || !bind->isObject()) return {};
  const Json* id = bind->find("id");
  return id && id->isString() ? std::string_view(id->asString()) : std::string_view();
}

// Each side moves out by `by`, so a zero-size box at a point becomes a square around it: 28 gives
// one 56 wide.
Box inflate(const Box& b, double by) { return {b.left - by, b.top - by, b.width + 2 * by, b.height + 2 * by}; }

std::optional<Box> intersect(const Box& a, const Box& b) {
  const double l = std::max(a.left, b.left), t = std::max(a.top, b.top);
  const double r = std::min(a.right(), b.right()), d = std::min(a.bottom(), b.bottom());
  // Boxes that only touch still intersect, in a box of zero width or height.
  if (!(l <= r && t <= d)) return std::nullopt;
  return Box{l, t, r - l, d - t};
}

Box unionOf(const Box& a, const Box& b) {
  const double l = std::min(a.left, b.left), t = std::min(a.top, b.top);
  return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

// One alignment entry: the coordinate of another element's edge or centre
// and the like edge or centre of the moved box.
struct AlignEntry {
  double coordinate = 0;
  // Signed: added to the moved box's position, it brings the two coordinates together.
  double delta = 0;
};

// Compares like with like only, so a left edge never meets a right edge. The tolerance is
// inclusive.
std::optional<AlignEntry> bestAlignment(const std::vector<Box>& boxes, const Box& moved, bool xAxis, double tol) {
  std::optional<AlignEntry> best;
  auto consider = [&](double coordinate, double edge) {
    const double delta = coordinate - edge;
    if (std::fabs(delta) > tol) return;
    // Only a strictly smaller distance replaces the best, so the centre, considered first, wins a
    // tie within a box. With another box at 200..300 and an 80 wide one dropped at 205, centre and
    // left edge are both 5 off, and the centre takes it to 210.
    if (!best || std::fabs(delta) < std::fabs(best->delta)) best = AlignEntry{coordinate, delta};
  };
  for (const Box& k : boxes) {
    if (xAxis) {
      consider(k.left + k.width / 2, moved.left + moved.width / 2);
      consider(k.left, moved.left);
      consider(k.right(), moved.right());
    } else {
      consider(k.top + k.height / 2, moved.top + moved.height / 2);
      consider(k.top, moved.top);
      consider(k.bottom(), moved.bottom());
    }
  }
  return best;
}

// One equal-gap attempt along an axis: the move of the box's leading edge
// and the guide (x1, y1, x2, y2) through the moved box's middle across the
// whole band.
struct GapSnap {
  double delta = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Takes the gap between each two neighbours along the axis and offers to repeat it after the
// second or before the first. With A at 300..400, B at 440..500 and a moved box 80 wide, the gap
// is 40 and the candidates are 540 and 180. The one nearest the present place wins if it is within
// the tolerance.
std::optional<GapSnap> gapSnap(const Box& m, const std::vector<Box>& boxes, bool xAxis, double tol) {
  // pos and size run along the snapping axis, cpos and csize across it, so one body serves both
  // axes.
  const auto pos = [xAxis](const Box& b) { return xAxis ? b.left : b.top; };
  const auto size = [xAxis](const Box& b) { return xAxis ? b.width : b.height; };
  const auto cpos = [xAxis](const Box& b) { return xAxis ? b.top : b.left; };
  const auto csize = [xAxis](const Box& b) { return xAxis ? b.height : b.width; };
  std::vector<Box> band;
  for (const Box& b : boxes) {
    // Strict comparisons: a box that merely touches the moved box's band from the side is left
    // out.
    if (cpos(b) < cpos(m) + csize(m) && cpos(b) + csize(b) > cpos(m)) band.push_back(b);
  }
  if (band.size() < 2) return std::nullopt;
  // Gaps are read between consecutive entries, so the band has to be in order along the axis
  // first.
  std::stable_sort(band.begin(), band.end(), [&](const Box& a, const Box& b) { return pos(a) < pos(b); });
  std::optional<double> best;
  double bestDistance = 0;
  auto consider = [&](double candidate) {
    const double d = std::fabs(candidate - pos(m));
    if (d > tol) return;
    if (!best || d < bestDistance) {
      best = candidate;
      bestDistance = d;
    }
  };
  for (size_t i = 0; i + 1 < band.size(); ++i) {
    const Box& a = band[i];
    const Box& n = band[i + 1];
    const double gap = pos(n) - (pos(a) + size(a));
    // Touching or overlapping neighbours leave no gap to repeat.
    if (!(gap > 0)) continue;
    consider(pos(n) + size(n) + gap);
    consider(pos(a) - gap - size(m));
  }
  if (!best) return std::nullopt;
  GapSnap out;
  out.delta = *best - pos(m);
  // The guide is measured from the snapped place, not the dropped one. A box dropped at 537 lands
  // at 540 with its middle at 580, so with A's middle at 350 the guide runs from 350 to 580.
  Box moved = m;
  (xAxis ? moved.left : moved.top) += out.delta;
  const double across = cpos(moved) + csize(moved) / 2;
  double lo = pos(moved) + size(moved) / 2, hi = lo;
  for (const Box& b : band) {
    const double c = pos(b) + size(b) / 2;
    lo = std::min(lo, c);
    hi = std::max(hi, c);
  }
  if (xAxis) {
    out.x1 = lo, out.y1 = across, out.x2 = hi, out.y2 = across;
  } else {
    out.x1 = across, out.y1 = lo, out.x2 = across, out.y2 = hi;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The soft angle snap

std::optional<OrthoSnap> orthoSnap(Point o, Point p, double zoom) {
  const double vx = p.x - o.x, vy = p.y - o.y;
  const double length = std::hypot(vx, vy);
  // Written as a negation so that a length that is not a number is turned away too.
  if (!(length * zoom >= 18)) return std::nullopt;
  const double step = kPi / 4;
  const double theta = std::atan2(vy, vx);
  const double snapped = std::round(theta / step) * step;
  const double err = theta - snapped;
  // The sine term is the sideways distance to the ray in screen pixels. Beyond about 134 pixels it
  // is stricter than the 6 degrees: 3 degrees off at 300 pixels is 15.7 sideways and fails, while
  // 4 degrees at 200 is just under 14 and passes.
  if (std::fabs(err) > kPi / 30 || std::fabs(std::sin(err)) * length * zoom > 14) return std::nullopt;
  // Cosine and sine of a right angle leave a tiny remainder in floating point. Rounding it away
  // keeps a vertical or horizontal snap exactly on the origin's own x or y.
  const auto round10 = [](double v) { return std::round(v * 1e10) / 1e10; };
  const double ux = round10(std::cos(snapped)), uy = round10(std::sin(snapped));
  // The length along the ray, not the full distance: 100 away at 4 degrees off lands 99.76 along
  // it.
  const double d = vx * ux + vy * uy;
  const int degrees = static_cast<int>(std::lround(snapped * 180 / kPi));
  // The remainder keeps its sign in C++, so 360 is added before the second one: -45 becomes 315,
  // and -180 and 180 both give 180.
  return OrthoSnap{{o.x + d * ux, o.y + d * uy}, ((degrees % 360) + 360) % 360};
}

// ---------------------------------------------------------------------------
// Candidates

std::vector<Anchor> Snapping::anchorsOf(const CanvasObject& element) const { return qs::anchorsOf(element); }

bool Snapping::active() const { return ctx_.settings().snapEnabled && !ctx_.snapBypassed(); }

// A setting of 14 at zoom 2 reaches 7 scene units, the same distance on the screen.
double Snapping::reach() const { return ctx_.settings().snapRadius / ctx_.zoom(); }

Box Snapping::visibleArea() const {
  const InteractiveCanvas& canvas = ctx_.canvas();
  const Matrix& vt = canvas.viewportTransform();
  // Undoes the view's scale and translation. With scale 2, offset -100 and a canvas 1000 wide, the
  // view spans x 50 to 550. A zero scale is read as 1 to avoid dividing by zero.
  const double sx = vt.a == 0 ? 1 : vt.a, sy = vt.d == 0 ? 1 : vt.d;
  const double left = -vt.e / sx, top = -vt.f / sy;
  return {left, top, canvas.width() / sx, canvas.height() / sy};
}

std::vector<CanvasObject*> Snapping::snapObjects(const std::vector<const CanvasObject*>& moving,
                                                 const std::optional<Box>& near) const {
  std::vector<CanvasObject*> out;
  for (const auto& [o, box] : candidateBoxes(moving, near)) out.push_back(o);
  return out;
}

std::vector<std::pair<CanvasObject*, Box>> Snapping::candidateBoxes(const std::vector<const CanvasObject*>& moving,
                                                                    const std::optional<Box>& near) const {
  const std::optional<Box> area = near ? intersect(visibleArea(), *near) : std::optional<Box>(visibleArea());
  // The searched area lies wholly outside the view, so there is nothing to look up.
  if (!area) return {};
  DrawingEngine& engine = ctx_.engine();
  // Holds views into the moving elements' ids, not copies, so those must not change during this
  // call.
  std::unordered_set<std::string_view> ids;
  for (const CanvasObject* m : moving) {
    if (const std::string_view id = m->props.text(SceneProp::qsId); !id.empty()) ids.insert(id);
  }
  // The connector whose end is being dragged would otherwise attract that end to itself;
  // snapEndpoint looks at the line's own anchors separately.
  const CanvasObject* dragged = nullptr;
  if (const auto& drag = engine.connectors.endpointDrag()) dragged = drag->arrow.get();
  std::vector<std::pair<CanvasObject*, Box>> out = ctx_.canvas().boxesTouching(*area);
  std::erase_if(out, [&](const std::pair<CanvasObject*, Box>& entry) {
    const CanvasObject* o = entry.first;
    if (!o->visible || o->excludeFromExport || o == dragged || isGuideObject(*o) || engine.isTransient(o)) return true;
    if (o->props.has(SceneProp::qsLabel)) return true;
    if (std::find(moving.begin(), moving.end(), o) != moving.end()) return true;
    // Without an id on any moving element no binding can refer to one.
    if (ids.empty()) return false;
    const std::string_view s = boundTo(*o, SceneProp::qsStartBind), e = boundTo(*o, SceneProp::qsEndBind);
    // A connector tied at either end to a moving element is no independent target.
    return (!s.empty() && ids.count(s)) || (!e.empty() && ids.count(e));
  });
  return out;
}

void Snapping::setDraft(const std::vector<LinePoint>& points, double tension, std::string_view kind) {
  // Cleared before the empty check, so setting no points also removes the former draft.
  draft_.clear();
  if (points.empty()) return;
  if (points.size() == 1) {
    draft_.push_back({"draft:start", "Endpoint", {points[0].x, points[0].y}});
    return;
  }
  // A temporary path, never put on the canvas, lets the draft get its anchors from the same
  // function as real elements. Two points give draft:vertex:0, draft:segment:0 and draft:vertex:1.
  auto path = std::make_shared<Path>();
  path->setPathText(multiPointPath(points, tension));
  path->setCenterPoint(path->geometryCenter());
  path->strokeWidth = 0;
  path->props.set(SceneProp::qsKind, Json(std::string(kind)));
  for (Anchor& a : qs::anchorsOf(*path)) {
    a.id = "draft:" + a.id;
    draft_.push_back(std::move(a));
  }
}

// ---------------------------------------------------------------------------
// Node and connection snapping

SnapResult Snapping::snapToNode(Point p) {
  // The hint is dropped as well, or drawSnapHint would go on showing an anchor from before
  // snapping was turned off or bypassed.
  if (!active()) {
    hint_.reset();
    return {p, false};
  }
  const double r = reach();
  // Of equally near anchors the later in the list wins. The draft therefore goes first, so an
  // element beats it, and the elements follow back to front, so the higher one beats the lower.
  std::vector<Anchor> list = draft_;
  // Anchors lie on their element's box; twice the reach leaves room for
  // outlines drawn a little inside the box they were made from.
  for (CanvasObject* c : snapObjects({}, inflate({p.x, p.y, 0, 0}, 2 * r))) {
    std::vector<Anchor> anchors = qs::anchorsOf(*c);
    list.insert(list.end(), std::make_move_iterator(anchors.begin()), std::make_move_iterator(anchors.end()));
  }
  // Assigned even when nothing is in reach, which clears the former hint.
  hint_ = nearestAnchor(p, list, r);
  if (hint_) return {hint_->point, true};
  return {p, false};
}

std::optional<ConnectionSnap> Snapping::snapToConnection(Point p) {
  if (!active()) {
    hint_.reset();
    return std::nullopt;
  }
  // Shrinks to the distance of the best anchor so far, so later elements must be at least as near.
  // At (165, 120), between anchors at x 160 and 170, both are 5 away and the higher element wins.
  // The search area is computed once, from the full reach.
  double radius = reach();
  std::optional<ConnectionSnap> result;
  std::optional<Anchor> found;
  for (CanvasObject* c : snapObjects({}, inflate({p.x, p.y, 0, 0}, 2 * radius))) {
    if (!isConnectableElement(*c)) continue;
    const std::string_view id = c->props.text(SceneProp::qsId);
    // A binding is stored by element id, so an element without one cannot be bound to.
    if (id.empty()) continue;
    const auto a = nearestAnchor(p, qs::anchorsOf(*c), radius);
    if (!a) continue;
    radius = std::hypot(a->point.x - p.x, a->point.y - p.y);
    result = ConnectionSnap{a->point, Binding{std::string(id), a->id}};
    found = a;
  }
  hint_ = found;
  return result;
}

// ---------------------------------------------------------------------------
// Angles and connector ends

Point Snapping::anglePoint(Point origin, Point p) {
  // The order sets the priority: bypassing beats Shift, and Shift works even with snapping turned
  // off. Only the soft snap writes hint_; the other ways out leave it as it was.
  if (ctx_.snapBypassed()) return p;
  if (ctx_.shiftDown()) return snapToAngleStep(origin, p, 45);
  if (ctx_.settings().snapEnabled) {
    if (const auto r = orthoSnap(origin, p, ctx_.zoom())) {
      hint_ = Anchor{"ortho", std::to_string(r->angle) + "\u00b0", r->point};
      return r->point;
    }
  }
  return p;
}

Point Snapping::endpointOrigin(const CanvasObject& c, std::string_view which) const {
  if (c.props.text(SceneProp::qsKind) == "arrow") {
    // An arrow whose ends cannot be read falls through to the anchors below.
    if (const auto ends = arrowEnds(c)) return which == "start" ? ends->p2 : ends->p1;
  }
  std::vector<Point> ends;
  for (const Anchor& a : qs::anchorsOf(c)) {
    if (a.label == "Endpoint") ends.push_back(a.point);
  }
  // The neighbour of the dragged vertex: the second point for the start, the one before the last
  // for the end. On a line of two points that is the opposite end.
  if (ends.size() >= 2) return which == "start" ? ends[1] : ends[ends.size() - 2];
  return c.sceneMatrix().apply({0, 0});
}

std::optional<EndpointSnap> Snapping::snapEndpoint(const CanvasObject& line, std::string_view which, Point p) {
  // Runs before the active() check because it also clears the hint when snapping is off.
  const std::optional<ConnectionSnap> connection = snapToConnection(p);
  if (!active()) return std::nullopt;
  std::vector<Anchor> own = qs::anchorsOf(line);
  const bool start = which == "start";
  const auto dropFirstOrLast = [&](auto matches) {
    if (start) {
      const auto it = std::find_if(own.begin(), own.end(), matches);
      if (it != own.end()) own.erase(it);
    } else {
      const auto it = std::find_if(own.rbegin(), own.rend(), matches);
      // A reverse iterator's base is one past the element it refers to, so it is advanced once
      // before being turned into the position to erase.
      if (it != own.rend()) own.erase(std::next(it).base());
    }
  };
  // The dragged vertex and the midpoint of the segment beside it move with the pointer, so they
  // would always be near it and hold it in place.
  dropFirstOrLast([](const Anchor& a) { return a.label == "Endpoint"; });
  dropFirstOrLast([](const Anchor& a) { return a.id.rfind("segment:", 0) == 0; });
  // With a connection found, one of the line's own anchors has to be at least as near as that;
  // otherwise the whole reach applies.
  const double limit = connection ? std::hypot(connection->pt.x - p.x, connection->pt.y - p.y) : reach();
  if (const auto s = nearestAnchor(p, own, limit)) {
    // Replaces the hint that snapToConnection set for the connection now passed over.
    hint_ = s;
    return EndpointSnap{s->point, std::nullopt};
  }
  if (connection) return EndpointSnap{connection->pt, connection->bind};
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Moving elements: anchors, alignment and equal gaps

template <typename Shift>
Point Snapping::snapBox(const std::vector<const CanvasObject*>& moving, const std::vector<Anchor>& sources, Box box,
                        const Shift& shift) {
  InteractiveCanvas& canvas = ctx_.canvas();
  const double r = reach();
  // 1. One anchor laid exactly onto another's: no alignment, no guide.
  std::vector<Anchor> targets;
  for (CanvasObject* c : snapObjects(moving, inflate(box, 2 * r))) {
    std::vector<Anchor> anchors = qs::anchorsOf(*c);
    targets.insert(targets.end(), std::make_move_iterator(anchors.begin()), std::make_move_iterator(anchors.end()));
  }
  if (const auto pair = nearestAnchorPair(sources, targets, r)) {
    shift(pair->dx, pair->dy);
    // The shift writes positions straight into the elements, so the canvas has to be told about
    // each one.
    for (const CanvasObject* m : moving) canvas.elementChanged(*m);
    hint_ = pair->target;
    canvas.sceneMayHaveChanged();
    return {pair->dx, pair->dy};
  }
  // 2. Like edges and centres, each axis on its own.
  const double tol = GUIDE_TOLERANCE / ctx_.zoom();
  std::vector<Box> boxes;
  // Taken from the whole view rather than the box's surroundings, so elements far away across the
  // screen can still be aligned with.
  for (const auto& [c, b] : candidateBoxes(moving)) boxes.push_back(b);
  const auto ax = bestAlignment(boxes, box, true, tol);
  const auto ay = bestAlignment(boxes, box, false, tol);
  Point moved{ax ? ax->delta : 0, ay ? ay->delta : 0};
  if (ax || ay) {
    shift(moved.x, moved.y);
    // The local box follows the shift, because the gap step below measures from the aligned place
    // and picks its band by it.
    box.left += moved.x;
    box.top += moved.y;
  }
  // 3. A gap two others keep, on an axis that did not align.
  if (!ax) {
    if (const auto g = gapSnap(box, boxes, true, tol)) {
      shift(g->delta, 0);
      box.left += g->delta;
      moved.x += g->delta;
      guides_.push_back(guideLine(g->x1, g->y1, g->x2, g->y2));
    }
  }
  if (!ay) {
    if (const auto g = gapSnap(box, boxes, false, tol)) {
      shift(0, g->delta);
      box.top += g->delta;
      moved.y += g->delta;
      guides_.push_back(guideLine(g->x1, g->y1, g->x2, g->y2));
    }
  }
  // 4. Alignment guides across the whole view.
  const Box view = visibleArea();
  // Tested on the entry, not on the distance moved: a box already exactly in line has a correction
  // of 0 and still gets its guide.
  if (ax) guides_.push_back(guideLine(ax->coordinate, view.top, ax->coordinate, view.bottom()));
  if (ay) guides_.push_back(guideLine(view.left, ay->coordinate, view.right(), ay->coordinate));
  if (moved.x != 0 || moved.y != 0) {
    for (const CanvasObject* m : moving) canvas.elementChanged(*m);
  }
  for (const auto& g : guides_) canvas.add(g);
  if (!guides_.empty()) canvas.sceneMayHaveChanged();
  return moved;
}

void Snapping::smartSnap(CanvasObject* element) {
  // Comes before the active() check, so guides from an earlier step also vanish once snapping is
  // bypassed in the middle of a drag.
  clearSnapGuides();
  if (!element || !active()) return;
  snapBox({element}, qs::anchorsOf(*element), element->boundingBox(), [element](double dx, double dy) {
    element->left += dx;
    element->top += dy;
  });
}

Point Snapping::smartSnapGroup(const std::vector<CanvasObject*>& members) {
  clearSnapGuides();
  if (members.empty() || !active()) return {0, 0};
  if (members.size() == 1) {
    CanvasObject* only = members.front();
    const double left = only->left, top = only->top;
    smartSnap(only);
    // smartSnap returns nothing, so the correction is read off as the change in position.
    return {only->left - left, only->top - top};
  }
  Box box = members.front()->boundingBox();
  for (const CanvasObject* m : members) box = unionOf(box, m->boundingBox());
  // The selection's own anchors: those of its box.
  const Point c0{box.left, box.top}, c1{box.right(), box.top}, c2{box.right(), box.bottom()}, c3{box.left, box.bottom()};
  // Only the common box offers anchors here; those of the single members are not tried.
  const std::vector<Anchor> sources{{"center", "Center", box.center()}, {"vertex:0", "Corner", c0},
                                    {"top", "Edge midpoint", midpoint(c0, c1)}, {"vertex:1", "Corner", c1},
                                    {"right", "Edge midpoint", midpoint(c1, c2)}, {"vertex:2", "Corner", c2},
                                    {"bottom", "Edge midpoint", midpoint(c2, c3)}, {"vertex:3", "Corner", c3},
                                    {"left", "Edge midpoint", midpoint(c3, c0)}};
  const std::vector<const CanvasObject*> moving(members.begin(), members.end());
  return snapBox(moving, sources, box, [&members](double dx, double dy) {
    for (CanvasObject* m : members) {
      m->left += dx;
      m->top += dy;
    }
  });
}

void Snapping::clearSnapGuides() {
  hint_.reset();
  // With no guides the canvas is unchanged and needs no notice, but the hint above is reset either
  // way.
  if (guides_.empty()) return;
  for (const auto& g : guides_) ctx_.canvas().remove(g.get());
  guides_.clear();
  ctx_.canvas().sceneMayHaveChanged();
}

bool Snapping::toggleSnap() {
  DrawingEngine& engine = ctx_.engine();
  engine.settings.snapEnabled = !engine.settings.snapEnabled;
  // Guides of a drag in progress would otherwise stay on the canvas until the next move.
  if (!engine.settings.snapEnabled) clearSnapGuides();
  ctx_.canvas().requestRender(false);
  engine.emit();
  return engine.settings.snapEnabled;
}

ObjectPtr Snapping::guideLine(double x1, double y1, double x2, double y2) const {
  auto line = std::make_shared<Line>();
  const double z = ctx_.zoom();
  line->setPoints({x1, y1}, {x2, y2});
  line->setCenterPoint({(x1 + x2) / 2, (y1 + y2) / 2});
  line->stroke = Paint::colour("#8b5cf6");
  // Dividing by the zoom keeps the look constant on screen: at zoom 2 the line is 0.5 units wide
  // with dashes of 2, drawn as 1 and 4 pixels.
  line->strokeWidth = 1 / z;
  line->strokeDashArray = std::vector<double>{4 / z, 4 / z};
  line->selectable = false;
  line->evented = false;
  // This mark is what isGuideObject looks for, so elements never snap to a guide.
  line->props.set(SceneProp::isGuide, Json(true));
  return line;
}

// ---------------------------------------------------------------------------
// The hint

ObjectPtr Snapping::snapRing(Point p) {
  auto ring = std::make_shared<Circle>();
  const double z = ctx_.zoom();
  ring->radius = 7 / z;
  // The box has to match the diameter, twice the radius, so both are scaled by the zoom alike.
  ring->width = ring->height = 14 / z;
  ring->fill = Paint::null();
  ring->stroke = Paint::colour("#22d3ee");
  ring->strokeWidth = 2 / z;
  ring->selectable = false;
  ring->evented = false;
  ring->setCenterPoint(p);
  return ring;
}

void Snapping::drawSnapHint() {
  if (!hint_) {
    // The platform is called even without a hint, since one shown earlier has to be taken down.
    ctx_.platform().showSnapHint(false, 0, 0, "");
    return;
  }
  // Converted when drawn, not when found, so the stored scene point is placed by the view as it is
  // now.
  const Point at = ctx_.canvas().localFromScene(hint_->point);
  ctx_.platform().showSnapHint(true, at.x, at.y, hint_->label);
}

}  // namespace qs
