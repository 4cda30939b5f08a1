// The shape, polygon, pencil and bucket tools. Their gestures are routed
// here; until the tools are built each step does nothing beyond ending its
// gesture cleanly.
#include "core/drawing_engine.h"

namespace qs {

void DrawingEngine::paintAt(Point p) { (void)p; }

void DrawingEngine::startPencil(Point p, const PointerInput& e) {
  (void)p, (void)e;
}

void DrawingEngine::endPencil() {
  drawing = false;
  pencilPts.clear();
  pencilWidths.clear();
}

double DrawingEngine::penWidth(double speed, const PointerInput& e) const {
  (void)speed, (void)e;
  return style.strokeWidth;
}

void DrawingEngine::updateShape(Point from, Point to) { (void)from, (void)to; }

void DrawingEngine::commitShape() {
  drawing = false;
  startPt.reset();
}

void DrawingEngine::polyClick(Point p) { (void)p; }

void DrawingEngine::updatePolyGhost(Point p) { (void)p; }

void DrawingEngine::closePolygon() { cancelTransient(); }

void DrawingEngine::startEquilateral(Point p) { (void)p; }

void DrawingEngine::updateEquilateral(Point from, Point to) { (void)from, (void)to; }

void DrawingEngine::commitEquilateral() {
  drawing = false;
  startPt.reset();
}

}  // namespace qs
