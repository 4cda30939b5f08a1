// Connectors: arrows, lines and splines, their end handles and end drags,
// the upright re-fit of a transformed arrow, and the upkeep that keeps
// bound ends on the anchors of their targets.
#include "connectors/connectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "canvas/circle.h"
#include "canvas/group.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "common/numbers.h"
#include "connectors/anchors.h"
#include "connectors/line_ends.h"
#include "core/drawing_engine.h"
#include "core/element_kinds.h"
#include "ink/path_wobble.h"

namespace qs {

namespace {

// Start comes first: index 0 of what bindingTargets returns is the start because it follows this
// order.
constexpr SceneProp kBinds[2] = {SceneProp::qsStartBind, SceneProp::qsEndBind};

bool isLineKind(std::string_view kind) { return kind == "line" || kind == "spline"; }

// Only the presence of the property counts, so a connector whose binding readBinding can't parse
// still gets a place in the index and a visit from fitConnector.
bool hasBinding(const CanvasObject& o) { return o.props.has(SceneProp::qsStartBind) || o.props.has(SceneProp::qsEndBind); }

// The ids a connector's bindings name, start first ("" for an end bound to
// nothing).
std::array<std::string, 2> bindingTargets(const CanvasObject& o) {
  std::array<std::string, 2> out;
  for (size_t i = 0; i < 2; ++i) {
    // A missing binding, one without an id and one whose id is not a string all leave the entry
    // empty, so callers have a single case for an end with no target.
    const Json* b = o.props.get(kBinds[i]);
    const Json* target = b ? b->find("id") : nullptr;
    if (target && target->isString()) out[i] = target->asString();
  }
  return out;
}

// The stored ends of qsArrow, when all four are numbers.
std::optional<ArrowEnds> storedEnds(const CanvasObject& o) {
  const Json* record = o.props.get(SceneProp::qsArrow);
  if (!record || !record->isObject()) return std::nullopt;
  double v[4];
  const char* keys[4] = {"x1", "y1", "x2", "y2"};
  for (int i = 0; i < 4; ++i) {
    const Json* n = record->find(keys[i]);
    // One missing or non-numeric coordinate gives up the whole record, so callers never combine a
    // stored coordinate with a default one.
    if (!n || !n->isNumber()) return std::nullopt;
    v[i] = n->asNumber();
  }
  return ArrowEnds{{v[0], v[1]}, {v[2], v[3]}};
}

// The ends as drawn; an end that reads back through the group's placement
// within a rounding error of its stored point is the stored point.
std::optional<ArrowEnds> currentEnds(const CanvasObject& o) {
  const auto drawn = arrowEnds(o);
  const auto stored = storedEnds(o);
  // Either source may be missing: the other is then used as it is, and the result is empty only
  // when neither can be read.
  if (!drawn) return stored;
  if (!stored) return drawn;
  ArrowEnds out = *drawn;
  auto settle = [](Point& p, Point s) {
    // The tolerance grows with the coordinates: for a stored point at (5000, 20) it is 5e-6, and
    // it never drops below 1e-9. Settling onto the stored value matters because fitConnector
    // compares ends with ==; without it, rounding alone would make an unmoved arrow look changed
    // and be rebuilt in pass after pass.
    const double scale = std::max({1.0, std::fabs(s.x), std::fabs(s.y)});
    if (std::hypot(p.x - s.x, p.y - s.y) <= 1e-9 * scale) p = s;
  };
  settle(out.p1, stored->p1);
  settle(out.p2, stored->p2);
  return out;
}

// Gathers the ids of an element and, through nested groups, of its members, since a connector may
// be bound to a member and must follow when the whole group moves.
void collectIds(const CanvasObject& o, std::unordered_set<std::string>& out) {
  if (o.props.has(SceneProp::qsId)) out.emplace(o.props.text(SceneProp::qsId));
  if (o.type() == ObjectType::Group) {
    for (const auto& m : static_cast<const Group&>(o).objects()) collectIds(*m, out);
  }
}

}  // namespace

// Every element by qsId (the first of equal ids, group members included,
// as findById finds them), and the top-level bound connectors by the ids
// of their targets. Built by every full pass and after every load or
// history step; a pass that follows a move uses it to visit only what is
// bound to the moved elements.
struct Connectors::Index {
  // Together with std::equal_to<>, this lets the maps be searched with a string_view without first
  // building a std::string.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class T>
  using ByText = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
  // Set only when every bound connector has an id of its own. While it is false, followMoved and
  // followChanged refuse and updateConnectors falls back to a full pass.
  bool valid = false;
  // The targets named by bindings only.
  ByText<std::weak_ptr<CanvasObject>> byId;
  struct Bound {
    // Held weakly, so the index doesn't keep a removed element alive; a failed lock tells
    // boundToThese that the index is stale.
    std::weak_ptr<CanvasObject> element;
    // The place in the canvas's top-level list when the index was built. Follow passes sort by it
    // and so fit connectors in the order a full pass would.
    size_t position = 0;
    // The ids its bindings named when the index was made, start first
    // ("" for an end bound to nothing).
    std::array<std::string, 2> targets;
  };
  // Keyed by the connector's own id, not by the ids of its targets.
  ByText<Bound> connectors;
  // From a target's id to the ids of the connectors bound to it. A connector with both ends on the
  // same target is listed twice there; boundToThese drops the repeat.
  ByText<std::vector<std::string>> boundTo;
};

// ---------------------------------------------------------------------------
// Ends and handles

CanvasObject* Connectors::selectedArrow() const {
  // Answers for any kind flagged as a connector, so lines and splines get end handles through this
  // as well as arrows.
  CanvasObject* active = ctx_.canvas().activeObject();
  if (!active) return nullptr;
  return kindOf(*active).connector ? active : nullptr;
}

// Arrows report their ends directly. Other elements are read through their anchors: the first and
// the last one labelled "Endpoint" count, so with three such anchors A, B, C the ends are A and C.
std::optional<ArrowEnds> Connectors::arrowEndpoints(const CanvasObject& element) const {
  if (element.props.text(SceneProp::qsKind) == "arrow") return arrowEnds(element);
  const std::vector<Anchor> anchors = anchorsOf(element);
  const Anchor* first = nullptr;
  const Anchor* last = nullptr;
  int count = 0;
  for (const Anchor& a : anchors) {
    if (a.label != "Endpoint") continue;
    if (!first) first = &a;
    last = &a;
    ++count;
  }
  // With a single such anchor, first and last would be the same point and both handles would lie
  // on top of each other, so the element is treated as having no ends.
  if (count < 2) return std::nullopt;
  return ArrowEnds{first->point, last->point};
}

void Connectors::drawArrowEndpoints(DisplayList& out) const {
  const CanvasObject* connector = selectedArrow();
  if (!connector) return;
  const auto ends = arrowEndpoints(*connector);
  if (!ends) return;
  const InteractiveCanvas& canvas = ctx_.canvas();
  // Each end travels with the property that holds its binding, which later picks between the bound
  // and the free handle colour.
  const std::pair<Point, SceneProp> handles[2] = {{ends->p1, SceneProp::qsStartBind}, {ends->p2, SceneProp::qsEndBind}};
  for (const auto& [point, bind] : handles) {
    // Only the centre is converted; the radius is added afterwards and is not scaled here.
    // hitArrowEndpoint divides its reach by the zoom because it works in scene units instead.
    const Point at = canvas.localFromScene(point);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) continue;
    out.beginPath();
    out.ellipse(at.x, at.y, ENDPOINT_R, ENDPOINT_R, 0, 2 * std::numbers::pi, false);
    out.fillColour(kHandleFill, false);
    DisplayList::StrokeStyle s;
    s.colour = connector->props.has(bind) ? kBoundHandle : kFreeHandle;
    s.width = 2;
    out.stroke(s);
  }
}

