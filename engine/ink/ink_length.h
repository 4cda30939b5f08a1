// The Euclidean length the hand-drawn routines measure with: the correctly
// rounded square root of the sum of squares, which every IEEE system
// computes alike (a library hypot differs between systems in the last bit,
// and a cloud's sample count or a wobble would follow that bit). Only where
// the squares leave the normal range does it fall back to hypot.
#pragma once

#include <cfloat>
#include <cmath>

namespace qs {

inline double inkLength(double dx, double dy) {
  const double s = dx * dx + dy * dy;
  if (s >= DBL_MIN && s <= DBL_MAX) return std::sqrt(s);
  if (s == 0 && dx == 0 && dy == 0) return 0;
  return std::hypot(dx, dy);
}

}  // namespace qs
