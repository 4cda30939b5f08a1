// Stroke skeletons: each letter drawn as centre-line strokes of a round pen,
// read from a small text format (see skeletons/README.md).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fonts {

struct Point {
  double x = 0;
  double y = 0;
};

// One pen stroke, already flattened to a polyline. A closed stroke is a
// ring; a disc is a filled round dot of radius `pen` at points[0].
struct Stroke {
  std::vector<Point> points;
  bool closed = false;
  bool disc = false;
  double pen = 0;  // pen radius; 0 means the family's pen
};

struct GlyphSkeleton {
  std::string key;  // the character (UTF-8) or a name such as "mark.acute"
  int advance = -1;  // -1: none given
  std::vector<Stroke> strokes;
  std::map<std::string, Point> anchors;  // "top", "bottom", "ogonek", "side"
  int line = 0;  // where it is defined, for messages
};

struct FamilySkeleton {
  double pen = 30;  // pen radius
  double slant = 0;  // x grows by slant * y
  double markGap = 90;  // centre-line gap between a small letter and a mark above it
  double capGap = 90;  // the same above capitals and ascenders
  double loose = 0;  // strength of the per-letter tilt and bounce
  std::map<std::string, GlyphSkeleton> glyphs;
};

// Loads another skeleton file by the name an `inherit` line gives.
using SkeletonLoader = std::function<FamilySkeleton(const std::string& name)>;

// Reads a skeleton file. An `inherit` line starts the family from another
// file's settings and glyphs, which the rest of the file may redefine.
// Throws std::runtime_error with "name:line: message" on malformed input.
FamilySkeleton parseSkeleton(std::string_view text, const std::string& name, const SkeletonLoader& load);

// The key of a code point: the character itself in UTF-8.
std::string keyOf(char32_t code);

}  // namespace fonts
