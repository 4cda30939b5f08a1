/*
 * Switches between two gestures by the style's polygon mode. In freedraw mode each press adds a
 * vertex to polyPts_, moves redraw a ghost from those vertices to the pointer, and a press near
 * the first vertex or a double click hands them to the engine as one polygon. In equilateral mode
 * press, move and release go to NgonTool. A non-empty polyPts_ is what marks a free polygon as
 * pending between clicks.
 */
#include "shapes/polygon_tool.h"

#include <algorithm>
#include <cmath>

#include "canvas/circle.h"
#include "canvas/group.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "common/geometry_helpers.h"
#include "core/drawing_engine.h"
#include "shapes/shape_records.h"

namespace qs {

bool PolygonTool::freeDraw() const { return engine_.style.polygonMode == "freedraw"; }

bool PolygonTool::equilateral() const { return engine_.style.polygonMode == "equilateral"; }

void PolygonTool::press(Point p, const PointerInput& e, CanvasObject* target) {
  if (freeDraw()) {
    polyClick(p);
  } else {
    NgonTool::press(p, e, target);
  }
}

void PolygonTool::move(Point p, const PointerInput& e, CanvasObject* target) {
  if (freeDraw()) {
    if (!polyPts_.empty()) updatePolyGhost(p);
  } else if (equilateral()) {
    NgonTool::move(p, e, target);
  }
}

void PolygonTool::release(const PointerInput& e) {
  if (equilateral()) NgonTool::release(e);
}

bool PolygonTool::doubleClick(Point, const PointerInput&, CanvasObject*) {
  if (!freeDraw()) return false;
  // The presses of the double click have already gone through polyClick, so closing adds no vertex
  // of its own.
  closePolygon();
  return true;
}

void PolygonTool::cancel() {
  NgonTool::cancel();
  polyPts_.clear();
}

// A node snap wins over Shift, and the Shift angle is measured from the last vertex, so the first
// vertex is never constrained. The snapped pointer may be null.
Point PolygonTool::polygonVertex(Point p, bool* snapped) {
  const SnapResult snap = engine_.snapToNode(p);
  if (snapped) *snapped = snap.snapped;
  if (snap.snapped) return snap.pt;
  if (engine_.shiftDown && !polyPts_.empty()) return snapToAngleStep(polyPts_.back(), p, 45);
  return p;
}

void PolygonTool::polyClick(Point p) {
  // Tested on the raw point before any snapping, and only from three vertices on; earlier, a press
  // near the start is just another vertex. The closing press itself is not stored.
  if (polyPts_.size() >= 3 && distanceBetween(p, polyPts_.front()) <= polygonCloseDistance) {
    closePolygon();
    return;
  }
  polyPts_.push_back(polygonVertex(p, nullptr));
}

void PolygonTool::updatePolyGhost(Point p) {
  clearGhost();
  if (polyPts_.empty()) return;
  // The same test as in polyClick, so the ghost shows the closing dot exactly where a press would
  // close.
  const bool closing = polyPts_.size() >= 3 && distanceBetween(p, polyPts_.front()) <= polygonCloseDistance;
  bool snapped = false;
  const Point end = closing ? polyPts_.front() : polygonVertex(p, &snapped);
  auto line = std::make_shared<Polyline>();
  line->stroke = Paint::colour(engine_.style.stroke);
  line->strokeWidth = engine_.style.strokeWidth;
  line->strokeDashArray = engine_.dash();
  line->fill = Paint::colour("transparent");
  line->opacity = 0.8;
  std::vector<Point> points = polyPts_;
  points.push_back(end);
  line->setPoints(points);
  line->setCenterPoint(line->geometryCenter());
  std::vector<ObjectPtr> parts{line};
  if (closing) {
    auto dot = std::make_shared<Circle>();
    dot->radius = 5;
    dot->width = dot->height = 10;
    dot->fill = Paint::colour(engine_.style.stroke);
    dot->stroke = Paint::colour("#fff");
    dot->strokeWidth = 1;
    dot->setCenterPoint(polyPts_.front());
    parts.push_back(dot);
  }
  // Stays false while closing, since polygonVertex is not called then; the dot and the ring never
  // appear together.
  if (snapped) {
    if (ObjectPtr ring = engine_.snapRing(end)) parts.push_back(ring);
  }
  auto group = std::make_shared<Group>();
  group->addMembers(parts);
  group->fitToMembers();
  showGhost(group);
  engine_.canvas.requestRender();
}

void PolygonTool::closePolygon() {
  // Fewer than three vertices enclose no area, so the gesture is dropped instead of being
  // recorded.
  if (polyPts_.size() < 3) {
    engine_.cancelTransient();
    return;
  }
  clearGhost();
  const std::vector<Point> vertices = std::move(polyPts_);
  // A moved-from vector has no guaranteed content; clearing it makes pending() false before
  // finalize runs.
  polyPts_.clear();
  engine_.finalize(engine_.polygonElement(vertices), "polygon");
}

}  // namespace qs
