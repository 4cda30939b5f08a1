/*
 * Draws a rectangle centred on (0, 0), with round corners when both radii are above 0, and writes
 * and reads the radii through one shared table. The radii are limited to half the sides only while
 * drawing, so the stored values survive a change of size.
 */
#include "canvas/rect.h"

#include <algorithm>

#include "canvas/display_list.h"
#include "canvas/record_fields.h"

namespace qs {

namespace {

const RecordFields<Rect>& rectFields() {
  static const RecordFields<Rect> fields{numberField<Rect, &Rect::rx>("rx"), numberField<Rect, &Rect::ry>("ry")};
  return fields;
}

}  // namespace

void Rect::writeLeadKeys(JsonWriter& w) const { rectFields().write(w, *this); }

bool Rect::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) { return rectFields().read(*this, key, value, ctx); }

void Rect::finishRevive(ReviveContext&) {
  // One radius given alone rounds both ways.
  if (rx != 0 && ry == 0) ry = rx;
  if (ry != 0 && rx == 0) rx = ry;
}

void appendRoundedRect(DisplayList& out, double w, double h, double rx, double ry) {
  const double x = -w / 2;
  const double y = -h / 2;
  out.beginPath();
  if (rx <= 0 || ry <= 0) {
    out.moveTo(x, y);
    out.lineTo(x + w, y);
    out.lineTo(x + w, y + h);
    out.lineTo(x, y + h);
    out.closePath();
    return;
  }
  const double k = kCornerControl;
  out.moveTo(x + rx, y);
  out.lineTo(x + w - rx, y);
  // With w 100 and rx 10 the right side is at 50: the curve starts at x 40 and its first control
  // point is at 50 - 4.477 = 45.523.
  out.curveTo(x + w - k * rx, y, x + w, y + k * ry, x + w, y + ry);
  out.lineTo(x + w, y + h - ry);
  out.curveTo(x + w, y + h - k * ry, x + w - k * rx, y + h, x + w - rx, y + h);
  out.lineTo(x + rx, y + h);
  out.curveTo(x + k * rx, y + h, x, y + h - k * ry, x, y + h - ry);
  out.lineTo(x, y + ry);
  out.curveTo(x, y + k * ry, x + k * rx, y, x + rx, y);
  out.closePath();
}

void Rect::renderOwn(DisplayList& out) const {
  const double w = width;
  const double h = height;
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
  const double cornerX = std::clamp(rx, 0.0, std::max(0.0, w / 2));
  const double cornerY = std::clamp(ry, 0.0, std::max(0.0, h / 2));
  appendRoundedRect(out, w, h, cornerX, cornerY);
  paintPath(out);
}

}  // namespace qs
