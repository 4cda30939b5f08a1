// The select tool: presses, drags and the rubber band belong to the
// interactive canvas; this tool takes the drag of a selected connector's
// end and the double click that edits a text or label.
#pragma once

#include "core/tool.h"

namespace qs {

class SelectTool : public Tool {
 public:
  using Tool::Tool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
  bool doubleClick(Point p, const PointerInput& e, CanvasObject* target) override;
};

}  // namespace qs
