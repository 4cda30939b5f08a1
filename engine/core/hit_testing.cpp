// Hit testing of the drawing tools and the grab.
#include <algorithm>
#include <cmath>

#include "canvas/hit.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "core/drawing_engine.h"
#include "core/element_kinds.h"

namespace qs {

namespace {

bool isGuide(const CanvasObject& o) { return o.props.has(SceneProp::isGuide); }

double outlineTolerance(const CanvasObject& o, double zoom) {
  const double width = o.strokeWidth > 0 ? o.strokeWidth : 1;
  return width / 2 + 3 / zoom;
}

}  // namespace

CanvasObject* DrawingEngine::findHit(Point p) const {
  // Candidates from the index: boxes grown by the largest outline tolerance.
  const double widest = std::max(1.0, canvas.maxStrokeWidth());
  const double reach = widest / 2 + 3 / getZoom();
  std::vector<CanvasObject*> candidates = canvas.objectsTouching({p.x - reach, p.y - reach, 2 * reach, 2 * reach});
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    CanvasObject* o = *it;
    if (isTransient(o) || isGuide(*o)) continue;
    if (isOutlineOnly(*o)) {
      if (nearOutline(*o, p)) return o;
    } else if (insideQuad(sceneCorners(*o), p)) {
      return o;
    }
  }
  return nullptr;
}

bool DrawingEngine::isOutlineOnly(const CanvasObject& o) {
  if (o.type() == ObjectType::IText || o.type() == ObjectType::Textbox || o.type() == ObjectType::Image) return false;
  const std::string_view kind = o.props.text(SceneProp::qsKind);
  if (kind == "text" || kind == "image") return false;
  if (kind == "line" || kind == "spline" || kind == "arrow") return true;
  switch (o.fill.kind) {
    case Paint::Kind::Null:
      return true;
    case Paint::Kind::Text:
      return o.fill.text.empty() || o.fill.text == "transparent" || o.fill.text == "none";
    case Paint::Kind::Pattern:
      return false;
  }
  return true;
}

bool DrawingEngine::nearOutline(const CanvasObject& o, Point p) const {
  const double t = outlineTolerance(o, getZoom());
  if (auto segments = outlineSegments(o)) {
    return std::any_of(segments->begin(), segments->end(),
                       [&](const auto& s) { return distanceToSegment(p, s.first, s.second) <= t; });
  }
  const Box box = o.boundingBox();
  if (o.type() == ObjectType::Ellipse) {
    const double cx = box.left + box.width / 2, cy = box.top + box.height / 2;
    const double rx = box.width / 2, ry = box.height / 2;
    if (rx < 1 || ry < 1) return false;
    const double k = std::sqrt(std::pow((p.x - cx) / rx, 2) + std::pow((p.y - cy) / ry, 2));
    return std::fabs(k - 1) * std::min(rx, ry) <= t;
  }
  const double l = box.left, r = box.right(), tp = box.top, b = box.bottom();
  const bool vertical = (std::fabs(p.x - l) <= t || std::fabs(p.x - r) <= t) && p.y >= tp - t && p.y <= b + t;
  const bool horizontal = (std::fabs(p.y - tp) <= t || std::fabs(p.y - b) <= t) && p.x >= l - t && p.x <= r + t;
  return vertical || horizontal;
}

std::optional<std::vector<std::pair<Point, Point>>> DrawingEngine::outlineSegments(const CanvasObject& o) const {
  std::vector<std::pair<Point, Point>> out;
  const std::string_view kind = o.props.text(SceneProp::qsKind);
  if (kind == "arrow") {
    const std::vector<Point> route = arrowRoutePoints(o);
    if (route.size() >= 2) {
      for (size_t i = 0; i + 1 < route.size(); ++i) out.emplace_back(route[i], route[i + 1]);
      return out;
    }
  }
  if (o.type() == ObjectType::Line) {
    const auto& line = static_cast<const Line&>(o);
    const Matrix m = o.sceneMatrix();
    const Point s = line.relativeStart();
    out.emplace_back(m.apply(s), m.apply({-s.x, -s.y}));
    return out;
  }
  if (auto points = scenePolyPoints(o); points && points->size() >= 2) {
    for (size_t i = 0; i + 1 < points->size(); ++i) out.emplace_back((*points)[i], (*points)[i + 1]);
    if (elementKind(kind).closed) out.emplace_back(points->back(), points->front());
    return out;
  }
  return std::nullopt;
}

std::optional<std::vector<Point>> DrawingEngine::scenePolyPoints(const CanvasObject& o) {
  const Matrix m = o.sceneMatrix();
  const Point offset = o.geometryCenter();
  auto map = [&](Point q) { return m.apply({q.x - offset.x, q.y - offset.y}); };
  std::vector<Point> out;
  if (o.type() == ObjectType::Polyline || o.type() == ObjectType::Polygon) {
    const auto& poly = static_cast<const PolyObject&>(o);
    if (poly.points.empty()) return std::nullopt;
    for (Point q : poly.points) out.push_back(map(q));
    return out;
  }
  if (o.type() != ObjectType::Path) return std::nullopt;
  Point current{0, 0};
  for (const PathCommand& c : static_cast<const Path&>(o).commands()) {
    if (c.op == 'M' || c.op == 'L') {
      current = {c[0], c[1]};
      out.push_back(map(current));
    } else if (c.op == 'C') {
      const Point p0 = current, p1{c[0], c[1]}, p2{c[2], c[3]}, p3{c[4], c[5]};
      for (int i = 1; i <= 16; ++i) {
        const double u = i / 16.0, v = 1 - u;
        current = {v * v * v * p0.x + 3 * v * v * u * p1.x + 3 * v * u * u * p2.x + u * u * u * p3.x,
                   v * v * v * p0.y + 3 * v * v * u * p1.y + 3 * v * u * u * p2.y + u * u * u * p3.y};
        out.push_back(map(current));
      }
    } else if (c.op == 'Q') {
      const Point p0 = current, p1{c[0], c[1]}, p2{c[2], c[3]};
      for (int i = 1; i <= 16; ++i) {
        const double u = i / 16.0, v = 1 - u;
        current = {v * v * p0.x + 2 * v * u * p1.x + u * u * p2.x, v * v * p0.y + 2 * v * u * p1.y + u * u * p2.y};
        out.push_back(map(current));
      }
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

void DrawingEngine::beginGrab(CanvasObject* element, Point p) {
  ObjectPtr shared = canvas.shared(element);
  if (!shared) return;
  grabbed = shared;
  grabLast = p;
  grabMoved = false;
  element->selectable = true;
  element->evented = true;
  canvas.setActiveObject(shared);
  canvas.requestRender(false);
  if (onGeom) onGeom();
}

void DrawingEngine::grabStep(Point p) {
  if (!grabbed || !grabLast) return;
  const double dx = p.x - grabLast->x, dy = p.y - grabLast->y;
  if (dx == 0 && dy == 0) return;
  grabbed->left += dx;
  grabbed->top += dy;
  grabMoved = true;
  grabLast = p;
  canvas.requestRender();
  if (settings.snapEnabled) smartSnap(grabbed.get());
  updateConnectors();
  canvas.requestRender();
  if (onGeom) onGeom();
}

void DrawingEngine::endGrab() {
  clearSnapGuides();
  ObjectPtr element = grabbed;
  const bool moved = grabMoved;
  grabbed.reset();
  grabLast.reset();
  grabMoved = false;
  if (element) canvas.setActiveObject(element);
  canvas.requestRender();
  if (moved) {
    commit();
  } else {
    emit();
  }
}

}  // namespace qs
