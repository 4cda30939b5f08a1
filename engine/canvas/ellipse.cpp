#include "canvas/ellipse.h"

#include <cmath>

#include "canvas/display_list.h"

namespace qs {

void Ellipse::writeLeadKeys(JsonWriter& w) const {
  w.field("rx", rx);
  w.field("ry", ry);
}

bool Ellipse::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  if (key == "rx") return ctx.number(key, value, rx), true;
  if (key == "ry") return ctx.number(key, value, ry), true;
  return false;
}

void Ellipse::finishRevive(ReviveContext& ctx) {
  // The size follows the radii unless the record gives its own.
  if (!ctx.hadWidth) width = 2 * rx;
  if (!ctx.hadHeight) height = 2 * ry;
}

void Ellipse::renderOwn(DisplayList& out) const {
  out.beginPath();
  out.ellipse(0, 0, std::fabs(rx), std::fabs(ry), 0, 2 * M_PI, false);
  paintPath(out);
}

}  // namespace qs
