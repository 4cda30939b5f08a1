/*
 * Reads and writes circles through one table of fields, so a property added there is both saved
 * and loaded. Drawing uses the radius, while width and height are filled in from it after reading.
 */
#include "canvas/circle.h"

#include <cmath>

#include "canvas/display_list.h"
#include "canvas/record_fields.h"

namespace qs {

namespace {

const RecordFields<Circle>& circleFields() {
  static const RecordFields<Circle> fields{
      numberField<Circle, &Circle::radius>("radius"),
      numberField<Circle, &Circle::startAngle>("startAngle"),
      numberField<Circle, &Circle::endAngle>("endAngle"),
      flagField<Circle, &Circle::counterClockwise>("counterClockwise"),
  };
  return fields;
}

}  // namespace

void Circle::writeLeadKeys(JsonWriter& w) const { circleFields().write(w, *this); }

bool Circle::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  return circleFields().read(*this, key, value, ctx);
}

void Circle::finishRevive(ReviveContext& ctx) {
  // A size in the record wins; without one, radius 20 gives width 40.
  if (!ctx.hadWidth) width = 2 * radius;
  if (!ctx.hadHeight) height = 2 * radius;
}

void Circle::renderOwn(DisplayList& out) const {
  // A negative radius draws like its positive counterpart.
  const double r = std::fabs(radius);
  out.beginPath();
  out.ellipse(0, 0, r, r, degreesToRadians(startAngle), degreesToRadians(endAngle), counterClockwise);
  paintPath(out);
}

}  // namespace qs
