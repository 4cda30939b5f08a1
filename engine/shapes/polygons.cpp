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

}  // namespace qs
