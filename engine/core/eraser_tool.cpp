/*
 * Holds one flag from press to release, so a drag begun on empty canvas still erases what it later
 * crosses.
 */
#include "core/eraser_tool.h"

#include "core/drawing_engine.h"

namespace qs {

void EraserTool::press(Point, const PointerInput&, CanvasObject* target) {
  erasing_ = true;
  if (target) engine_.eraseObj(target);
}

void EraserTool::move(Point, const PointerInput&, CanvasObject* target) {
  if (erasing_ && target) engine_.eraseObj(target);
}

void EraserTool::release(const PointerInput&) { erasing_ = false; }

}  // namespace qs
