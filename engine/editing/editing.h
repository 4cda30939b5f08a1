// Editing the selection: style changes applied to the selected elements.
#pragma once

#include "common/json.h"
#include "core/editor_context.h"

namespace qs {

class Editing {
 public:
  explicit Editing(EditorContext context) : ctx_(context) {}

  // Lays the partial style over every selected element; one commit.
  void applyStyleToSelection(const Json& partial);

 private:
  EditorContext ctx_;
};

}  // namespace qs
