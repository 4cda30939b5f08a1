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

DiagramOptions overlayDiagramOptions(DiagramOptions base, const Json& partial) {
  if (const Json* v = partial.find("variant"); v && v->isString()) base.variant = v->asString();
  if (const Json* v = partial.find("head"); v && v->isNumber()) base.head = v->asNumber();
  if (const Json* v = partial.find("shaft"); v && v->isNumber()) base.shaft = v->asNumber();
  if (const Json* v = partial.find("cloud"); v && v->isString()) base.cloud = v->asString();
  return base;
}

}  // namespace qs
