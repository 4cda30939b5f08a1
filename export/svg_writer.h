// SVG of the drawing: every exportable element drawn as the canvas draws
// it, from its display list. Groups and transforms become nested groups,
// fills and strokes paths, hatch patterns SVG patterns of their tile,
// texts one text element per drawn run (each styled grapheme of a lettered
// text on its own), pictures their shown (cropped) part. Colours are
// written only when they read as colours; numbers only when finite.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/object.h"

namespace qs {

// A picture the display list refers to by handle: its data URL and its
// size in pixels.
struct SvgPicture {
  std::string url;
  double width = 0;
  double height = 0;
};
using SvgPictures = std::unordered_map<int, SvgPicture>;

// The pictures of the objects (their own and their pattern tiles), by
// handle.
SvgPictures svgPicturesOf(const std::vector<ObjectPtr>& objects);

// The SVG elements of a display list, drawn in its order. Pictures not in
// `pictures` are left out. Gives nothing for a list that is cut short.
std::optional<std::string> displayListSvg(const DisplayList& list, const SvgPictures& pictures);

struct SvgOptions {
  Box rect;                 // the view box, in scene units
  std::string paperColour;  // a background rectangle of this colour; none when empty or no colour
  double scale = 1;         // the width and height attributes are rect size x scale
  bool withoutFrames = false;  // top-level frames are left out
};

struct SvgResult {
  std::string text;
  // Where the font definitions go: right after the root element's opening
  // tag and the paper rectangle. Everything before lies in ASCII, so the
  // offset counts the same in bytes and in UTF-16 code units.
  size_t fontInsertAt = 0;
  // The handwriting families whose names occur in the text, in the order
  // they are embedded.
  std::vector<std::string> fontFamilies;
  // The sentence shown to the user when the SVG cannot be made; empty on
  // success.
  std::string error;
};

// The longest SVG made; beyond it the export is refused.
inline constexpr size_t kMaxSvgBytes = size_t{256} << 20;
inline constexpr std::string_view kSvgTooLarge = "This drawing is too large to export as SVG.";

// Whether an element is exported at all: visible, not excluded, not a guide.
bool isExportable(const CanvasObject& o);

SvgResult sceneSvg(const std::vector<ObjectPtr>& objects, const SvgOptions& options);

// The candidate families (the nine own handwriting families, then
// "Patrick Hand") whose names occur anywhere in `svg`.
std::vector<std::string> svgFontFamilies(std::string_view svg);
// The font file of a family in the page's fonts folder.
std::string fontFileName(std::string_view family);

}  // namespace qs
