// The paint bucket: a press fills the shape under it, or the area free
// strokes enclose there.
#pragma once

#include "core/tool.h"

namespace qs {

class BucketTool : public Tool {
 public:
  using Tool::Tool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
};

}  // namespace qs
