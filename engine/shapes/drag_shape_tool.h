// The drag shape tools, one class for every kind drawn by pressing,
// dragging and releasing (rectangles, ellipses, triangles, diamonds,
// clouds, block arrows, ribbons and frames): the preview rebuilt on every
// move becomes the element on release.
#pragma once

#include <optional>
#include <string>

#include "core/tool.h"

namespace qs {

class DragShapeTool : public Tool {
 public:
  DragShapeTool(DrawingEngine& engine, ToolId id);
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
  void move(Point p, const PointerInput& e, CanvasObject* target) override;
  void release(const PointerInput& e) override;
  void cancel() override;
  bool drawing() const override { return drawing_; }

  // The preview for a drag from `start` to the pointer.
  void updateShape(Point start, Point pointer);
  // The preview becomes the element, in one commit.
  void commitShape();

 private:
  std::string kind_;
  bool drawing_ = false;
  std::optional<Point> startPt_;
};

}  // namespace qs
