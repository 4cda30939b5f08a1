// Pictures of a region of a drawing for the raster exports: the display
// list the region renders draw (the paper colour under the elements, the
// region scaled by a multiplier), here over a drawing read for export, so
// that frames can be left out and ink made printable without touching the
// drawing on screen.
#pragma once

#include <string>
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

// The exportable elements that touch the region, in stacking order.
RegionPicture regionPicture(const std::vector<ObjectPtr>& objects, const RegionOptions& options);

// Pale neutral ink drawn dark for white paper: every element but pictures
// (groups' members included) gets its stroke's printable colour; texts
// also their fill and every per-character fill; attached labels with a
// background get a white one. Other fills stay, so a white shape stays
// white. The change is for good: it is made on a drawing read for export.
void makeInkPrintable(const std::vector<ObjectPtr>& objects);

}  // namespace qs
