// Connectors: arrows, lines and splines, their ends and bindings. Until
// connectors are built there are none to select, drag or keep bound, and a
// gesture of their tools ends without drawing.
#include "core/drawing_engine.h"
#include "core/element_kinds.h"

namespace qs {

CanvasObject* DrawingEngine::selectedArrow() const {
  CanvasObject* active = canvas.activeObject();
  if (!active) return nullptr;
  return kindOf(*active).connector ? active : nullptr;
}

void DrawingEngine::drawArrowEndpoints(DisplayList& out) const { (void)out; }

void DrawingEngine::beginEndpointDrag(Point p) {
  CanvasObject* connector = selectedArrow();
  if (!connector) return;
  if (auto which = hitArrowEndpoint(*connector, p)) {
    canvas.endCurrentTransform();
    endpointDrag = EndpointDrag{canvas.shared(connector), *which, std::nullopt};
    canvas.selection = false;
  }
}

std::optional<std::string> DrawingEngine::hitArrowEndpoint(const CanvasObject& connector, Point p) const {
  (void)connector, (void)p;
  return std::nullopt;
}

void DrawingEngine::dragEndpoint(Point p) { (void)p; }

void DrawingEngine::endEndpointDrag() {
  endpointDrag.reset();
  canvas.selection = tool() == ToolId::Select;
  commit();
}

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
