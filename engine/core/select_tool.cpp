/*
 * Hands a press to the connectors as an endpoint drag, and sends a double click to the editor for
 * a callout, an attached label or a text.
 */
#include "core/select_tool.h"

#include "core/drawing_engine.h"

namespace qs {

void SelectTool::press(Point p, const PointerInput&, CanvasObject*) {
  engine_.connectors.beginEndpointDrag(p);
}

bool SelectTool::doubleClick(Point p, const PointerInput&, CanvasObject* target) {
  DrawingEngine& e = engine_;
  CanvasObject* t = target;
  if (!t) {
    const auto& all = e.canvas.objects();
    // Walks backwards so that, where boxes overlap, the object later in the list wins; a point on
    // a box's edge counts as inside.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (!e.canLabel(**it)) continue;
      const Box box = (*it)->boundingBox();
      if (p.x >= box.left && p.x <= box.right() && p.y >= box.top && p.y <= box.bottom()) {
        t = it->get();
        break;
      }
    }
  }
  if (!t) return false;
  if (e.calloutTextOf(*t)) {
    e.editCallout(t);
  } else if (e.canLabel(*t)) {
    e.editAttachedLabel(t);
  } else if (t->props.text(SceneProp::qsKind) == "text") {
    e.content.editText(t, true);
  }
  return true;
}

}  // namespace qs