std::optional<std::string> Connectors::hitArrowEndpoint(const CanvasObject& connector, Point p) const {
  const auto ends = arrowEndpoints(connector);
  if (!ends) return std::nullopt;
  // The reach is in scene units and 4 wider than the drawn handle before scaling: at zoom 2 it is
  // (ENDPOINT_R + 4) / 2.
  const double reach = (ENDPOINT_R + 4) / ctx_.zoom();
  // The start is tested first, so on a connector short enough for both handles to be within reach,
  // the start is the one grabbed.
  if (std::hypot(p.x - ends->p1.x, p.y - ends->p1.y) <= reach) return "start";
  if (std::hypot(p.x - ends->p2.x, p.y - ends->p2.y) <= reach) return "end";
  return std::nullopt;
}

std::optional<ConnectionSnap> Connectors::connectionAt(Point p, const CanvasObject* exclude) {
  DrawingEngine& engine = ctx_.engine();
  // The engine's own snap has priority; the search below runs only when that finds nothing, and it
  // alone honours `exclude`.
  if (auto hit = engine.snapToConnection(p)) return hit;
  if (!ctx_.settings().snapEnabled || ctx_.snapBypassed()) return std::nullopt;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  // Dividing by the zoom turns the snap radius into scene units: a radius of 10 at zoom 2 reaches
  // 5 units.
  const double reach = ctx_.settings().snapRadius / ctx_.zoom();
  // The square is only a coarse filter. Its corners lie farther from p than the reach, so each
  // anchor's distance is still measured against the limit below.
  const Box box{p.x - reach, p.y - reach, 2 * reach, 2 * reach};
  std::optional<ConnectionSnap> best;
  double bestDistance = reach;
  for (CanvasObject* o : ctx_.canvas().objectsTouching(box)) {
    // An element without an id can't be offered, because a binding refers to its target by id
    // alone.
    if (o == exclude || o->excludeFromExport || !o->visible || !o->props.has(SceneProp::qsId)) continue;
    if (!isConnectableElement(*o) || engine.isTransient(o) || o == dragRing_.get()) continue;
    const auto anchor = nearestAnchor(p, anchorsOf(*o), bestDistance);
    if (!anchor) continue;
    // The distance found becomes the limit for the next element. With a reach of 5 and a first
    // anchor 3 away, the remaining elements are searched within 3, so the closest anchor wins
    // whatever the order of the list.
    bestDistance = std::hypot(anchor->point.x - p.x, anchor->point.y - p.y);
    best = ConnectionSnap{anchor->point, Binding{std::string(o->props.text(SceneProp::qsId)), anchor->id}};
  }
  return best;
}

// ---------------------------------------------------------------------------
// End drags

void Connectors::beginEndpointDrag(Point p) {
  // A press that misses both handles changes nothing, so the caller's normal handling of the press
  // can go on.
  CanvasObject* connector = selectedArrow();
  if (!connector) return;
  if (auto which = hitArrowEndpoint(*connector, p)) {
    // Ends any transform already in progress on the canvas; otherwise it could move the whole
    // element while the drag moves one of its ends.
    ctx_.canvas().endCurrentTransform();
    // The drag takes shared ownership, because the element may be replaced while the drag lasts.
    // draggedConnector still needs the old element then, to read its id.
    endpointDrag_ = EndpointDrag{ctx_.canvas().shared(connector), *which, std::nullopt};
    endpointSnap_.reset();
    // Selecting is switched off for the length of the drag; endEndpointDrag sets it again from the
    // current tool.
    ctx_.canvas().selection = false;
  }
}

