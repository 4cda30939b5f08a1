// Bringing stored ink up to date at loads. Until the hand-drawn generators
// are built, stored outlines are kept as they are.
#include "core/drawing_engine.h"

namespace qs {

void DrawingEngine::normalizeInk() {}

}  // namespace qs
