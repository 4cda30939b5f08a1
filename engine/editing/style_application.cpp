// Applying a style change to the selected elements. Until style
// application is built the selection keeps its look.
#include "core/drawing_engine.h"

namespace qs {

void DrawingEngine::applyStyleToSelection(const Json& partial) { (void)partial; }

}  // namespace qs
