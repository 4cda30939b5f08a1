// The centre line of a pencil stroke, which anchors and paint regions
// follow.
#pragma once

#include <vector>

#include "canvas/object.h"

namespace qs {

// The centre line of a pencil path in the path's own drawing coordinates:
// its stored qsPencil points; else, for an outline of M and L commands
// closed by Z with an even number of points (one side out, the other back),
// the midpoints of point k and point n-1-k; else every M and L point and 32
// samples of each curve. Anything but a path gives none.
std::vector<Point> pencilCentreLine(const CanvasObject& element);

}  // namespace qs
