/*
 * Draws a closed triangle path, centred on the origin with y pointing down, from half extents.
 */
#include "canvas/triangle.h"

#include "canvas/display_list.h"

namespace qs {

void Triangle::renderOwn(DisplayList& out) const {
  const double w = width / 2;
  const double h = height / 2;
  out.beginPath();
  out.moveTo(-w, h);
  out.lineTo(0, -h);
  out.lineTo(w, h);
  out.closePath();
  paintPath(out);
}

}  // namespace qs
