// Applying a style change to the selected elements. Until style
// application is built the selection keeps its look.
#include "editing/editing.h"

namespace qs {

void Editing::applyStyleToSelection(const Json& partial) { (void)partial, (void)ctx_; }

}  // namespace qs
