// Pictures of a region of a drawing for the raster exports: the display
// list the region renders draw (the paper colour under the elements, the
// region scaled by a multiplier), here over a drawing read for export, so
// that frames can be left out without touching the drawing on screen. The
// ink is drawn by the ink rule of the background (canvas/ink_rule.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/object.h"

namespace qs {

struct RegionPicture {
  DisplayList list;
  int width = 0;  // pixels: floor(region size x multiplier)
  int height = 0;
};

struct RegionOptions {
  Box region;                 // scene units; a side of 0 or less takes the canvas's
  double multiplier = 1;
  std::string background;     // painted under the elements; none when empty or "transparent"
  bool withoutFrames = false;  // top-level frames are left out
  double canvasWidth = 0;
  double canvasHeight = 0;
};

// The exportable elements that touch the region, in stacking order. A
// region drawn with no background takes its ink from `paper`.
RegionPicture regionPicture(const std::vector<ObjectPtr>& objects, const RegionOptions& options,
                            std::string_view paper = {});

}  // namespace qs
