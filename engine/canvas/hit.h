// Geometry of what an object paints, for finding objects under the
// pointer: its outline flattened into polylines, and the test whether any
// pixel it paints lies in a square around a point.
//
// The test is geometric, not a read-back of rendered pixels: a filled
// object paints its interior and a stroked one a band of half its stroke
// width around its outline, so the square meets the painted pixels exactly
// when its centre lies inside a painted interior or the outline (grown by
// the stroke's half width) passes through the square. Texts paint the boxes
// of their laid lines and pictures their whole box.
#pragma once

#include <vector>

#include "canvas/object.h"
#include "common/geometry_helpers.h"

namespace qs {

struct Polyline2 {
  std::vector<Point> points;
  bool closed = false;
};

// What one object (not a group) paints, in the plane `toPlane` maps its own
// geometry into.
struct PaintedShape {
  std::vector<Polyline2> outline;  // in the target plane
  bool fills = false;              // the interior is painted
  bool evenOdd = false;
  double strokeHalfWidth = 0;      // in the target plane; 0 without a stroke
};

// The object's own outline, flattened (curves in 16 steps), mapped by `m`.
// Ellipses and arcs take at least 64 steps for a whole turn, and with a
// `flatness` above 0 (in the object's own units) as many more as keep
// every step within that distance of the curve.
std::vector<Polyline2> flattenOutline(const CanvasObject& object, const Matrix& m, double flatness = 0);

// What the object paints under the transform `m` (its own geometry into
// the target plane). Groups give nothing; test their members.
PaintedShape paintedShape(const CanvasObject& object, const Matrix& m);

// Whether the axis-aligned square of half size `r` around `p` meets a pixel
// the shape paints.
bool squareMeetsPainted(const PaintedShape& shape, Point p, double r);

// Whether any pixel the object (or, for a group, any visible member) paints
// lies within the square of half size `r` screen pixels around the screen
// point `p`, for the object placed by `toScreen` (viewport x scene matrix of
// its parent plane).
bool paintsNear(const CanvasObject& object, const Matrix& parentToScreen, Point p, double r);

// Point in a set of closed polylines by the nonzero or the even-odd rule.
bool insidePolylines(const std::vector<Polyline2>& rings, Point p, bool evenOdd);

// Whether the segment a-b meets the axis-aligned box.
bool segmentMeetsBox(Point a, Point b, const Box& box);

// The four corners of the object's box (stroke included unless uniform),
// in the scene.
std::array<Point, 4> sceneCorners(const CanvasObject& object);

// Point in a convex quadrilateral given by its corners in order.
bool insideQuad(const std::array<Point, 4>& quad, Point p);

}  // namespace qs
