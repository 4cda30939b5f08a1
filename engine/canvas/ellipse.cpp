/*
 * Reads, writes and draws an ellipse: one table of the two radii serves both directions of the
 * record, and the box is completed from the radii once reading is done.
 */
#include "canvas/ellipse.h"

#include <cmath>

#include "canvas/display_list.h"
#include "canvas/record_fields.h"

namespace qs {

namespace {

const RecordFields<Ellipse>& ellipseFields() {
  static const RecordFields<Ellipse> fields{numberField<Ellipse, &Ellipse::rx>("rx"), numberField<Ellipse, &Ellipse::ry>("ry")};
  return fields;
}

}  // namespace

void Ellipse::writeLeadKeys(JsonWriter& w) const { ellipseFields().write(w, *this); }

bool Ellipse::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  return ellipseFields().read(*this, key, value, ctx);
}

void Ellipse::finishRevive(ReviveContext& ctx) {
  // The size follows the radii unless the record gives its own.
  if (!ctx.hadWidth) width = 2 * rx;
  if (!ctx.hadHeight) height = 2 * ry;
}

void Ellipse::renderOwn(DisplayList& out) const {
  // The object's own plane has its origin at the centre. A 2-D context refuses negative radii,
  // hence the absolute values.
  out.beginPath();
  out.ellipse(0, 0, std::fabs(rx), std::fabs(ry), 0, 2 * M_PI, false);
  paintPath(out);
}

}  // namespace qs
