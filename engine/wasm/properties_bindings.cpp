// What the property editor reads of the selection, as the page reaches it:
// one JSON text per call, which the page keeps until the next change
// notification.
#include "wasm/properties_bindings.h"

#include "core/drawing_engine.h"

namespace qs {

std::string selectionPropertiesText(const DrawingEngine& engine) { return toJsonText(selectionProperties(engine)); }

}  // namespace qs
