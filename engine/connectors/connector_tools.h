// The connector tools: the arrow tool (two presses, the head first, then
// the tail) and the line and spline tools (click by click; Shift makes a
// hard corner, Enter or a double click finishes, Escape cancels). Each end
// that lands on an anchor of a connectable element is bound to it.
#pragma once

#include <optional>
#include <vector>

#include "connectors/connectors.h"
#include "connectors/line_paths.h"
#include "core/tool.h"

namespace qs {

class ArrowTool : public Tool {
 public:
  using Tool::Tool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
  void move(Point p, const PointerInput& e, CanvasObject* target) override;
  void cancel() override;
  bool drawing() const override { return startPt_.has_value(); }
  bool pending() const override { return startPt_.has_value(); }

  // A press: the first fixes the head, the second makes the arrow.
  void startSegment(Point p);
  // The preview from the head to the tail, with a ring at `ring`.
  void updateSegmentGhost(Point head, Point tail, std::optional<Point> ring);
  // Makes the arrow from the head fixed before to `tail` and commits it.
  void commitSegment(Point tail, const std::optional<Binding>& tailBind);

  const std::optional<Point>& startPoint() const { return startPt_; }
  const std::optional<Binding>& startBinding() const { return startBind_; }

 private:
  ArrowOptions options(Point head, Point tail) const;
  std::optional<Point> startPt_;
  std::optional<Binding> startBind_;
};

// The line tool; the spline tool is the same with the style's tension.
class LineTool : public Tool {
 public:
  using Tool::Tool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
  void move(Point p, const PointerInput& e, CanvasObject* target) override;
  bool doubleClick(Point p, const PointerInput& e, CanvasObject* target) override;
  bool key(const KeyInput& e) override;
  void cancel() override;
  bool drawing() const override { return !linePts_.empty(); }
  bool pending() const override { return !linePts_.empty(); }

  void lineClick(Point p, bool hard);
  void updateLineGhost(Point p, bool hard);
  // Makes the element from the placed points (two or more), else drops
  // them.
  void finishLine();
  const std::vector<LinePoint>& linePoints() const { return linePts_; }

 private:
  // The point a press at p places: an anchor it snaps to, else p turned
  // about the last placed point as the angle constraint says.
  Point linePoint(Point p, bool* snapped);
  std::vector<LinePoint> linePts_;
};

class SplineTool : public LineTool {
 public:
  using LineTool::LineTool;
};

}  // namespace qs
