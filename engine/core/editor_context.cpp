/*
 * Forwards each call to the engine behind engine_ and stores no copies, so callers see its present
 * state.
 */
#include "core/editor_context.h"

#include "core/drawing_engine.h"

namespace qs {

InteractiveCanvas& EditorContext::canvas() const { return engine_.canvas; }
const DrawingStyle& EditorContext::style() const { return engine_.style; }
const EngineSettings& EditorContext::settings() const { return engine_.settings; }
Platform& EditorContext::platform() const { return engine_.platform(); }
void EditorContext::commit() const { engine_.commit(); }
double EditorContext::zoom() const { return engine_.getZoom(); }
ToolId EditorContext::tool() const { return engine_.tool(); }
bool EditorContext::shiftDown() const { return engine_.shiftDown; }
bool EditorContext::snapBypassed() const { return engine_.snapBypassed; }
// Const here protects only the context: this call advances the engine's seed sequence, so an extra
// call shifts later seeds.
double EditorContext::nextSeed() const { return engine_.nextSeed(); }

}  // namespace qs