CanvasObject* Connectors::draggedConnector() {
  if (!endpointDrag_ || !endpointDrag_->arrow) return nullptr;
  InteractiveCanvas& canvas = ctx_.canvas();
  CanvasObject* current = endpointDrag_->arrow.get();
  // The usual case: the element held by the drag is still at the top level of the canvas.
  if (canvas.indexOf(current) >= 0) return current;
  // Swapped for a rebuilt element: the drag goes on with the element that
  // now carries its id.
  const std::string id(current->props.text(SceneProp::qsId));
  // An element without an id can't be traced to its replacement, so the drag then has nothing to
  // act on.
  CanvasObject* found = id.empty() ? nullptr : ctx_.engine().findById(id);
  if (!found || canvas.indexOf(found) < 0) return nullptr;
  endpointDrag_->arrow = canvas.shared(found);
  return found;
}

void Connectors::showDragRing() {
  // The previous ring goes first, so repeated drag steps leave at most one ring on the canvas, and
  // none once the end no longer snaps.
  clearDragRing();
  if (!endpointSnap_) return;
  dragRing_ = ctx_.engine().snapRing(*endpointSnap_);
  if (!dragRing_) return;
  // connectionAt passes over elements with this flag, so the ring can't become a snap target
  // itself.
  dragRing_->excludeFromExport = true;
  dragRing_->selectable = false;
  dragRing_->evented = false;
  ctx_.canvas().add(dragRing_);
}

void Connectors::clearDragRing() {
  if (!dragRing_) return;
  ctx_.canvas().remove(dragRing_.get());
  dragRing_.reset();
}

void Connectors::dragEndpoint(Point p) {
  // Looked up again at each step, since the step before has usually replaced the arrow with a
  // rebuilt one.
  CanvasObject* connector = draggedConnector();
  if (!connector) return;
  DrawingEngine& engine = ctx_.engine();
  InteractiveCanvas& canvas = ctx_.canvas();
  const bool start = endpointDrag_->which == "start";
  const std::string_view kind = connector->props.text(SceneProp::qsKind);
  if (kind == "arrow") {
    if (!connector->props.has(SceneProp::qsArrow)) return;
    auto options = arrowRebuildOptions(*connector, ctx_.style().stroke);
    if (!options) return;
    // The stored ends are preferred, so that the end that is not dragged keeps exactly the same
    // coordinates over many rebuilds.
    const ArrowEnds ends = storedEnds(*connector).value_or(ArrowEnds{{options->x1, options->y1}, {options->x2, options->y2}});
    const Point other = start ? ends.p2 : ends.p1;
    // The dragged arrow is no snap candidate of its own; without a hit the
    // end turns about the arrow's other end.
    const auto snap = engine.snapToConnection(p);
    const Point candidate =
        snap ? snap->pt : engine.anglePoint(engine.snapping.endpointOrigin(*connector, endpointDrag_->which), p);
    // The start is the tail (x1, y1) and the end is the head (x2, y2); the dragged one takes the
    // candidate point and the other one stays.
    const Point tail = start ? candidate : other;
    const Point head = start ? other : candidate;
    options->x1 = tail.x;
    options->y1 = tail.y;
    options->x2 = head.x;
    options->y2 = head.y;
    ObjectPtr rebuilt = buildArrow(*options);
    if (!rebuilt) return;
    // Only the binding of the end that stays is handed to the rebuilt arrow. The dragged end's new
    // binding waits in endpointDrag_ until endEndpointDrag writes it. fitConnector spares a
    // dragged line but not a dragged arrow, so an old binding left on this end would pull it back
    // to its anchor.
    const SceneProp kept = start ? SceneProp::qsEndBind : SceneProp::qsStartBind;
    const Json* keptBind = connector->props.get(kept);
    swapArrow(connector, rebuilt, start ? nullptr : keptBind, start ? keptBind : nullptr);
    // If the replacement did not take place, the drag state is left as it was and goes on pointing
    // at the old arrow.
    if (canvas.indexOf(rebuilt.get()) < 0) return;
    canvas.setActiveObject(rebuilt);
    endpointDrag_->arrow = rebuilt;
    endpointSnap_ = snap ? std::optional<Point>(snap->pt) : std::nullopt;
    endpointDrag_->bind = snap ? std::optional<Binding>(snap->bind) : std::nullopt;
  } else if (isLineKind(kind)) {
    // A plain two-point line may be replaced by a path here, so from this point on only `path` may
    // be used, not `connector`.
    CanvasObject* path = ensureLinePath(connector);
    if (!path) return;
    endpointDrag_->arrow = canvas.shared(path);
    // Onto the line's own other points (free) or a connection (bound);
    // else the end turns about the line's neighbouring point.
    const std::string which = endpointDrag_->which;
    const auto snap = engine.snapping.snapEndpoint(*path, which, p);
    const Point to = snap ? snap->pt : engine.anglePoint(engine.snapping.endpointOrigin(*path, which), p);
    moveLineEnd(*path, which, to);
    // A snap may carry no binding: on one of the line's own points the end is placed exactly but
    // stays free.
    endpointDrag_->bind = snap ? snap->bind : std::nullopt;
    endpointSnap_ = snap ? std::optional<Point>(snap->pt) : std::nullopt;
    canvas.setActiveObject(canvas.shared(path));
  } else {
    return;
  }
  // Follows the geometry in both branches, because the ring is drawn from the endpointSnap_ they
  // have just set.
  showDragRing();
  canvas.requestRender();
  if (engine.onGeom) engine.onGeom();
}

