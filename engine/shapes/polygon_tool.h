// The polygon tool: in the style's "freedraw" mode a polygon clicked vertex
// by vertex and closed near its first vertex or by a double click; in its
// "equilateral" mode the n-gon tool's regular polygon.
#pragma once

#include <vector>

#include "shapes/ngon_tool.h"

namespace qs {

class PolygonTool : public NgonTool {
 public:
  using NgonTool::NgonTool;
  void press(Point p, const PointerInput& e, CanvasObject* target) override;
  void move(Point p, const PointerInput& e, CanvasObject* target) override;
  void release(const PointerInput& e) override;
  bool doubleClick(Point p, const PointerInput& e, CanvasObject* target) override;
  void cancel() override;
  bool pending() const override { return !polyPts_.empty(); }

  // The next free vertex for a press: snapped to a node, else in 45-degree
  // steps with Shift, else the point.
  Point polygonVertex(Point p, bool* snapped);
  void polyClick(Point p);
  void updatePolyGhost(Point p);
  void closePolygon();

 private:
  bool freeDraw() const;
  bool equilateral() const;

  std::vector<Point> polyPts_;
};

}  // namespace qs
