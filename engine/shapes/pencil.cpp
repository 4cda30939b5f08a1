// The pencil: free-hand strokes whose width follows the pen's pressure or,
// for a mouse or a finger, the speed of the hand; a click leaves a dot.
#include <algorithm>
#include <cmath>
#include <utility>

#include "canvas/circle.h"
#include "canvas/path.h"
#include "common/geometry_helpers.h"
#include "common/numbers.h"
#include "core/drawing_engine.h"
#include "ink/sketchy.h"
#include "shapes/shape_records.h"

namespace qs {

// Takes the width from the pressure for a pen that reports one, otherwise from the speed, so a pen
// with zero pressure is treated like a mouse. At a stroke width of 10 the bounds are 4.5 and 17:
// pressure 0.5 gives 10.5, and a speed of 1.1 gives 17 - 0.5 * 12.5 = 10.75.
double DrawingEngine::penWidth(double speed, const PointerInput& e) const {
  const double w = style.strokeWidth;
  const double lo = 0.45 * w, hi = 1.7 * w;
  double width;
  if (e.pointerType == "pen" && e.pressure > 0) {
    width = w * (0.4 + 1.3 * e.pressure);
  } else {
    width = hi - (speed / 2.2) * (hi - lo);
  }
  // Light pressure and speeds above 2.2 fall below the lower bound and are raised to it. The min
  // and max keep the bounds in the order std::clamp requires.
  return std::clamp(width, std::min(lo, hi), std::max(lo, hi));
}

// Offsets each point by half its width along the normal of the line joining its neighbours; an end
// point uses its single neighbour.
std::string DrawingEngine::ribbonPath(const std::vector<Point>& points, const std::vector<double>& widths) const {
  const size_t n = points.size();
  if (n < 2) return "";
  std::vector<Point> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    const Point a = points[i == 0 ? 0 : i - 1];
    const Point b = points[std::min(n - 1, i + 1)];
    const double dx = b.x - a.x, dy = b.y - a.y;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) length = 1;
    const Point normal{-dy / length, dx / length};
    double width = style.strokeWidth;
    // Points beyond the list repeat the last width.
    if (i < widths.size()) {
      width = widths[i];
    } else if (!widths.empty()) {
      width = widths.back();
    }
    const double half = width / 2;
    left[i] = {points[i].x + normal.x * half, points[i].y + normal.y * half};
    right[i] = {points[i].x - normal.x * half, points[i].y - normal.y * half};
  }
  std::string out;
  auto point = [&](const char* letter, Point p) {
    if (!out.empty()) out += ' ';
    out += letter;
    out += ' ';
    out += fixedText(p.x, 2);
    out += ' ';
    out += fixedText(p.y, 2);
  };
  point("M", left[0]);
  for (size_t i = 1; i < n; ++i) point("L", left[i]);
  // Walking back along the right side puts the partner of corner k at 2n-1-k, the pairing
  // pencilCentreLine relies on.
  for (size_t i = n; i-- > 0;) point("L", right[i]);
  out += " Z";
  return out;
}

}  // namespace qs