void Connectors::cancelEndpointDrag() {
  // Only the state of the drag is dropped. The element keeps the shape the last drag step gave it,
  // and nothing is committed.
  endpointDrag_.reset();
  endpointSnap_.reset();
  clearDragRing();
}

void Connectors::endEndpointDrag() {
  if (!endpointDrag_) {
    clearDragRing();
    return;
  }
  // Must come before the reset, because the lookup reads endpointDrag_ and may move it on to a
  // replacement; the copy below then holds the right element.
  CanvasObject* connector = draggedConnector();
  const EndpointDrag drag = *endpointDrag_;
  endpointDrag_.reset();
  endpointSnap_.reset();
  clearDragRing();
  InteractiveCanvas& canvas = ctx_.canvas();
  canvas.selection = ctx_.tool() == ToolId::Select;
  // When the element has left the canvas, the drag state is already cleared and there is nothing
  // to bind or commit.
  if (!connector) return;
  const SceneProp prop = drag.which == "start" ? SceneProp::qsStartBind : SceneProp::qsEndBind;
  if (drag.bind) {
    connector->props.set(prop, bindingJson(*drag.bind));
  } else {
    // An end dropped in the open loses its old binding; otherwise the next pass would move it back
    // to the former anchor.
    connector->props.erase(prop);
  }
  canvas.setActiveObject(canvas.shared(connector));
  canvas.requestRender();
  ctx_.commit();
}

// ---------------------------------------------------------------------------
// Rebuilds

void Connectors::swapArrow(CanvasObject* old, const ObjectPtr& rebuilt, const Json* startBind, const Json* endBind) {
  // Properties are set before the swap, so the arrow enters the canvas with its kind and bindings
  // complete. startBind and endBind may point into the old arrow's own properties and are copied
  // here while that arrow is certainly unchanged; null leaves the end without a binding from this
  // call.
  rebuilt->props.set(SceneProp::qsKind, Json("arrow"));
  if (startBind) rebuilt->props.set(SceneProp::qsStartBind, *startBind);
  if (endBind) rebuilt->props.set(SceneProp::qsEndBind, *endBind);
  // Keeps the old arrow alive past replaceObject. noteReplaced still compares its address with
  // what the index holds, which would fail if the object had already been freed.
  const ObjectPtr keep = ctx_.canvas().shared(old);
  ctx_.engine().replaceObject(old, rebuilt);
  if (ctx_.canvas().indexOf(rebuilt.get()) >= 0) noteReplaced(old, rebuilt);
}

void Connectors::bakeArrowTransform(CanvasObject* element) {
  if (!element || element->props.text(SceneProp::qsKind) != "arrow") return;
  // Compares where the ends are drawn with where they are stored: a transform moves the first but
  // not the second, so a difference means there is something to bake in.
  const auto ends = arrowEndpoints(*element);
  const auto stored = storedEnds(*element);
  if (!ends || !element->props.has(SceneProp::qsArrow)) return;
  if (stored) {
    const double dx1 = stored->p1.x - ends->p1.x, dy1 = stored->p1.y - ends->p1.y;
    const double dx2 = stored->p2.x - ends->p2.x, dy2 = stored->p2.y - ends->p2.y;
    // All four offsets are taken as one length. One end displaced by (3, 4) gives 5 and a rebuild,
    // while rounding noise stays below 1e-5 and leaves the element and its identity alone. Without
    // readable stored ends there is no comparison and the arrow is rebuilt.
    if (std::sqrt(dx1 * dx1 + dy1 * dy1 + dx2 * dx2 + dy2 * dy2) < 1e-5) return;
  }
  auto options = arrowRebuildOptions(*element, ctx_.style().stroke);
  if (!options) return;
  ObjectPtr rebuilt = buildArrow(*options);
  if (!rebuilt) return;
  swapArrow(element, rebuilt, element->props.get(SceneProp::qsStartBind), element->props.get(SceneProp::qsEndBind));
}

// Returns a new arrow without touching the scene. The kind and the bindings are not set here, so a
// caller that puts it in place must supply them, as swapArrow does.
ObjectPtr Connectors::rebuildArrowAtLevel(const CanvasObject& arrow, int level) {
  if (!arrow.props.has(SceneProp::qsArrow)) return nullptr;
  auto options = arrowRebuildOptions(arrow, ctx_.style().stroke);
  if (!options) return nullptr;
  options->sloppiness = level;
  return buildArrow(*options);
}

void Connectors::setArrowRoute(const std::string& route) {
  DrawingEngine& engine = ctx_.engine();
  // View-only mode leaves the style alone too, unlike setArrowCap, which still records the new
  // cap.
  if (engine.viewOnly) return;
  engine.style.arrowRoute = route;
  // The whole selection is passed, so elements that are not arrows remain selected after the
  // rebuild.
  rebuildArrows(engine.getSelection(), [&](ArrowOptions& options) { options.route = route; });
}

