// The frame a region picture is drawn in: the scene box it shows and its
// size in pixels, and the start of its display list.
#pragma once

#include <string>

#include "canvas/display_list.h"
#include "common/geometry.h"

namespace qs {

struct RegionFrame {
  Box scene;
  int pixelsWide = 0;  // floor(region size x multiplier)
  int pixelsHigh = 0;
};

// A side of the region of 0 or less takes the canvas's.
RegionFrame regionFrame(const Box& region, double m, double canvasWidth, double canvasHeight);

// The paper (none when empty or "transparent"), and the transform the
// elements are drawn in; the caller restores it after the elements.
void beginRegionList(DisplayList& list, const RegionFrame& f, const std::string& paper, double m);

}  // namespace qs
