/*
 * Keeps a list of points, sizes the object from their box and draws them joined by straight lines
 * around the box's centre. setPoints measures at once, while a revived record is measured in
 * finishRevive, after its points are read. Code that changes the public points directly has to get
 * them measured again, or the size and centre stay the old ones.
 */
#include "canvas/polyline.h"

#include <cmath>

#include "canvas/display_list.h"

namespace qs {

void PolyObject::setPoints(std::vector<Point> pts) {
  points = std::move(pts);
  measure();
}

void PolyObject::measure() {
  BoundsBuilder b;
  for (Point p : points) b.add(p);
  const Box box = b.box();
  width = box.width;
  height = box.height;
  center_ = box.center();
}

void PolyObject::writeTrailKeys(JsonWriter& w) const {
  w.key("points");
  w.beginArray();
  for (Point p : points) {
    w.beginObject();
    w.field("x", p.x);
    w.field("y", p.y);
    w.endObject();
  }
  w.endArray();
}

bool PolyObject::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  if (key != "points") return false;
  points.clear();
  if (!value.isArray()) {
    if (!value.isNull()) ctx.note("points is not a list");
    // The key belongs to this type, so it counts as taken even when its value is unusable.
    return true;
  }
  points.reserve(value.asArray().size());
  size_t skipped = 0;
  for (const Json& item : value.asArray()) {
    const Json* x = item.find("x");
    const Json* y = item.find("y");
    if (x && y && x->isNumber() && y->isNumber() && std::isfinite(x->asNumber()) && std::isfinite(y->asNumber())) {
      points.push_back({x->asNumber(), y->asNumber()});
    } else {
      ++skipped;
    }
  }
  if (skipped) ctx.note("points: " + std::to_string(skipped) + " entries are no points and were left out");
  return true;
}

void PolyObject::finishRevive(ReviveContext&) { measure(); }

void PolyObject::renderOwn(DisplayList& out) const {
  if (points.empty()) return;
  out.beginPath();
  // Points stay absolute and are shifted only here.
  out.moveTo(points[0].x - center_.x, points[0].y - center_.y);
  for (size_t i = 1; i < points.size(); ++i) out.lineTo(points[i].x - center_.x, points[i].y - center_.y);
  if (closed()) out.closePath();
  paintPath(out);
}

}  // namespace qs
