// Plane-geometry helpers of the tools: angle steps, rounded and regular
// polygons, polylines as paths, stroke simplification and the distance of a
// point to a segment.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "common/path_data.h"

namespace qs {

// The point at the same distance from `origin` in the nearest multiple of
// `stepDegrees` (a half rounds towards positive infinity).
Point snapToAngleStep(Point origin, Point p, double stepDegrees);

// Path text of a closed polygon whose corners are cut back by up to `radius`
// (never more than half of either edge) and bridged by quadratic curves on
// the corner; numbers with two decimals. Without a radius, straight edges
// with numbers in their shortest form. Fewer than three points give "".
std::string roundedPolygonPath(const std::vector<Point>& points, double radius);

// n points on the circle of radius r about (cx, cy), the first straight
// above the centre, the others clockwise on the screen.
std::vector<Point> regularPolygon(double cx, double cy, double r, int n);

// M at the first point, L at every further one; M 0 0 for none.
PathCommands polylinePathCommands(const std::vector<Point>& points);

// Ramer-Douglas-Peucker: the ascending indices of the points to keep.
std::vector<size_t> simplifyStroke(const std::vector<Point>& points, double epsilon);

// Distance from p to the segment a-b.
double distanceToSegment(Point p, Point a, Point b);

// Distance between two points.
inline double distanceBetween(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace qs