void Connectors::setArrowCap(const std::string& which, const std::string& kind) {
  DrawingEngine& engine = ctx_.engine();
  const bool start = which == "start";
  (start ? engine.style.arrowStartCap : engine.style.arrowEndCap) = kind;
  // Only arrows are collected, so after a rebuild the selection consists of arrows alone.
  std::vector<ObjectPtr> arrows;
  if (!engine.viewOnly) {
    for (const ObjectPtr& o : engine.getSelection()) {
      if (o->props.text(SceneProp::qsKind) == "arrow" && o->props.has(SceneProp::qsArrow)) arrows.push_back(o);
    }
  }
  // With no arrow to change, only the style differs: listeners are told, and no commit is made.
  if (arrows.empty()) {
    engine.emit();
    return;
  }
  rebuildArrows(arrows, [&](ArrowOptions& options) { (start ? options.startCap : options.endCap) = kind; });
}

void Connectors::rebuildArrows(const std::vector<ObjectPtr>& elements,
                               const std::function<void(ArrowOptions&)>& adjust) {
  DrawingEngine& engine = ctx_.engine();
  InteractiveCanvas& canvas = ctx_.canvas();
  // The selection is dropped before its elements are replaced and is made anew from `again` at the
  // end.
  canvas.discardActiveObject();
  std::vector<ObjectPtr> again;
  for (const ObjectPtr& o : elements) {
    // The original is entered first and overwritten only after a successful swap, so elements that
    // are not arrows and arrows that can't be rebuilt stay selected in their old order.
    again.push_back(o);
    if (!o->props.has(SceneProp::qsArrow)) continue;
    auto options = arrowRebuildOptions(*o, engine.style.stroke);
    if (!options) continue;
    adjust(*options);
    ObjectPtr rebuilt = buildArrow(*options);
    if (!rebuilt) continue;
    swapArrow(o.get(), rebuilt, o->props.get(SceneProp::qsStartBind), o->props.get(SceneProp::qsEndBind));
    if (canvas.indexOf(rebuilt.get()) >= 0) again.back() = rebuilt;
  }
  engine.selectObjects(again);
  canvas.requestRender();
  // A single commit covers all the arrows changed in the loop.
  engine.commit();
}

// Gives back the element to work on, which is a different object when a plain line was converted;
// the pointer passed in must not be used afterwards. Null means the element can't be edited as a
// path.
CanvasObject* Connectors::ensureLinePath(CanvasObject* element) {
  if (!element) return nullptr;
  const std::string_view kind = element->props.text(SceneProp::qsKind);
  if (!isLineKind(kind)) return nullptr;
  if (element->type() == ObjectType::Line) {
    const auto ends = arrowEndpoints(*element);
    if (!ends || !std::isfinite(ends->p1.x) || !std::isfinite(ends->p1.y) || !std::isfinite(ends->p2.x) ||
        !std::isfinite(ends->p2.y)) {
      return nullptr;
    }
    // A path whose own coordinates are the scene's: the line's whole
    // transform is in its end points.
    auto path = std::make_shared<Path>();
    PathCommands commands;
    commands.emplace_back('M', std::initializer_list<double>{ends->p1.x, ends->p1.y});
    commands.emplace_back('L', std::initializer_list<double>{ends->p2.x, ends->p2.y});
    path->setCommands(commands);
    // Placing the path at the centre of its own geometry cancels any offset: M 10 20 L 30 60 has
    // its centre at (20, 40) and is put at (20, 40), so path and scene coordinates agree.
    path->setCenterPoint(path->geometryCenter());
    path->stroke = element->stroke;
    path->strokeWidth = element->strokeWidth;
    path->strokeDashArray = element->strokeDashArray;
    path->opacity = element->opacity;
    path->strokeUniform = element->strokeUniform;
    path->strokeLineJoin = LineJoin::Round;
    path->strokeLineCap = LineCap::Round;
    path->fill = Paint::null();
    path->props.set(SceneProp::qsKind, Json(std::string(kind)));
    // Without the bindings the converted line would no longer follow its targets.
    for (SceneProp bind : kBinds) {
      if (const Json* b = element->props.get(bind)) path->props.set(bind, *b);
    }
    if (const Json* line = element->props.get(SceneProp::qsLine)) path->props.set(SceneProp::qsLine, *line);
    const ObjectPtr keep = ctx_.canvas().shared(element);
    ctx_.engine().replaceObject(element, path);
    if (ctx_.canvas().indexOf(path.get()) < 0) return nullptr;
    noteReplaced(element, path);
    element = path.get();
  }
  if (element->type() != ObjectType::Path) return nullptr;
  if (!element->props.has(SceneProp::qsLine)) {
    // The commands as they stand become the unwobbled base at level 0, with a fresh seed. An
    // existing record is kept, so a later call does not take already wobbled commands for the
    // base.
    Json base = pathCommandListJson(static_cast<const Path&>(*element).commands());
    element->props.set(SceneProp::qsLine, Json::object({{"base", std::move(base)}, {"level", 0}, {"seed", ctx_.nextSeed()}}));
    ctx_.canvas().elementChanged(*element);
  }
  return element;
}

bool Connectors::moveLineEnd(CanvasObject& path, std::string_view which, Point p) {
  if (path.type() != ObjectType::Path) return false;
  // Computed in full before anything is written, so a failure leaves the path as it was.
  auto moved = moveLineEndGeometry(static_cast<const Path&>(path), which, p);
  if (!moved) return false;
  // The record and the drawn commands come from the same result and are updated together; changing
  // only one would let the stored line and the visible one drift apart.
  path.props.set(SceneProp::qsLine, std::move(moved->line));
  ctx_.engine().setPathInPlace(path, moved->drawn);
  ctx_.canvas().elementChanged(path);
  return true;
}

