/*
 * Draws a regular polygon out from its centre. A press stores the centre, each move replaces the
 * preview with a newly built polygon, and the release turns the last preview into the element. A
 * press without a move leaves no preview, so its release makes nothing.
 */
#include "shapes/ngon_tool.h"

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

void NgonTool::press(Point p, const PointerInput&, CanvasObject*) { startEquilateral(p); }

void NgonTool::move(Point p, const PointerInput&, CanvasObject*) {
  if (drawing_ && startPt_) updateEquilateral(*startPt_, p);
}

void NgonTool::release(const PointerInput&) {
  if (drawing_) commitEquilateral();
}

void NgonTool::cancel() {
  Tool::cancel();
  drawing_ = false;
  startPt_.reset();
}

void NgonTool::startEquilateral(Point p) {
  drawing_ = true;
  startPt_ = p;
}

void NgonTool::updateEquilateral(Point c, Point p) {
  // The floor of 2 keeps the polygon from collapsing when the pointer is on the centre.
  const double r = std::max(2.0, distanceBetween(c, p));
  auto polygon = std::make_shared<Polygon>();
  polygon->stroke = Paint::colour(engine_.style.stroke);
  polygon->strokeWidth = engine_.style.strokeWidth;
  polygon->strokeDashArray = engine_.dash();
  polygon->fill = engine_.resolveFill();
  polygon->opacity = 0.8;
  polygon->strokeLineJoin = LineJoin::Round;
  polygon->setPoints(regularPolygon(c.x, c.y, r, std::clamp(engine_.style.polygonSides, 3, 24)));
  // Has to follow setPoints, because the centre is worked out from the points.
  polygon->setCenterPoint(polygon->geometryCenter());
  showPreview(polygon);
  engine_.canvas.requestRender();
}

void NgonTool::commitEquilateral() {
  drawing_ = false;
  engine_.snapping.clearHint();
  startPt_.reset();
  ObjectPtr preview = takePreview();
  if (!preview) return;
  ObjectPtr element = preview;
  const int level = engine_.style.sloppiness;
  if (level == 1 || level == 2) {
    const std::vector<Point> vertices = static_cast<const PolyObject&>(*preview).points;
    // The preview is still on the canvas here. The other branch keeps it as the element, so only
    // this one removes and adds.
    engine_.canvas.remove(preview.get());
    element = engine_.polygonElement(vertices);
    engine_.canvas.add(element);
  } else {
    element->props.set(SceneProp::qsFillColor, Json(engine_.style.fill));
    element->props.set(SceneProp::qsFillHatch, Json(engine_.style.fillHatch));
  }
  // Also replaces the preview's opacity of 0.8 with the style's.
  makeElement(*element, "polygon", engine_.style.opacity);
  engine_.canvas.requestRender();
  engine_.commit();
}

}  // namespace qs
