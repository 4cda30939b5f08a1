/*
 * Recovers the line a pencil stroke was drawn along, trying the most exact source first. Stored
 * points are returned as they are; without them the path's commands are examined, and a closed
 * outline of straight lines is folded back into its middle. Any other path is flattened into
 * points.
 */
#include "snapping/centre_line.h"

#include "canvas/path.h"

namespace qs {

std::vector<Point> pencilCentreLine(const CanvasObject& element) {
  if (element.type() != ObjectType::Path) return {};
  if (const Json* pencil = element.props.get(SceneProp::qsPencil)) {
    if (const Json* points = pencil->find("points"); points && points->isArray() && !points->asArray().empty()) {
      std::vector<Point> out;
      out.reserve(points->asArray().size());
      for (const Json& q : points->asArray()) {
        const Json* x = q.find("x");
        const Json* y = q.find("y");
        // A missing or non-numeric coordinate reads as 0, so the number of points is kept.
        out.push_back({x && x->isNumber() ? x->asNumber() : 0, y && y->isNumber() ? y->asNumber() : 0});
      }
      return out;
    }
  }
  const PathCommands& commands = static_cast<const Path&>(element).commands();
  std::vector<Point> corners;
  bool onlyLines = !commands.empty() && commands.back().op == 'Z';
  for (const PathCommand& c : commands) {
    if (c.op == 'M' || c.op == 'L') {
      corners.push_back({c[0], c[1]});
    } else if (c.op != 'Z') {
      onlyLines = false;
    }
  }
  if (onlyLines && !corners.empty() && corners.size() % 2 == 0) {
    const size_t n = corners.size();
    std::vector<Point> out;
    out.reserve(n / 2);
    for (size_t k = 0; k < n / 2; ++k) {
      // Undoes ribbonPath's offsets: corners (10,24), (30,24), (30,20), (10,20) pair first with
      // last and give (10,22), (30,22).
      const Point a = corners[k], b = corners[n - 1 - k];
      out.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2});
    }
    return out;
  }
  std::vector<Point> out;
  Point current;
  for (const PathCommand& c : commands) {
    switch (c.op) {
      case 'M':
      case 'L':
        current = {c[0], c[1]};
        out.push_back(current);
        break;
      case 'C':
        // Starts at k = 1 because the curve's start is already in the list; k = 32 is its end,
        // which becomes the current point.
        for (int k = 1; k <= 32; ++k) out.push_back(cubicPoint(current, {c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, k / 32.0));
        current = out.back();
        break;
      case 'Q':
        for (int k = 1; k <= 32; ++k) out.push_back(quadPoint(current, {c[0], c[1]}, {c[2], c[3]}, k / 32.0));
        current = out.back();
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace qs
