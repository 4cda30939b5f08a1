// The text tool (a press places a new text and starts typing into it) and
// the callout tool (a press for the tip, a second for the text's place).
#pragma once

#include <optional>

#include "core/tool.h"

namespace qs {

class TextTool : public Tool {
 public:
  using Tool::Tool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
};

class CalloutTool : public Tool {
 public:
  using Tool::Tool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
  void move(Point p, const PointerInput& e, CanvasObject* target) override;
  void cancel() override;
  bool drawing() const override { return tip_.has_value(); }
  bool pending() const override { return tip_.has_value(); }

 private:
  std::optional<Point> tip_;
};

}  // namespace qs