double Connectors::effectiveTension() const {
  // The style's tension counts only while the spline tool is active; for other tools it is 0.
  return ctx_.tool() == ToolId::Spline ? ctx_.style().splineTension : 0;
}

std::vector<Point> Connectors::arrowRoutePoints(const CanvasObject& element) const {
  // The qualifier is essential: the unqualified name would find this method and call it without
  // end.
  return qs::arrowRoutePoints(element);
}

// ---------------------------------------------------------------------------
// Upkeep

void Connectors::rebuildIndex() {
  // Filled separately and installed at the end, so the previous index stays in place until the new
  // one is ready.
  auto index = std::make_shared<Index>();
  const auto& objects = ctx_.canvas().objects();
  bool complete = true;
  for (size_t i = 0; i < objects.size(); ++i) {
    const ObjectPtr& o = objects[i];
    if (!hasBinding(*o)) continue;
    const std::string id(o->props.text(SceneProp::qsId));
    const std::array<std::string, 2> targets = bindingTargets(*o);
    // emplace refuses a second connector with the same id. That one and any without an id are left
    // out, which makes the index incomplete. Its targets are not entered either, so each id in
    // boundTo also has an entry in connectors.
    if (id.empty() || !index->connectors.emplace(id, Index::Bound{o, i, targets}).second) {
      complete = false;
      continue;
    }
    for (const std::string& target : targets) {
      if (!target.empty()) index->boundTo[target].push_back(id);
    }
  }
  // The elements bindings name, group members included; of equal ids the
  // first, as findById finds it.
  if (!index->boundTo.empty()) {
    // The lambda receives itself as `self` because it can't refer to its own name while it walks
    // nested groups.
    auto add = [&](auto& self, const ObjectPtr& e) -> void {
      if (e->props.has(SceneProp::qsId)) {
        const std::string_view id = e->props.text(SceneProp::qsId);
        // Only ids named by some binding are kept, which keeps the map small, and the first
        // element found with an id stays.
        if (index->boundTo.find(id) != index->boundTo.end() && index->byId.find(id) == index->byId.end()) {
          index->byId.emplace(std::string(id), e);
        }
      }
      if (e->type() == ObjectType::Group) {
        for (const auto& m : static_cast<const Group&>(*e).objects()) self(self, m);
      }
    };
    for (const ObjectPtr& o : objects) add(add, o);
  }
  // An incomplete index is installed all the same: targetOf needs byId during the full pass, while
  // the follow passes check this flag.
  index->valid = complete;
  index_ = std::move(index);
}

void Connectors::noteReplaced(CanvasObject* old, const ObjectPtr& replacement) {
  if (!index_ || !old) return;
  // The id is read from the replacement, so the call must come after it has received its id.
  const std::string id(replacement->props.text(SceneProp::qsId));
  if (id.empty()) return;
  auto it = index_->byId.find(id);
  // The address is compared as well as the id. When two elements share an id, replacing the one
  // the index doesn't hold must not take over the entry.
  if (it != index_->byId.end() && it->second.lock().get() == old) it->second = replacement;
  auto c = index_->connectors.find(id);
  if (c != index_->connectors.end() && c->second.element.lock().get() == old) c->second.element = replacement;
}

CanvasObject* Connectors::targetOf(const std::string& id) const {
  if (!index_) return nullptr;
  auto it = index_->byId.find(std::string_view(id));
  // Null for an id not in the index as well as for an element that has since been destroyed;
  // callers then leave the end where it is.
  return it == index_->byId.end() ? nullptr : it->second.lock().get();
}

void Connectors::fitConnector(CanvasObject* e, const std::vector<CanvasObject*>& skip) {
  if (!e || !hasBinding(*e)) return;
  InteractiveCanvas& canvas = ctx_.canvas();
  // Members of a multiple selection and elements being moved are left alone, and leftUnfitted_
  // records that the pass did not settle every connector.
  if ((canvas.hasMultiSelection() && canvas.isSelected(e)) || std::find(skip.begin(), skip.end(), e) != skip.end()) {
    leftUnfitted_ = true;
    return;
  }
  ++lastPassVisits_;
  const std::string_view kind = e->props.text(SceneProp::qsKind);
  if (isLineKind(kind)) {
    // The end being dragged follows the pointer; fitting it to its old binding now would work
    // against the drag.
    if (endpointDrag_ && endpointDrag_->arrow.get() == e) {
      leftUnfitted_ = true;
      return;
    }
    // May replace `e`, so the code below works on `line` only.
    CanvasObject* line = ensureLinePath(e);
    if (!line) return;
    bool changed = false;
    for (SceneProp bind : kBinds) {
      const Json* b = line->props.get(bind);
      const auto binding = b ? readBinding(*b) : std::nullopt;
      if (!binding) continue;
      // A binding whose target can't be found is kept and its end is not moved, so it can connect
      // again when the target returns.
      if (const CanvasObject* target = targetOf(binding->id)) {
        // |= doesn't short-circuit, so the second end is moved even when the first has already
        // changed.
        changed |= moveLineEnd(*line, bind == SceneProp::qsStartBind ? "start" : "end",
                               connectionPoint(*target, binding->point));
      }
    }
    if (changed) ++lastPassChanges_;
    return;
  }
  if (!e->props.has(SceneProp::qsArrow)) return;
  // Starts from the ends as drawn, so an end without a usable binding stays where the user sees it
  // and only bound ends are overwritten.
  auto ends = currentEnds(*e);
  if (!ends) return;
  for (SceneProp bind : kBinds) {
    const Json* b = e->props.get(bind);
    const auto binding = b ? readBinding(*b) : std::nullopt;
    if (!binding) continue;
    if (const CanvasObject* target = targetOf(binding->id)) {
      (bind == SceneProp::qsStartBind ? ends->p1 : ends->p2) = connectionPoint(*target, binding->point);
    }
  }
  const auto stored = storedEnds(*e);
  // Exact comparison works because currentEnds has already settled rounding. It is also what lets
  // repeated passes come to rest: an arrow already at its anchors is not rebuilt.
  if (stored && stored->p1.x == ends->p1.x && stored->p1.y == ends->p1.y && stored->p2.x == ends->p2.x &&
      stored->p2.y == ends->p2.y) {
    return;
  }
  auto options = arrowRebuildOptions(*e, ctx_.style().stroke);
  if (!options) return;
  options->x1 = ends->p1.x;
  options->y1 = ends->p1.y;
  options->x2 = ends->p2.x;
  options->y2 = ends->p2.y;
  ObjectPtr rebuilt = buildArrow(*options);
  if (!rebuilt) return;  // an end that is not finite: the arrow stays as it is
  swapArrow(e, rebuilt, e->props.get(SceneProp::qsStartBind), e->props.get(SceneProp::qsEndBind));
  ++lastPassChanges_;
}

