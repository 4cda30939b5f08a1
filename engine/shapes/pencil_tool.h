// The pencil: a free-hand stroke sampled along the drag, whose width
// follows the pen's pressure or the speed of the hand; a click leaves a dot.
#pragma once

#include <vector>

#include "core/tool.h"

namespace qs {

class PencilTool : public Tool {
 public:
  using Tool::Tool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
  void move(Point p, const PointerInput& e, CanvasObject* target) override;
  void release(const PointerInput& e) override;
  void cancel() override;
  bool drawing() const override { return drawing_; }

  void startPencil(Point p, const PointerInput& e);
  void endPencil();

 private:
  bool drawing_ = false;
  std::vector<Point> pencilPts_;
  std::vector<double> pencilWidths_;
  double pencilLastT_ = 0;
};

}  // namespace qs
