// The n-gon tool: a regular polygon of the style's number of sides dragged
// out of its centre.
#pragma once

#include <optional>

#include "core/tool.h"

namespace qs {

class NgonTool : public Tool {
 public:
  using Tool::Tool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
  void move(Point p, const PointerInput& e, CanvasObject* target) override;
  void release(const PointerInput& e) override;
  void cancel() override;
  bool drawing() const override { return drawing_; }

  void startEquilateral(Point p);
  void updateEquilateral(Point centre, Point pointer);
  void commitEquilateral();

 private:
  bool drawing_ = false;
  std::optional<Point> startPt_;
};

}  // namespace qs
