// Snapping: anchors, node and connection snapping, angle constraints,
// alignment guides and the snap hint. Until anchors exist nothing snaps:
// every point stays where it is and the hint stays hidden.
#include <cmath>

#include "canvas/circle.h"
#include "core/drawing_engine.h"

namespace qs {

std::vector<Anchor> DrawingEngine::anchorsOf(const CanvasObject& element) const {
  (void)element;
  return {};
}

SnapResult DrawingEngine::snapToNode(Point p) {
  snapHint.reset();
  return {p, false};
}

std::optional<ConnectionSnap> DrawingEngine::snapToConnection(Point p) {
  (void)p;
  snapHint.reset();
  return std::nullopt;
}

void DrawingEngine::smartSnap(CanvasObject* element) {
  (void)element;
  clearSnapGuides();
}

void DrawingEngine::clearSnapGuides() {
  snapHint.reset();
  if (snapGuides.empty()) return;
  for (const auto& g : snapGuides) canvas.remove(g.get());
  snapGuides.clear();
  canvas.requestRender();
}

Point DrawingEngine::anglePoint(Point origin, Point p) {
  if (snapBypassed || !shiftDown) return p;
  const double dx = p.x - origin.x, dy = p.y - origin.y;
  const double length = std::hypot(dx, dy);
  const double step = M_PI / 4;
  const double angle = std::round(std::atan2(dy, dx) / step) * step;
  return {origin.x + length * std::cos(angle), origin.y + length * std::sin(angle)};
}

ObjectPtr DrawingEngine::snapRing(Point p) {
  auto ring = std::make_shared<Circle>();
  const double z = getZoom();
  ring->radius = 7 / z;
  ring->width = ring->height = 14 / z;
  ring->fill = Paint::null();
  ring->stroke = Paint::colour("#22d3ee");
  ring->strokeWidth = 2 / z;
  ring->selectable = false;
  ring->evented = false;
  ring->setCenterPoint(p);
  return ring;
}

void DrawingEngine::drawSnapHint() {
  if (!snapHint) {
    platform_->showSnapHint(false, 0, 0, "");
    return;
  }
  const Point at = canvas.localFromScene(snapHint->point);
  platform_->showSnapHint(true, at.x, at.y, snapHint->label);
}

}  // namespace qs
