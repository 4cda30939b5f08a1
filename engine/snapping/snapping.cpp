// Snapping: anchors, node and connection snapping, angle constraints,
// alignment guides and the snap hint. Until anchors exist nothing snaps:
// every point stays where it is and the hint stays hidden.
#include <cmath>

#include "canvas/circle.h"
#include "snapping/snapping.h"

namespace qs {

std::vector<Anchor> Snapping::anchorsOf(const CanvasObject& element) const {
  (void)element;
  return {};
}

SnapResult Snapping::snapToNode(Point p) {
  hint_.reset();
  return {p, false};
}

std::optional<ConnectionSnap> Snapping::snapToConnection(Point p) {
  (void)p;
  hint_.reset();
  return std::nullopt;
}

void Snapping::smartSnap(CanvasObject* element) {
  (void)element;
  clearSnapGuides();
}

void Snapping::clearSnapGuides() {
  hint_.reset();
  if (guides_.empty()) return;
  for (const auto& g : guides_) ctx_.canvas().remove(g.get());
  guides_.clear();
  ctx_.canvas().requestRender();
}

Point Snapping::anglePoint(Point origin, Point p) {
  if (ctx_.snapBypassed() || !ctx_.shiftDown()) return p;
  const double dx = p.x - origin.x, dy = p.y - origin.y;
  const double length = std::hypot(dx, dy);
  const double step = M_PI / 4;
  const double angle = std::round(std::atan2(dy, dx) / step) * step;
  return {origin.x + length * std::cos(angle), origin.y + length * std::sin(angle)};
}

ObjectPtr Snapping::snapRing(Point p) {
  auto ring = std::make_shared<Circle>();
  const double z = ctx_.zoom();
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

void Snapping::drawSnapHint() {
  if (!hint_) {
    ctx_.platform().showSnapHint(false, 0, 0, "");
    return;
  }
  const Point at = ctx_.canvas().localFromScene(hint_->point);
  ctx_.platform().showSnapHint(true, at.x, at.y, hint_->label);
}

}  // namespace qs
