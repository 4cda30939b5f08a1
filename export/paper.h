// The paper layer of the exports: the table of sheet sizes, the user's
// print settings, and the pure functions that turn print settings into a
// sheet in inches and in pixels, fit a scene rectangle onto a page, draw a
// rectangle of fixed aspect and map rectangles between scene units and
// window pixels. Nothing here keeps state or fails.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "common/geometry.h"
#include "common/json.h"

namespace qs {

// One sheet: inches, portrait (width never above height).
struct PaperSize {
  std::string_view id;
  std::string_view name;
  double width;
  double height;
};

// The ten sheets in the order of the export dialog's list; the first is
// the fallback for an unknown id.
extern const std::array<PaperSize, 10> paperSizes;
const PaperSize& paperSize(std::string_view id);

struct PrintSettings {
  std::string size = "letter";
  std::string orientation = "landscape";  // anything else reads as portrait
  double margin = 0.25;                   // inches, every side
  double dpi = 150;
  std::string background = "white";       // "white" or "canvas"
};

// Reads a stored record; a missing field, or one of the wrong type, takes
// the default's value.
PrintSettings printSettingsFrom(const Json& record);

struct PageGeometry {
  double width = 0;   // the sheet in inches, orientation applied
  double height = 0;
  double margin = 0;  // the margin in effect
  double innerWidth = 0;
  double innerHeight = 0;
};

struct PixelBudget {
  int width = 0;  // the sheet in whole pixels
  int height = 0;
  double dpi = 0;  // the resolution in effect
  bool limited = false;
};

// A page is held to about this many pixels.
inline constexpr double kPagePixelCap = 24'000'000;

PageGeometry pageGeometry(const PrintSettings& settings);
double printableAspect(const PrintSettings& settings);
PixelBudget pagePixelBudget(const PrintSettings& settings);

struct FitResult {
  double x = 0, y = 0, width = 0, height = 0;
};
// Where `rect` lands inside a box of that size: scaled up or down to fit,
// centred; a side below 1 counts as 1.
FitResult containFit(const Box& rect, double boxWidth, double boxHeight);

// The rectangle of `aspect` (width / height) with a corner at `start` that
// opens towards `current` and reaches at least as far on both axes.
Box aspectLockedRect(Point start, Point current, double aspect);

// Maps between scene units and client pixels through the viewport (only a,
// d, e and f are used), the drawing surface's client box and the canvas's
// size in canvas pixels. toScreen true: scene to client pixels.
Box mapCanvasRect(const Box& rect, const Matrix& viewport, const Box& clientBox, double canvasWidth,
                  double canvasHeight, bool toScreen);

// Rounds with halves up, as the pixel sizes are rounded.
inline double roundHalfUp(double x) { return std::floor(x + 0.5); }

}  // namespace qs
