// Connectors: arrows, lines and splines, their ends and bindings. Until
// connectors are built there are none to select, drag or keep bound, and a
// gesture of their tools ends without drawing.
#include "core/drawing_engine.h"

namespace qs {

CanvasObject* DrawingEngine::selectedArrow() const {
  CanvasObject* active = canvas.activeObject();
  if (!active) return nullptr;
  const std::string_view kind = active->props.text(SceneProp::qsKind);
  return kind == "arrow" || kind == "line" || kind == "spline" ? active : nullptr;
}

void DrawingEngine::drawArrowEndpoints(DisplayList& out) const { (void)out; }

std::optional<std::string> DrawingEngine::hitArrowEndpoint(const CanvasObject& connector, Point p) const {
  (void)connector, (void)p;
  return std::nullopt;
}

void DrawingEngine::dragEndpoint(Point p) { (void)p; }

void DrawingEngine::endEndpointDrag() {
  endpointDrag.reset();
  canvas.selection = tool == "select";
  commit();
}

void DrawingEngine::startSegment(Point p) { (void)p; }

void DrawingEngine::updateSegmentGhost(Point fixed, Point free, std::optional<Point> snapped) {
  (void)fixed, (void)free, (void)snapped;
}

void DrawingEngine::lineClick(Point p) { (void)p; }

void DrawingEngine::updateLineGhost(Point p) { (void)p; }

void DrawingEngine::finishLine() {
  if (linePts.size() < 2) {
    cancelTransient();
    return;
  }
  linePts.clear();
  drawing = false;
}

bool DrawingEngine::isMultiPoint() const { return tool == "line" || tool == "spline"; }

void DrawingEngine::bakeArrowTransform(CanvasObject* element) { (void)element; }

void DrawingEngine::updateConnectors() {
  if (rebuildingConnectors) return;
  rebuildingConnectors = true;
  layoutLabels(bgHex());
  refreshPaintRegions();
  rebuildingConnectors = false;
}

std::vector<Point> DrawingEngine::arrowRoutePoints(const CanvasObject& element) const {
  (void)element;
  return {};
}

}  // namespace qs
