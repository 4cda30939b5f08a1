#include "snapping/centre_line.h"

#include "canvas/path.h"

namespace qs {

namespace {

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

Point quadAt(Point p0, Point p1, Point p2, double t) {
  const double u = 1 - t;
  return {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
}

}  // namespace

std::vector<Point> pencilCentreLine(const CanvasObject& element) {
  if (element.type() != ObjectType::Path) return {};
  if (const Json* pencil = element.props.get(SceneProp::qsPencil)) {
    if (const Json* points = pencil->find("points"); points && points->isArray() && !points->asArray().empty()) {
      std::vector<Point> out;
      out.reserve(points->asArray().size());
      for (const Json& q : points->asArray()) {
        const Json* x = q.find("x");
        const Json* y = q.find("y");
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
        for (int k = 1; k <= 32; ++k) out.push_back(cubicAt(current, {c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, k / 32.0));
        current = out.back();
        break;
      case 'Q':
        for (int k = 1; k <= 32; ++k) out.push_back(quadAt(current, {c[0], c[1]}, {c[2], c[3]}, k / 32.0));
        current = out.back();
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace qs
