/*
 * Collects a drag as samples and turns it into one scene object at release. startPencil opens the
 * stroke and shows a preview path, move appends samples and extends that preview, and endPencil
 * replaces it with either a dot or a filled outline. pencilPts_ and pencilWidths_ grow together,
 * so an index means the same sample in both. The engine supplies penWidth, ribbonPath and
 * finalize.
 */
#include "shapes/pencil_tool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "canvas/circle.h"
#include "canvas/path.h"
#include "common/geometry_helpers.h"
#include "core/drawing_engine.h"
#include "ink/sketchy.h"
#include "shapes/shape_records.h"

namespace qs {

void PencilTool::press(Point p, const PointerInput& e, CanvasObject*) { startPencil(p, e); }

void PencilTool::move(Point p, const PointerInput& e, CanvasObject*) {
  if (!drawing_ || !previewElement()) return;
  // Samples more than 2 scene units apart.
  if (pencilPts_.empty()) return;
  const Point last = pencilPts_.back();
  const double d = std::hypot(p.x - last.x, p.y - last.y);
  if (d <= 2) return;
  const double now = engine_.platform().monotonicMs();
  // The divisor is at least 1 ms, so two events with the same timestamp cannot divide by zero.
  // Time and distance both count from the last kept sample: 3 units in 10 ms give 0.3.
  const double speed = d / std::max(now - pencilLastT_, 1.0);
  pencilLastT_ = now;
  pencilPts_.push_back(p);
  pencilWidths_.push_back(engine_.penWidth(speed, e));
  if (previewElement()->type() == ObjectType::Path) {
    // The preview is the polyline through the samples, grown by the new
    // one rather than rebuilt.
    auto& path = static_cast<Path&>(*previewElement());
    // The second sample replaces the tiny placeholder segment from startPencil; from then on one
    // line is appended per sample.
    if (pencilPts_.size() == 2) {
      path.setCommands(polylinePathCommands(pencilPts_));
    } else {
      path.appendLine(p);
    }
    // Drawn in scene coordinates: the path's own point p lies on p.
    path.setCenterPoint(path.geometryCenter());
  }
  engine_.canvas.requestRender();
}

void PencilTool::release(const PointerInput&) { endPencil(); }

void PencilTool::cancel() {
  Tool::cancel();
  drawing_ = false;
  pencilPts_.clear();
  pencilWidths_.clear();
}

void PencilTool::startPencil(Point p, const PointerInput& e) {
  const Point start = engine_.snapToNode(p).pt;
  drawing_ = true;
  pencilPts_ = {start};
  // No movement has been measured yet, so the first width is that of speed 0, the widest for a
  // mouse or finger.
  pencilWidths_ = {engine_.penWidth(0, e)};
  pencilLastT_ = engine_.platform().monotonicMs();
  auto preview = std::make_shared<Path>();
  preview->stroke = Paint::colour(engine_.style.stroke);
  preview->strokeWidth = engine_.style.strokeWidth;
  preview->strokeDashArray = engine_.dash();
  preview->opacity = engine_.style.opacity;
  preview->fill = Paint::null();
  preview->strokeLineCap = LineCap::Round;
  preview->strokeLineJoin = LineJoin::Round;
  // A segment 0.01 long gives the preview something to draw before the first move.
  preview->setCommands(polylinePathCommands({start, {start.x + 0.01, start.y + 0.01}}));
  preview->setCenterPoint(preview->geometryCenter());
  showPreview(preview);
  engine_.canvas.requestRender();
}

void PencilTool::endPencil() {
  if (!previewElement()) {
    drawing_ = false;
    return;
  }
  drawing_ = false;
  // Exchanging empties the members, so nothing of this stroke is left in the tool while the result
  // is built.
  std::vector<Point> samples = std::exchange(pencilPts_, {});
  const std::vector<double> widths = std::exchange(pencilWidths_, {});
  // Only the last sample is snapped here; the first was snapped at the press. The release position
  // itself adds no sample.
  if (samples.size() >= 2) samples.back() = engine_.snapToNode(samples.back()).pt;
  // The release has taken the hint away; the last point's snap leaves none.
  engine_.snapping.clearHint();
  clearPreview();
  if (samples.size() < 2) {
    if (samples.empty()) return;
    auto dot = std::make_shared<Circle>();
    // The radius never drops below 1: a mouse click with stroke width 1 would otherwise give 0.85.
    dot->radius = std::max(1.0, (widths.empty() ? engine_.style.strokeWidth : widths[0]) / 2);
    dot->width = dot->height = 2 * dot->radius;
    dot->fill = Paint::colour(engine_.style.stroke);
    dot->stroke = Paint::null();
    dot->left = samples[0].x;
    dot->top = samples[0].y;
    engine_.finalize(dot, "pencil");
    return;
  }
  std::vector<Point> points;
  std::vector<double> kept;
  // simplifyStroke returns indices rather than points, so each surviving point can keep the width
  // measured at it.
  for (size_t i : simplifyStroke(samples, 1.2)) {
    points.push_back(samples[i]);
    kept.push_back(i < widths.size() ? widths[i] : engine_.style.strokeWidth);
  }
  const int level = engine_.style.sloppiness;
  // Jitter comes before both the outline and the stored centre line are made, so the two describe
  // the same stroke. A seed is drawn only at levels 1 and 2.
  if (level == 1 || level == 2) points = jitterPolyline(points, level, engine_.nextSeed());
  auto stroke = std::make_shared<Path>();
  stroke->fill = Paint::colour(engine_.style.stroke);
  stroke->stroke = Paint::colour("");
  stroke->strokeLineJoin = LineJoin::Round;
  stroke->setPathText(engine_.ribbonPath(points, kept));
  // The outline's own coordinates are the scene's.
  stroke->setCenterPoint(stroke->geometryCenter());
  // These points are stored unrounded, whereas the outline text has two decimals.
  stroke->props.set(SceneProp::qsPencil, Json::object({{"points", pointsJson(points)}}));
  engine_.finalize(stroke, "pencil");
}

}  // namespace qs
