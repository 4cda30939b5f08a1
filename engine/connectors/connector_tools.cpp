/*
 * Turns pointer and key input into arrows, lines and splines on the canvas, with a translucent
 * preview while drawing. The arrow tool takes two presses, the first stored in startPt_ and
 * startBind_ and the second building the arrow. The line tool gathers clicks in linePts_ until a
 * double click, Enter or Escape finishes the path, and serves splines too, told apart by id(). In
 * both, the pending state is cleared before the new object goes to engine_.finalize, which leaves
 * the tool ready for the next one.
 */
#include "connectors/connector_tools.h"

#include <algorithm>
#include <cmath>

#include "canvas/circle.h"
#include "canvas/group.h"
#include "canvas/path.h"
#include "common/geometry_helpers.h"
#include "connectors/anchors.h"
#include "core/drawing_engine.h"
#include "ink/path_wobble.h"

namespace qs {

// ---------------------------------------------------------------------------
// Arrow tool

void ArrowTool::press(Point p, const PointerInput&, CanvasObject*) { startSegment(p); }

void ArrowTool::move(Point p, const PointerInput&, CanvasObject*) {
  if (!startPt_) {
    // The hint shows the anchor a press would bind to.
    engine_.snapToConnection(p);
    engine_.canvas.requestRender(false);
    return;
  }
  const auto snap = engine_.connectors.connectionAt(p);
  // A connection anchor wins over the angle rule, so the ghost ends where a press at this spot
  // would commit.
  const Point tail = snap ? snap->pt : engine_.anglePoint(*startPt_, p);
  updateSegmentGhost(*startPt_, tail, snap ? std::optional<Point>(snap->pt) : std::nullopt);
}

void ArrowTool::cancel() {
  Tool::cancel();
  startPt_.reset();
  startBind_.reset();
}

// The first press only records the point and its possible binding; the next one commits. Both
// store the anchor's own point instead of the pointer's when there is a connection.
void ArrowTool::startSegment(Point p) {
  const auto snap = engine_.connectors.connectionAt(p);
  if (!startPt_) {
    startPt_ = snap ? snap->pt : p;
    startBind_ = snap ? std::optional<Binding>(snap->bind) : std::nullopt;
    return;
  }
  commitSegment(snap ? snap->pt : engine_.anglePoint(*startPt_, p),
                snap ? std::optional<Binding>(snap->bind) : std::nullopt);
}

// The arrow runs from tail to head, and callers pass the first press as the head. Pressing at (0,
// 0) and then (100, 0) gives x1 = 100 and x2 = 0, so the end cap lands on the first press.
ArrowOptions ArrowTool::options(Point head, Point tail) const {
  const DrawingStyle& style = engine_.style;
  ArrowOptions o;
  o.x1 = tail.x;
  o.y1 = tail.y;
  o.x2 = head.x;
  o.y2 = head.y;
  o.stroke = style.stroke;
  o.strokeWidth = style.strokeWidth;
  o.sloppiness = style.sloppiness;
  o.opacity = style.opacity;
  o.route = style.arrowRoute;
  o.startCap = style.arrowStartCap;
  o.endCap = style.arrowEndCap;
  o.dash = engine_.dash();
  // A constant seed makes the ghost and the committed arrow wobble alike, with no jump between
  // moves.
  o.seed = 17;
  return o;
}

void ArrowTool::updateSegmentGhost(Point head, Point tail, std::optional<Point> ring) {
  // The old ghost goes first, so when buildArrow refuses the input no outdated preview remains.
  clearPreview();
  ArrowOptions o = options(head, tail);
  o.opacity = 0.8;
  std::shared_ptr<Group> arrow = buildArrow(o);
  if (!arrow) return;
  ObjectPtr preview = arrow;
  if (ring) {
    const double z = engine_.getZoom();
    auto circle = std::make_shared<Circle>();
    // Sizes are divided by the zoom to look the same on screen: at zoom 2 the radius is 3 scene
    // units, which still shows as 6 pixels.
    circle->radius = 6 / z;
    circle->width = circle->height = 12 / z;
    circle->fill = Paint::colour("transparent");
    circle->stroke = Paint::colour("#22c55e");
    circle->strokeWidth = 2 / z;
    circle->setCenterPoint(*ring);
    circle->makeInert();
    auto group = std::make_shared<Group>();
    group->addMembers({arrow, circle});
    group->fitToMembers();
    preview = group;
  }
  showPreview(preview);
  engine_.canvas.requestRender();
}

void ArrowTool::commitSegment(Point tail, const std::optional<Binding>& tailBind) {
  if (!startPt_) return;
  clearPreview();
  std::shared_ptr<Group> arrow = buildArrow(options(*startPt_, tail));
  // The binding is copied out before the state is reset, and the reset comes before the null
  // check, so a failed build also ends the segment.
  const std::optional<Binding> headBind = startBind_;
  startPt_.reset();
  startBind_.reset();
  if (!arrow) return;
  // The first press is the head, so its binding is stored as the end binding and that of the
  // second press as the start binding. Swapping them would tie each end to the other's object.
  if (headBind) arrow->props.set(SceneProp::qsEndBind, bindingJson(*headBind));
  if (tailBind) arrow->props.set(SceneProp::qsStartBind, bindingJson(*tailBind));
  engine_.finalize(arrow, "arrow");
}

// ---------------------------------------------------------------------------
// Line and spline tools

void LineTool::press(Point p, const PointerInput& e, CanvasObject*) { lineClick(p, e.shift || engine_.shiftDown); }

void LineTool::move(Point p, const PointerInput& e, CanvasObject*) {
  if (!linePts_.empty()) updateLineGhost(p, e.shift || engine_.shiftDown);
}

bool LineTool::doubleClick(Point, const PointerInput&, CanvasObject*) {
  if (linePts_.empty()) return false;
  finishLine();
  return true;
}

bool LineTool::key(const KeyInput& e) {
  if (e.key == "Enter") {
    // With fewer than two points the key is reported as not handled and the draft is left alone.
    if (linePts_.size() < 2) return false;
    finishLine();
    return true;
  }
  // Escape keeps a line that already has two points instead of dropping it.
  if (e.key == "Escape" && linePts_.size() >= 2) {
    finishLine();
    return true;
  }
  return false;
}

void LineTool::cancel() {
  Tool::cancel();
  linePts_.clear();
  engine_.snapping.clearDraft();
}

// A node snap comes first, then the angle rule measured from the last placed point, then the raw
// point. The first point has nothing to measure an angle from. The snapped pointer may be null.
Point LineTool::linePoint(Point p, bool* snapped) {
  const SnapResult s = engine_.snapToNode(p);
  if (snapped) *snapped = s.snapped;
  if (s.snapped) return s.pt;
  if (!linePts_.empty()) return engine_.anglePoint({linePts_.back().x, linePts_.back().y}, p);
  return p;
}

void LineTool::lineClick(Point p, bool hard) {
  const Point q = linePoint(p, nullptr);
  // A repeated click on the last point is ignored, so pressing twice in one spot leaves no
  // zero-length segment.
  if (!linePts_.empty() && distanceBetween(q, {linePts_.back().x, linePts_.back().y}) < 0.001) return;
  linePts_.push_back({q.x, q.y, hard});
  // The next point snaps onto the points placed so far as well.
  engine_.snapping.setDraft(linePts_, engine_.connectors.effectiveTension(), id() == ToolId::Spline ? "spline" : "line");
}

void LineTool::updateLineGhost(Point p, bool hard) {
  clearPreview();
  bool snapped = false;
  const Point q = linePoint(p, &snapped);
  // The pointer position joins a copy, so moving the mouse never alters the placed points.
  std::vector<LinePoint> points = linePts_;
  points.push_back({q.x, q.y, hard});
  const std::string text = multiPointPath(points, engine_.connectors.effectiveTension());
  if (text.empty()) return;
  const DrawingStyle& style = engine_.style;
  auto path = std::make_shared<Path>();
  path->setPathText(text);
  path->setCenterPoint(path->geometryCenter());
  path->stroke = Paint::colour(style.stroke);
  // The ghost is at least 1.5 pixels wide on screen: at zoom 0.5 the minimum is 3 scene units.
  path->strokeWidth = std::max(style.strokeWidth, 1.5 / engine_.getZoom());
  path->fill = Paint::null();
  path->opacity = 0.8;
  path->strokeDashArray = engine_.dash();
  path->strokeLineCap = LineCap::Round;
  path->strokeLineJoin = LineJoin::Round;
  path->makeInert();
  std::vector<ObjectPtr> parts{path};
  for (const LinePoint& lp : linePts_) {
    auto dot = std::make_shared<Circle>();
    dot->radius = 3;
    dot->width = dot->height = 6;
    // Hard points show as white dots with an outline, the others as solid dots in the stroke
    // colour.
    if (lp.hard) {
      dot->fill = Paint::colour("#fff");
      dot->stroke = Paint::colour(style.stroke);
      dot->strokeWidth = 1.5;
    } else {
      dot->fill = Paint::colour(style.stroke);
      dot->stroke = Paint::null();
      dot->strokeWidth = 0;
    }
    dot->setCenterPoint({lp.x, lp.y});
    dot->makeInert();
    parts.push_back(dot);
  }
  if (snapped) {
    if (ObjectPtr ring = engine_.snapRing(q)) {
      ring->makeInert();
      parts.push_back(ring);
    }
  }
  auto group = std::make_shared<Group>();
  group->addMembers(parts);
  group->fitToMembers();
  showPreview(group);
  engine_.canvas.requestRender();
}

void LineTool::finishLine() {
  // One point makes no line, so the whole draft is dropped through the engine.
  if (linePts_.size() < 2) {
    engine_.cancelTransient();
    return;
  }
  clearPreview();
  const std::vector<LinePoint> points = linePts_;
  const DrawingStyle& style = engine_.style;
  const PathCommands base = parsePath(multiPointPath(points, engine_.connectors.effectiveTension()));
  const double seed = engine_.nextSeed();
  // The smooth commands are kept apart from the wobbled text and stored in qsLine with the level
  // and seed, which lets the wobble be worked out again from the clean base.
  const Json baseJson = pathCommandListJson(base);
  const std::string text = wobblePathCommands(baseJson, style.sloppiness, seed);
  // Clicks record no bindings, so both ends are looked up here by position; inner points never
  // bind.
  const auto startBind = engine_.connectors.connectionAt({points.front().x, points.front().y});
  const auto endBind = engine_.connectors.connectionAt({points.back().x, points.back().y});
  // The draft is cleared ahead of the empty-text check, so a path that comes to nothing leaves no
  // points behind for the next line.
  linePts_.clear();
  engine_.snapping.clearDraft();
  engine_.snapping.clearHint();
  if (text.empty()) return;
  auto path = std::make_shared<Path>();
  path->setPathText(text);
  path->setCenterPoint(path->geometryCenter());
  path->stroke = Paint::colour(style.stroke);
  path->strokeWidth = style.strokeWidth;
  path->fill = Paint::null();
  path->strokeDashArray = engine_.dash();
  path->strokeLineCap = LineCap::Round;
  path->strokeLineJoin = LineJoin::Round;
  path->props.set(SceneProp::qsLine, Json::object({{"base", baseJson}, {"level", style.sloppiness}, {"seed", seed}}));
  if (startBind) path->props.set(SceneProp::qsStartBind, bindingJson(startBind->bind));
  if (endBind) path->props.set(SceneProp::qsEndBind, bindingJson(endBind->bind));
  engine_.finalize(path, id() == ToolId::Spline ? "spline" : "line");
}

}  // namespace qs
