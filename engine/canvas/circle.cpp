#include "canvas/circle.h"

#include <cmath>

#include "canvas/display_list.h"

namespace qs {

void Circle::writeLeadKeys(JsonWriter& w) const {
  w.field("radius", radius);
  w.field("startAngle", startAngle);
  w.field("endAngle", endAngle);
  w.field("counterClockwise", counterClockwise);
}

bool Circle::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  if (key == "radius") return ctx.number(key, value, radius), true;
  if (key == "startAngle") return ctx.number(key, value, startAngle), true;
  if (key == "endAngle") return ctx.number(key, value, endAngle), true;
  if (key == "counterClockwise") return ctx.flag(key, value, counterClockwise), true;
  return false;
}

void Circle::finishRevive(ReviveContext& ctx) {
  if (!ctx.hadWidth) width = 2 * radius;
  if (!ctx.hadHeight) height = 2 * radius;
}

void Circle::renderOwn(DisplayList& out) const {
  const double r = std::fabs(radius);
  out.beginPath();
  out.ellipse(0, 0, r, r, degreesToRadians(startAngle), degreesToRadians(endAngle), counterClockwise);
  paintPath(out);
}

}  // namespace qs
