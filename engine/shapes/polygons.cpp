// The polygon tools: free polygons clicked vertex by vertex and closed near
// the first vertex, and regular polygons dragged out of their centre.
#include <algorithm>
#include <cmath>

#include "canvas/circle.h"
#include "canvas/group.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "common/geometry_helpers.h"
#include "core/drawing_engine.h"
#include "shapes/shape_records.h"

namespace qs {

namespace {

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

Point DrawingEngine::polygonVertex(Point p, bool* snapped) {
  const SnapResult snap = snapToNode(p);
  if (snapped) *snapped = snap.snapped;
  if (snap.snapped) return snap.pt;
  if (shiftDown && !polyPts.empty()) return snapToAngleStep(polyPts.back(), p, 45);
  return p;
}

ObjectPtr DrawingEngine::polygonElement(const std::vector<Point>& vertices) {
  const int level = style.sloppiness;
  if (level == 1 || level == 2) {
    double minX = INFINITY, minY = INFINITY;
    for (Point v : vertices) {
      minX = std::min(minX, v.x);
      minY = std::min(minY, v.y);
    }
    std::vector<Point> moved;
    moved.reserve(vertices.size());
    for (Point v : vertices) moved.push_back({v.x - minX, v.y - minY});
    DragOptions options = dragOptions(minX, minY, false);
    auto path = sloppyPolyShape(moved, level, options,
                                Json::object({{"type", "poly"}, {"pts", pointsJson(moved)}, {"rounded", false}}));
    path->strokeLineCap = LineCap::Butt;
    return path;
  }
  auto polygon = std::make_shared<Polygon>();
  DragOptions options = dragOptions(0, 0, false);
  options.applyTo(*polygon);
  polygon->strokeLineCap = LineCap::Butt;
  polygon->originX = OriginX::Center;
  polygon->originY = OriginY::Center;
  polygon->setPoints(vertices);
  // The points lie in the scene where they were placed.
  polygon->setCenterPoint(polygon->geometryCenter());
  return polygon;
}

void DrawingEngine::polyClick(Point p) {
  if (polyPts.size() >= 3 && distance(p, polyPts.front()) <= polygonCloseDistance) {
    closePolygon();
    return;
  }
  polyPts.push_back(polygonVertex(p, nullptr));
}

void DrawingEngine::updatePolyGhost(Point p) {
  clearGhost();
  if (polyPts.empty()) return;
  const bool closing = polyPts.size() >= 3 && distance(p, polyPts.front()) <= polygonCloseDistance;
  bool snapped = false;
  const Point end = closing ? polyPts.front() : polygonVertex(p, &snapped);
  auto line = std::make_shared<Polyline>();
  line->stroke = Paint::colour(style.stroke);
  line->strokeWidth = style.strokeWidth;
  line->strokeDashArray = dash();
  line->fill = Paint::colour("transparent");
  line->opacity = 0.8;
  std::vector<Point> points = polyPts;
  points.push_back(end);
  line->setPoints(points);
  line->setCenterPoint(line->geometryCenter());
  std::vector<ObjectPtr> parts{line};
  if (closing) {
    auto dot = std::make_shared<Circle>();
    dot->radius = 5;
    dot->width = dot->height = 10;
    dot->fill = Paint::colour(style.stroke);
    dot->stroke = Paint::colour("#fff");
    dot->strokeWidth = 1;
    dot->setCenterPoint(polyPts.front());
    parts.push_back(dot);
  }
  if (snapped) {
    if (ObjectPtr ring = snapRing(end)) parts.push_back(ring);
  }
  auto group = std::make_shared<Group>();
  group->addMembers(parts);
  group->fitToMembers();
  group->selectable = false;
  group->evented = false;
  group->excludeFromExport = true;
  ghost = group;
  canvas.add(ghost);
  canvas.requestRender();
}

void DrawingEngine::closePolygon() {
  if (polyPts.size() < 3) {
    cancelTransient();
    return;
  }
  clearGhost();
  const std::vector<Point> vertices = std::move(polyPts);
  polyPts.clear();
  finalize(polygonElement(vertices), "polygon");
}

void DrawingEngine::startEquilateral(Point p) {
  drawing = true;
  startPt = p;
}

void DrawingEngine::updateEquilateral(Point c, Point p) {
  if (temp) {
    canvas.remove(temp.get());
    temp.reset();
  }
  const double r = std::max(2.0, distance(c, p));
  auto polygon = std::make_shared<Polygon>();
  polygon->stroke = Paint::colour(style.stroke);
  polygon->strokeWidth = style.strokeWidth;
  polygon->strokeDashArray = dash();
  polygon->fill = resolveFill();
  polygon->opacity = 0.8;
  polygon->strokeLineJoin = LineJoin::Round;
  polygon->selectable = false;
  polygon->evented = false;
  polygon->excludeFromExport = true;
  polygon->setPoints(regularPolygon(c.x, c.y, r, std::clamp(style.polygonSides, 3, 24)));
  polygon->setCenterPoint(polygon->geometryCenter());
  temp = polygon;
  canvas.add(temp);
  canvas.requestRender();
}

void DrawingEngine::commitEquilateral() {
  drawing = false;
  snapHint.reset();
  startPt.reset();
  if (!temp) return;
  ObjectPtr preview = std::move(temp);
  temp.reset();
  ObjectPtr element = preview;
  const int level = style.sloppiness;
  if (level == 1 || level == 2) {
    const std::vector<Point> vertices = static_cast<const PolyObject&>(*preview).points;
    canvas.remove(preview.get());
    element = polygonElement(vertices);
    canvas.add(element);
  } else {
    element->props.set(SceneProp::qsFillColor, Json(style.fill));
    element->props.set(SceneProp::qsFillHatch, Json(style.fillHatch));
  }
  element->excludeFromExport = false;
  element->selectable = true;
  element->evented = true;
  element->opacity = style.opacity;
  tag(*element, "polygon");
  canvas.requestRender();
  commit();
}

}  // namespace qs
