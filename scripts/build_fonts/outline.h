// From stroke skeletons to glyph outlines: each stroke drawn with a round
// pen, the strokes united into simple polygons in font units, and the
// hand-made wobble of the Sketch and Rough cuts.
#pragma once

#include <cstdint>
#include <vector>

#include "skeleton.h"

namespace fonts {

struct IntPoint {
  int x = 0;
  int y = 0;
  bool operator==(const IntPoint&) const = default;
};

// Contours of straight segments in font units; outer contours run
// clockwise and holes counter-clockwise (y up), as TrueType draws them.
using Contour = std::vector<IntPoint>;
using Outline = std::vector<Contour>;

// The union of all strokes, each drawn with its own pen or `pen`.
Outline strokeOutline(const std::vector<Stroke>& strokes, double pen);

struct Wobble {
  double drift = 0;  // standard deviation of the smooth drift, per axis
  double jitter = 0;  // standard deviation of each point's own shake, per axis
};

// The outline with every point moved off its course by a smooth drift and a
// small shake of its own, from a generator seeded with `seed`, and united
// again so that no contour crosses itself.
Outline wobbleOutline(const Outline& clean, const Wobble& wobble, std::uint64_t seed);

// A small generator whose sequence is the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform();  // in [0, 1)
  double normal();  // mean 0, standard deviation 1

 private:
  std::uint64_t state_;
};

}  // namespace fonts
