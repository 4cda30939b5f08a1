// The parts of a presentation with one 16:9 slide per frame, each slide
// showing the frame's picture fitted and centred. The page renders the
// pictures, adds them as ppt/media/imageN.png and packs everything into
// the ZIP container, entries stored without compression.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

// The slide layout "QS_16x9": 13.333 x 7.5 inches.
inline constexpr double kSlideWidthIn = 13.333;
inline constexpr double kSlideHeightIn = 7.5;
inline constexpr long long kEmuPerInch = 914400;

struct PptxSlide {
  double frameWidth = 0;   // the frame's box, scene units
  double frameHeight = 0;
  std::string name;        // the frame's name, shown as the picture's name
};

struct PptxPart {
  std::string path;
  std::string text;
};

// Where the picture lies on the slide, in inches.
struct SlidePlacement {
  double x = 0, y = 0, width = 0, height = 0;
};
SlidePlacement placeOnSlide(double frameWidth, double frameHeight);

// The name of slide i's picture (from 0): "ppt/media/image<i + 1>.png".
std::string pptxMediaPath(size_t index);

// Every part but the pictures. `background` is a colour text (the paper
// colour) or empty for none; `nowMs` the time of the export.
std::vector<PptxPart> pptxParts(const std::vector<PptxSlide>& slides, std::string_view background, double nowMs);

}  // namespace qs
