// Paint regions: the faces of the planar arrangement of free strokes
// (lines, splines and pencil strokes), found under a point with their holes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/object.h"
#include "common/path_data.h"

namespace qs {

// The face found under a point: its outer ring, its hole rings (scene
// points), its area and the ids of the strokes bounding it and its holes.
struct PaintRegion {
  std::vector<Point> points;
  std::vector<std::vector<Point>> holes;
  double area = 0;
  std::vector<std::string> sources;
};

// Two units in the scene: the reach of intersection boxes and end gaps,
// and the radius within which points merge into one vertex.
inline constexpr double kRegionTolerance = 2;

// The polylines, in scene points, of a line, spline or pencil element
// (through its full transform); none for any other element.
std::vector<std::vector<Point>> strokePolylines(const CanvasObject& element);

// The smallest bounded face of the arrangement of the strokes of
// `elements` (those with an id, visible and exported) that contains `p`,
// with the faces inside it as holes; none when `p` lies in no face.
std::optional<PaintRegion> findPaintRegion(const std::vector<CanvasObject*>& elements, Point p);

// The outline of a region: the outer ring, then each hole, as M, L ... Z.
PathCommands regionCommands(const std::vector<Point>& outer, const std::vector<std::vector<Point>>& holes);

// Point in a ring by the even-odd ray test.
bool insideRing(const std::vector<Point>& ring, Point p);

}  // namespace qs
