// The hand-drawn outlines: the seeded sketchy polygon and the outline of
// every sketchy rectangle, triangle, diamond, polygon and diagram shape
// made from it; the wobbled closed curve of sketchy ellipses and clouds;
// the jitter of pencil strokes.
//
// Every number is computed in double precision in a fixed order, so that a
// stored seed gives back the same path text on every system; only the sine
// and cosine of the ellipse points and of the rough double trace may differ
// in their last bit between systems. Lengths are the correctly rounded
// square root of the sum of squares, the same everywhere.
//
// No routine here writes a number that is not finite: when one would come
// out (coordinates near the end of the double range), the result is the
// empty text, which every caller takes as "keep the outline you have".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "common/path_data.h"

namespace qs {

// The version of the ink that the generators here draw; a stored element
// of another version is drawn again on load.
inline constexpr double kInkVersion = 4;

// The sketchy polygon's options.
struct RoughOptions {
  double roughness = 1;
  double bowing = 1;
  double maxRandomnessOffset = 2;
  std::optional<double> seed;
  friend bool operator==(const RoughOptions&, const RoughOptions&) = default;
};

// The options of a sketchy level (no seed): 1 "Sketchy", 2 "Rough", and
// roughness 1, bowing 1, offset 2 for any other level.
RoughOptions roughPreset(int level);

// Each edge drawn as one cubic, the vertices kept exactly: with three
// points or more the edges P0-P1 ... Pn-1-P0, with two the one edge, with
// fewer the empty text. Each edge is written "Mx y Cc1x c1y, c2x c2y, x y",
// edges separated by a space.
std::string sketchyPolygon(const std::vector<Point>& points, const RoughOptions& options);

// The outline of a sketchy polygon at a level: the sketchy polygon of the
// level's preset made one closed subpath (every M after the first written
// as L, " Z" appended). Level 0, and fewer than two points, give "".
std::string roughPolygonPath(const std::vector<Point>& points, int level, std::optional<double> seed);

// A smooth closed curve through the points, each pushed along the normal of
// its neighbours' chord by a seeded amount (seed, or 17 when 0 or absent);
// at level 2 a second trace with a slow sinusoidal drift follows. "" for no
// points.
std::string wobbleClosedPath(const std::vector<Point>& points, int level, std::optional<double> seed);

// The number of points roughEllipsePath lays round a w x h ellipse.
int ellipsePointCount(double w, double h);

// The sketchy ellipse inscribed in (0, 0)-(w, h); "" at level 0.
std::string roughEllipsePath(double w, double h, int level, std::optional<double> seed);

// The same outlines as command lists, the numbers exactly those the texts
// above write (each text reads back as its list); an empty list where the
// text is empty. Regenerating an outline in place takes these and skips
// writing and reading the text.
PathCommands roughPolygonCommands(const std::vector<Point>& points, int level, std::optional<double> seed);
PathCommands wobbleClosedCommands(const std::vector<Point>& points, int level, std::optional<double> seed);
PathCommands roughEllipseCommands(double w, double h, int level, std::optional<double> seed);

// The inner points of a stroke shaken by a seeded amount (the seed as
// given, 0 when absent); level 0 gives the points unchanged, and so does a
// shake that would leave the finite range.
std::vector<Point> jitterPolyline(const std::vector<Point>& points, int level, std::optional<double> seed);

}  // namespace qs
