// What the exports take from the drawing beyond its geometry: the bounds
// every export of the whole drawing uses, the frames in slide order, the
// names of exported files, and the largest pictures that can be made.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/object.h"

namespace qs {

// The box around every exportable top-level element, grown by 24 on every
// side; the canvas's size at the scene origin for an empty drawing.
Box drawingBounds(const std::vector<ObjectPtr>& objects, double canvasWidth, double canvasHeight);
// The box around the given elements (a selection), grown by 12; nothing for
// none.
std::optional<Box> selectionBounds(const std::vector<const CanvasObject*>& selected);

struct FrameEntry {
  const CanvasObject* obj = nullptr;
  std::string name;  // its frame name, or "Frame"
  double index = 0;  // its slide position, 0 when missing
  Box bounds;        // its box in the scene, stroke included
};
// The top-level frames, sorted by index; equal indices keep their stacking
// order.
std::vector<FrameEntry> listFrames(const std::vector<ObjectPtr>& objects);

// One file-name component from any text: every run of characters other
// than ASCII letters, digits, "_", ".", "-" and the blank becomes one "_";
// leading and trailing blanks and dots go; the result is at most
// kMaxNameBytes long, never a name the common file systems reserve, and
// `fallback` when nothing is left.
inline constexpr size_t kMaxNameBytes = 120;
std::string safeFileComponent(std::string_view text, std::string_view fallback);

// The entry of a frame's picture in the frames archive:
// base + "-" + frame name, cleaned as one component, + ".png".
std::string frameFileName(std::string_view base, std::string_view frameName);

// The names made unique, ignoring case (archives are unpacked on file
// systems that do): a repeated name gets " (2)", " (3)", ... before its
// ending; the first keeps the plain name.
std::vector<std::string> uniqueNames(const std::vector<std::string>& names);

// The largest picture made: at most this many pixels a side and in all.
inline constexpr double kMaxRasterSide = 16384;
inline constexpr double kMaxRasterPixels = 64.0 * 1024 * 1024;
inline constexpr std::string_view kRasterTooLarge =
    "This picture would be too large to make. Choose a smaller area or a lower resolution.";
inline constexpr std::string_view kRasterTooSmall = "This area is too small to export.";
// The sentence shown to the user when a picture of w x h pixels cannot be
// made, or the empty text.
std::string rasterSizeProblem(double width, double height);

}  // namespace qs
