// The property editor's entries of the bound engine (properties_bindings.cpp).
#pragma once

#include <string>

#include "editing/selection_properties.h"

namespace qs {

// The selection's property record as JSON text.
std::string selectionPropertiesText(const DrawingEngine& engine);

}  // namespace qs
