/*
 * Turns one press, drag and release into an element of the tool's kind. The press fixes a snapped
 * start point, each move rebuilds the preview from there, and release commits whatever preview
 * exists. The start and the drawing flag are cleared on release and on cancel.
 */
#include "shapes/drag_shape_tool.h"

#include <algorithm>

#include "core/drawing_engine.h"
#include "core/element_kinds.h"

namespace qs {

DragShapeTool::DragShapeTool(DrawingEngine& engine, ToolId id) : Tool(engine, id), kind_(toolName(id)) {}

void DragShapeTool::press(Point p, const PointerInput&, CanvasObject*) {
  drawing_ = true;
  startPt_ = engine_.snapToNode(p).pt;
}

void DragShapeTool::move(Point p, const PointerInput&, CanvasObject*) {
  if (drawing_ && startPt_) updateShape(*startPt_, p);
}

void DragShapeTool::release(const PointerInput&) {
  if (drawing_) commitShape();
}

void DragShapeTool::cancel() {
  Tool::cancel();
  drawing_ = false;
  startPt_.reset();
}

void DragShapeTool::updateShape(Point start, Point pointer) {
  const Point corner = engine_.snapToNode(pointer).pt;
  const Box r = engine_.rectFromDrag(start, corner);
  // Too small in both directions leaves no preview, so releasing here adds nothing. A drag thin in
  // one direction is drawn at least 1 wide or tall.
  if (r.width < 1 && r.height < 1) {
    clearPreview();
    engine_.canvas.requestRender();
    return;
  }
  showPreview(engine_.makeShape(kind_, r.left, r.top, std::max(1.0, r.width), std::max(1.0, r.height), true));
  if (previewElement()) engine_.placeAtBox(*previewElement(), r.left, r.top);
  engine_.canvas.requestRender();
}

void DragShapeTool::commitShape() {
  drawing_ = false;
  engine_.snapping.clearHint();
  startPt_.reset();
  const ElementKind& kind = elementKind(kind_);
  ObjectPtr element = commitPreview(kind_, kind.fixedOpacity ? *kind.fixedOpacity : engine_.style.opacity);
  if (!element) return;
  // Runs before the commit, so its changes belong to the same step.
  if (kind.placed) kind.placed(engine_, element);
  engine_.canvas.requestRender();
  engine_.commit();
}

}  // namespace qs
