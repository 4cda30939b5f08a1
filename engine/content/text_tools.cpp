/*
 * A stored tip marks a callout under way: moves preview it as a ghost, and the second press clears
 * the tip, then adds, commits and opens the callout for editing.
 */
#include "content/text_tools.h"

#include <cmath>

#include "core/drawing_engine.h"

namespace qs {

void TextTool::press(Point p, const PointerInput&, CanvasObject*) {
  engine_.content.placeText(engine_.snapToNode(p).pt);
}

void CalloutTool::press(Point p, const PointerInput&, CanvasObject*) {
  if (!tip_) {
    tip_ = p;
    return;
  }
  // A second press on the tip is taken for a shaking hand.
  const double zoom = engine_.getZoom();
  // The limit is 3 screen pixels in scene units: 1.5 at zoom 2, 6 at zoom 0.5.
  if (std::hypot(p.x - tip_->x, p.y - tip_->y) < 3 / (zoom > 0 ? zoom : 1)) return;
  clearGhost();
  const Point tip = *tip_;
  // Forgotten before the build, so if no callout results the next press sets a new tip.
  tip_.reset();
  ObjectPtr callout = engine_.content.makeCallout(tip, p);
  if (!callout) return;
  makeElement(*callout, "callout", engine_.style.opacity);
  engine_.canvas.add(callout);
  engine_.canvas.setActiveObject(callout);
  engine_.commit();
  engine_.content.editCallout(callout.get());
}

void CalloutTool::move(Point p, const PointerInput&, CanvasObject*) {
  if (!tip_) return;
  ObjectPtr preview = engine_.content.makeCallout(*tip_, p);
  if (!preview) {
    clearGhost();
    return;
  }
  preview->opacity = 0.75;
  showGhost(preview);
  engine_.canvas.requestRender(false);
}

void CalloutTool::cancel() {
  tip_.reset();
  Tool::cancel();
}

}  // namespace qs
