// The paths of lines and splines drawn point by point: a Catmull-Rom curve
// through the points, split at hard corners into runs joined by straight
// zero-length segments.
#pragma once

#include <string>
#include <vector>

#include "common/geometry.h"

namespace qs {

// One point placed by the line or spline tool; `hard` when Shift was held
// as it was placed (a sharp corner).
struct LinePoint {
  double x = 0;
  double y = 0;
  bool hard = false;
  friend bool operator==(const LinePoint&, const LinePoint&) = default;
};

// Path text through the points: commands separated by one space, each a
// letter and its numbers separated by one space. Fewer than two points give
// ""; two points, or a tension of 0 or less, give M and one L per further
// point (numbers in their shortest round-trip form). Otherwise M at the
// first point and one C per further point, whose control points lie a
// third of the tension times the neighbours' difference away; the six
// numbers of every C are written with two decimals, exact ties away from
// zero.
std::string catmullRomPath(const std::vector<Point>& points, double tension);

// The path of a line or spline: "" for fewer than two points, M and L for
// two (whatever the tension and the corners), else the Catmull-Rom paths of
// the runs between hard corners (a hard first or last point counts for
// nothing), each later run joined with "L" at the corner it starts from.
std::string multiPointPath(const std::vector<LinePoint>& points, double tension);

}  // namespace qs
