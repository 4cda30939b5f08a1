// The hatch tiles as geometry: what each patterned hatch draws in its
// square tile, in tile units. The page's raster tiles and any vector
// output are drawn from this one description.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/geometry.h"

namespace qs {

class DisplayList;

struct HatchMark {
  enum class Kind : uint8_t {
    Lines,     // `lines`, one path of separate segments, stroked
    Dot,       // a circle of `radius` about `centre`, filled
    Triangle,  // the closed path (cx, cy - r), (cx + r, cy + r), (cx - r, cy + r), stroked
  };
  Kind kind = Kind::Lines;
  std::vector<std::pair<Point, Point>> lines;
  Point centre;
  double radius = 0;

  // A triangle's three corners.
  std::array<Point, 3> triangle() const;
};

struct HatchTileGeometry {
  double units = 16;      // the side of the square tile
  double lineWidth = 1;   // of every stroke; caps round
  std::vector<HatchMark> marks;  // in drawing order
};

// The tile of a hatch id; an id without a tile ("none", "solid", unknown)
// gives an empty 16-unit tile.
HatchTileGeometry hatchTileGeometry(std::string_view id);

// The patterned hatches in the order the property editor shows them.
struct HatchPattern {
  std::string_view id;
  std::string_view label;
};
extern const std::array<HatchPattern, 5> hatchPatterns;

// Draws the tile in `colour` with `scale` pixels per tile unit, from the
// raster's top-left corner.
void drawHatchTile(DisplayList& out, const HatchTileGeometry& tile, std::string_view colour, double scale);

// The raster side of a tile at `scale`: units x scale, rounded, at least 1.
int hatchTilePixels(const HatchTileGeometry& tile, double scale);

}  // namespace qs
