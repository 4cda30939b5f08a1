/*
 * Hands every press to the engine's paintAt(), ignoring pointer details and target.
 */
#include "shapes/bucket_tool.h"

#include "core/drawing_engine.h"

namespace qs {

void BucketTool::press(Point p, const PointerInput&, CanvasObject*) { engine_.paintAt(p); }

}  // namespace qs
