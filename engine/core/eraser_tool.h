// The eraser: every element a press or a drag passes over is removed, each
// in its own undo step.
#pragma once

#include "core/tool.h"

namespace qs {

class EraserTool : public Tool {
 public:
  using Tool::Tool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
  void move(Point p, const PointerInput& e, CanvasObject* target) override;
  void release(const PointerInput& e) override;
  bool drawing() const override { return erasing_; }

 private:
  bool erasing_ = false;
};

}  // namespace qs