void Connectors::fullPass() {
  rebuildIndex();
  // A copy, because fitConnector can replace elements in the canvas's list while the loop runs;
  // its shared pointers also keep replaced elements alive until the end.
  const std::vector<ObjectPtr> elements = ctx_.canvas().objects();
  std::vector<CanvasObject*> skip;
  DrawingEngine& engine = ctx_.engine();
  // A grabbed element takes precedence over the canvas's own transform, the same choice
  // updateConnectors makes for `moved`.
  if (engine.grabbed) {
    skip.push_back(engine.grabbed.get());
  } else if (ctx_.canvas().isTransforming()) {
    for (const auto& o : ctx_.canvas().selectedObjects()) skip.push_back(o.get());
  }
  for (const auto& o : elements) fitConnector(o.get(), skip);
}

bool Connectors::followMoved(const std::vector<CanvasObject*>& moved) {
  if (!index_ || !index_->valid) return false;
  // The ids the moved elements carry, group members included; an element
  // the index does not know means the scene changed since it was built.
  std::unordered_set<std::string> ids;
  for (CanvasObject* m : moved) {
    const std::string_view id = m->props.text(SceneProp::qsId);
    if (!id.empty()) {
      auto it = index_->byId.find(id);
      // The id alone is not enough: a different object under the same id means the index describes
      // an earlier scene, and false sends the caller to the full pass.
      if (it != index_->byId.end() && it->second.lock().get() != m) return false;
    }
    collectIds(*m, ids);
  }
  std::vector<std::pair<size_t, ObjectPtr>> visit;
  if (!boundToThese(ids, visit)) return false;
  // Bindings are discovered in arbitrary order. Found at positions 7 and 2, the connectors are
  // fitted as 2 and 7, as in a full pass.
  std::sort(visit.begin(), visit.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [position, element] : visit) {
    if (ctx_.canvas().indexOf(element.get()) < 0) continue;
    // Passing `moved` as the skip list keeps a connector that is itself being moved from being
    // pulled back to its anchors in mid-move.
    fitConnector(element.get(), moved);
  }
  return true;
}

bool Connectors::boundToThese(const std::unordered_set<std::string>& ids, std::vector<std::pair<size_t, ObjectPtr>>& visit) const {
  // The connectors bound to them, and those bound to these in turn.
  std::vector<std::string> queue(ids.begin(), ids.end());
  std::unordered_set<std::string> seen;
  // Connectors the caller has already entered count as seen, so followChanged doesn't fit them
  // twice.
  for (const auto& [position, element] : visit) seen.emplace(element->props.text(SceneProp::qsId));
  // The queue grows while it is read, hence the index instead of iterators. If C is bound to A and
  // D to C, moving A puts C in the queue and C then brings in D.
  for (size_t i = 0; i < queue.size(); ++i) {
    auto it = index_->boundTo.find(queue[i]);
    if (it == index_->boundTo.end()) continue;
    for (const std::string& c : it->second) {
      // Also ends cycles: two connectors bound to each other are each entered once.
      if (!seen.insert(c).second) continue;
      const auto& bound = index_->connectors.at(c);
      ObjectPtr element = bound.element.lock();
      // A connector that no longer exists means the index is out of date. `visit` may be partly
      // filled by then, but the callers give it up on false.
      if (!element) return false;
      visit.emplace_back(bound.position, std::move(element));
      queue.push_back(c);
    }
  }
  return true;
}

