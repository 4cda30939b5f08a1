#include "canvas/line.h"

#include <cmath>

#include "canvas/display_list.h"

namespace qs {

void Line::setPoints(Point a, Point b) {
  x1 = a.x;
  y1 = a.y;
  x2 = b.x;
  y2 = b.y;
  width = std::fabs(x2 - x1);
  height = std::fabs(y2 - y1);
}

Point Line::relativeStart() const {
  return {x1 <= x2 ? -width / 2 : width / 2, y1 <= y2 ? -height / 2 : height / 2};
}

Point Line::relativeEnd() const {
  const Point s = relativeStart();
  return {-s.x, -s.y};
}

void Line::writeTrailKeys(JsonWriter& w) const {
  const Point s = relativeStart();
  w.field("x1", s.x);
  w.field("x2", -s.x);
  w.field("y1", s.y);
  w.field("y2", -s.y);
}

bool Line::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  if (key == "x1") return ctx.number(key, value, x1), true;
  if (key == "y1") return ctx.number(key, value, y1), true;
  if (key == "x2") return ctx.number(key, value, x2), true;
  if (key == "y2") return ctx.number(key, value, y2), true;
  return false;
}

void Line::finishRevive(ReviveContext&) {
  // The size follows from the end points; left and top stay as stored.
  width = std::fabs(x2 - x1);
  height = std::fabs(y2 - y1);
}

void Line::renderOwn(DisplayList& out) const {
  const Point s = relativeStart();
  out.beginPath();
  out.moveTo(s.x, s.y);
  out.lineTo(-s.x, -s.y);
  emitStroke(out);
}

}  // namespace qs
