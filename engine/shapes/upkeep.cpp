// Upkeep of shapes at loads and commits: ribbons built at their real size,
// paint regions following their strokes. Until ribbons and paint regions
// are built, paint regions only keep out of the pointer's way.
#include "core/drawing_engine.h"

namespace qs {

void DrawingEngine::normalizeRibbons() {}

void DrawingEngine::refreshPaintRegions() {
  for (const auto& o : canvas.objects()) {
    if (!o->props.has(SceneProp::qsPaintRegion)) continue;
    o->selectable = false;
    o->evented = false;
  }
}

}  // namespace qs