bool Connectors::followChanged(const std::vector<ObjectPtr>& changed) {
  if (!index_ || !index_->valid) return false;
  // Each changed element, group members included, must be what the index
  // holds under its id: one it does not know means the scene changed
  // since it was built.
  std::unordered_set<std::string> ids;
  bool known = true;
  auto check = [&](auto& self, const CanvasObject& e) -> void {
    const std::string_view id = e.props.text(SceneProp::qsId);
    if (!id.empty()) {
      auto it = index_->byId.find(id);
      // A known id must belong to this very object. An id missing from byId is harmless unless a
      // binding names it: then the target was not in the scene when the index was built, and its
      // connectors need a full pass.
      if (it != index_->byId.end() ? it->second.lock().get() != &e : index_->boundTo.count(id) != 0) known = false;
      ids.emplace(id);
    }
    if (e.type() == ObjectType::Group) {
      for (const auto& m : static_cast<const Group&>(e).objects()) self(self, *m);
    }
  };
  std::vector<std::pair<size_t, ObjectPtr>> visit;
  for (const ObjectPtr& e : changed) {
    check(check, *e);
    if (!known) return false;
    if (!hasBinding(*e)) continue;
    // A changed connector is fitted itself, bound as the index knows it.
    auto c = index_->connectors.find(e->props.text(SceneProp::qsId));
    // A new connector, a replaced one or one bound to other targets than recorded can't be
    // followed, because boundTo would still list it under its old targets.
    if (c == index_->connectors.end() || c->second.element.lock() != e || c->second.targets != bindingTargets(*e)) return false;
    visit.emplace_back(c->second.position, e);
  }
  if (!boundToThese(ids, visit)) return false;
  std::sort(visit.begin(), visit.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [position, element] : visit) {
    if (ctx_.canvas().indexOf(element.get()) < 0) continue;
    // Nothing is skipped here: updateConnectors comes this way only when no element is being
    // grabbed or transformed.
    fitConnector(element.get(), {});
  }
  return true;
}

void Connectors::updateConnectors(const std::vector<ObjectPtr>* changed) {
  // A call made while a pass is running, for instance from a replacement the pass itself causes,
  // returns at once instead of nesting.
  if (rebuilding_) return;
  rebuilding_ = true;
  // Clears the flag on leaving by any route, an exception included; left set, it would block all
  // later passes.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{rebuilding_};
  lastPassChanges_ = 0;
  lastPassVisits_ = 0;
  leftUnfitted_ = false;
  DrawingEngine& engine = ctx_.engine();
  InteractiveCanvas& canvas = ctx_.canvas();
  std::vector<CanvasObject*> moved;
  if (engine.grabbed) {
    moved.push_back(engine.grabbed.get());
  } else if (canvas.isTransforming()) {
    for (const auto& o : canvas.selectedObjects()) moved.push_back(o.get());
  }
  // During a move the moved elements decide and `changed` is ignored. Without a move and without a
  // list of changes there is nothing to follow, so the full pass runs.
  const bool followed = !moved.empty() ? followMoved(moved) : changed && followChanged(*changed);
  if (!followed) {
    lastPassChanges_ = 0;
    lastPassVisits_ = 0;
    leftUnfitted_ = false;
    fullPass();
  }
  // A pass that follows a move leaves the connectors of the moved elements
  // to the pass of the commit.
  if (!moved.empty()) leftUnfitted_ = true;
  // Comes after the fits, so that labels and paint regions are worked out from the connectors' new
  // shapes.
  engine.layoutLabels(engine.bgHex());
  engine.refreshPaintRegions();
  canvas.sceneMayHaveChanged();
}

void Connectors::sceneReplaced() {
  // The drag may hold an element of the scene just replaced, so it is dropped before the new scene
  // is walked.
  cancelEndpointDrag();
  DrawingEngine& engine = ctx_.engine();
  // Bindings stay as stored, also those whose target is not in the scene
  // (the end reconnects when it comes back) or whose anchor it lacks (the
  // end goes to its fallback); only a connector bound to itself is let go.
  auto walk = [&](auto& self, const std::vector<ObjectPtr>& list) -> void {
    for (const auto& o : list) {
      for (SceneProp bind : kBinds) {
        const Json* b = o->props.get(bind);
        // Fitting a connector to its own anchor would move the very anchor it is fitted to, so
        // such a binding is removed, inside groups as well.
        if (b && isSelfBinding(*b, o->props.text(SceneProp::qsId))) {
          o->props.erase(bind);
          ctx_.canvas().elementChanged(*o);
        }
      }
      if (o->type() == ObjectType::Group) self(self, static_cast<const Group&>(*o).objects());
    }
  };
  walk(walk, ctx_.canvas().objects());
  engine.layoutLabels(engine.bgHex());
  engine.refreshPaintRegions();
  // The lookup a move's pass follows, made for the scene as it now is: the
  // first move after the load visits only what is bound to what it moves.
  rebuildIndex();
}

// ---------------------------------------------------------------------------
// Line wobble

std::string wobblePathCommands(const Json& base, int level, std::optional<double> seed) {
  // Anything but an array gives an empty string, as does a level other than 0, 1 or 2. Level 0
  // writes the base out unchanged and makes no use of the seed.
  if (!base.isArray()) return {};
  if (level == 1 || level == 2) return wobblePathCommandsAt(base, level, seed);
  if (level != 0) return {};
  std::string out;
  for (const Json& command : base.asArray()) {
    // An empty or malformed command is passed over, while a bad part inside a command empties the
    // whole result below.
    if (!command.isArray() || command.asArray().empty()) continue;
    std::string item;
    for (const Json& part : command.asArray()) {
      // Separators are added only between parts, so [["M", 1, 2], ["L", 3, 4]] becomes "M 1 2 L 3
      // 4" with no space at either end.
      if (!item.empty()) item += ' ';
      if (part.isString()) {
        item += part.asString();
      } else if (part.isNumber() && std::isfinite(part.asNumber())) {
        appendNumberText(item, part.asNumber());
      } else {
        // A command missing one of its numbers would shift the meaning of those after it, so no
        // partial text is returned.
        return {};
      }
    }
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

}  // namespace qs
