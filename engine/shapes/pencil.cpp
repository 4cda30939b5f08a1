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

double DrawingEngine::penWidth(double speed, const PointerInput& e) const {
  const double w = style.strokeWidth;
  const double lo = 0.45 * w, hi = 1.7 * w;
  double width;
  if (e.pointerType == "pen" && e.pressure > 0) {
    width = w * (0.4 + 1.3 * e.pressure);
  } else {
    width = hi - (speed / 2.2) * (hi - lo);
  }
  return std::clamp(width, std::min(lo, hi), std::max(lo, hi));
}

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
  for (size_t i = n; i-- > 0;) point("L", right[i]);
  out += " Z";
  return out;
}

void DrawingEngine::startPencil(Point p, const PointerInput& e) {
  const Point start = snapToNode(p).pt;
  drawing = true;
  pencilPts = {start};
  pencilWidths = {penWidth(0, e)};
  pencilLastT = platform_->monotonicMs();
  auto preview = std::make_shared<Path>();
  preview->stroke = Paint::colour(style.stroke);
  preview->strokeWidth = style.strokeWidth;
  preview->strokeDashArray = dash();
  preview->opacity = style.opacity;
  preview->fill = Paint::null();
  preview->strokeLineCap = LineCap::Round;
  preview->strokeLineJoin = LineJoin::Round;
  preview->selectable = false;
  preview->evented = false;
  preview->excludeFromExport = true;
  preview->setCommands(polylinePathCommands({start, {start.x + 0.01, start.y + 0.01}}));
  preview->setCenterPoint(preview->geometryCenter());
  if (temp) canvas.remove(temp.get());
  temp = preview;
  canvas.add(temp);
  canvas.requestRender();
}

void DrawingEngine::endPencil() {
  if (!temp) {
    drawing = false;
    return;
  }
  drawing = false;
  std::vector<Point> samples = std::exchange(pencilPts, {});
  const std::vector<double> widths = std::exchange(pencilWidths, {});
  if (samples.size() >= 2) samples.back() = snapToNode(samples.back()).pt;
  canvas.remove(temp.get());
  temp.reset();
  if (samples.size() < 2) {
    if (samples.empty()) return;
    auto dot = std::make_shared<Circle>();
    dot->radius = std::max(1.0, (widths.empty() ? style.strokeWidth : widths[0]) / 2);
    dot->width = dot->height = 2 * dot->radius;
    dot->fill = Paint::colour(style.stroke);
    dot->stroke = Paint::null();
    dot->left = samples[0].x;
    dot->top = samples[0].y;
    finalize(dot, "pencil");
    return;
  }
  std::vector<Point> points;
  std::vector<double> kept;
  for (size_t i : simplifyStroke(samples, 1.2)) {
    points.push_back(samples[i]);
    kept.push_back(i < widths.size() ? widths[i] : style.strokeWidth);
  }
  const int level = style.sloppiness;
  if (level == 1 || level == 2) points = jitterPolyline(points, level, nextSeed());
  auto stroke = std::make_shared<Path>();
  stroke->fill = Paint::colour(style.stroke);
  stroke->stroke = Paint::colour("");
  stroke->strokeLineJoin = LineJoin::Round;
  stroke->setPathText(ribbonPath(points, kept));
  // The outline's own coordinates are the scene's.
  stroke->setCenterPoint(stroke->geometryCenter());
  stroke->props.set(SceneProp::qsPencil, Json::object({{"points", pointsJson(points)}}));
  finalize(stroke, "pencil");
}

}  // namespace qs
