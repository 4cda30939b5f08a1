/*
 * Builds the JSON values that shape code stores in records, keeping points in order; an empty list
 * gives an empty array.
 */
#include "shapes/shape_records.h"

namespace qs {

Json pointsJson(const std::vector<Point>& points) {
  Json::Array out;
  out.reserve(points.size());
  for (Point p : points) out.push_back(Json::object({{"x", p.x}, {"y", p.y}}));
  return Json(std::move(out));
}

Json diagramOptionsJson(const DiagramOptions& o) {
  return Json::object({{"variant", o.variant}, {"head", o.head}, {"shaft", o.shaft}, {"cloud", o.cloud}});
}

}  // namespace qs
