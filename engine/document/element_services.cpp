// Element services of the drawing engine.
#include "core/drawing_engine.h"

namespace qs {

void DrawingEngine::removeObjects(const std::vector<CanvasObject*>& elements) {
  for (CanvasObject* o : elements) {
    if (o == grabbed.get()) grabbed.reset();
    canvas.remove(o);
  }
}

}  // namespace qs
