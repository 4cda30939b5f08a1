/*
 * Turns print settings into a sheet in inches and then in pixels, and does the rectangle
 * arithmetic that places a drawing on it. The size id picks a row of the constant table,
 * pageGeometry applies orientation and bounds the margin, and pagePixelBudget builds on that
 * geometry to settle the resolution. The fitting, dragging and mapping functions take plain
 * rectangles and know nothing of the settings.
 */
#include "export/paper.h"

#include <algorithm>
#include <cmath>

namespace qs {

// Letter has to stay first, since paperSize falls back to entry 0. Width is the shorter side
// because pageGeometry swaps the two for landscape.
const std::array<PaperSize, 10> paperSizes = {{
    {"letter", "Letter", 8.5, 11},
    {"ledger", "Ledger / Tabloid", 11, 17},
    {"arch-a", "ARCH A", 9, 12},
    {"arch-b", "ARCH B", 12, 18},
    {"arch-c", "ARCH C", 18, 24},
    {"arch-d", "ARCH D", 24, 36},
    {"arch-e", "ARCH E", 36, 48},
    {"ansi-c", "ANSI C", 17, 22},
    {"ansi-d", "ANSI D", 22, 34},
    {"ansi-e", "ANSI E", 34, 44},
}};

const PaperSize& paperSize(std::string_view id) {
  for (const PaperSize& p : paperSizes) {
    if (p.id == id) return p;
  }
  return paperSizes[0];
}

// Checks types only. Unknown sizes and out-of-range numbers pass through here and are settled
// later by paperSize, pageGeometry and pagePixelBudget.
PrintSettings printSettingsFrom(const Json& record) {
  PrintSettings s;
  if (!record.isObject()) return s;
  auto text = [&](const char* key, std::string& out) {
    if (const Json* v = record.find(key); v && v->isString()) out = v->asString();
  };
  auto number = [&](const char* key, double& out) {
    if (const Json* v = record.find(key); v && v->isNumber() && std::isfinite(v->asNumber())) out = v->asNumber();
  };
  text("size", s.size);
  text("orientation", s.orientation);
  number("margin", s.margin);
  number("dpi", s.dpi);
  text("background", s.background);
  return s;
}

PageGeometry pageGeometry(const PrintSettings& settings) {
  const PaperSize& sheet = paperSize(settings.size);
  PageGeometry g;
  if (settings.orientation == "landscape") {
    g.width = sheet.height;
    g.height = sheet.width;
  } else {
    g.width = sheet.width;
    g.height = sheet.height;
  }
  // A margin that is no number counts as none.
  const double asked = std::isfinite(settings.margin) ? settings.margin : 0;
  // At most a quarter of the shorter side, so at least half of each side stays printable and
  // printableAspect never divides by zero. Letter landscape asked for 5 gets 8.5 / 4 = 2.125,
  // leaving 6.75 x 4.25.
  g.margin = std::max(0.0, std::min(asked, std::min(g.width, g.height) / 4));
  g.innerWidth = g.width - 2 * g.margin;
  g.innerHeight = g.height - 2 * g.margin;
  return g;
}

double printableAspect(const PrintSettings& settings) {
  const PageGeometry g = pageGeometry(settings);
  return g.innerWidth / g.innerHeight;
}

PixelBudget pagePixelBudget(const PrintSettings& settings) {
  const PageGeometry g = pageGeometry(settings);
  const double asked = std::isfinite(settings.dpi) ? settings.dpi : PrintSettings{}.dpi;
  const double requested = std::clamp(asked, 72.0, 300.0);
  // Solves (width * dpi) * (height * dpi) = cap for dpi. ARCH D covers 864 square inches, so the
  // cap is about 166.67 dpi, or 6000 x 4000 pixels.
  const double cap = std::sqrt(kPagePixelCap / (g.width * g.height));
  PixelBudget b;
  b.dpi = std::min(requested, cap);
  b.width = static_cast<int>(roundHalfUp(g.width * b.dpi));
  b.height = static_cast<int>(roundHalfUp(g.height * b.dpi));
  // Compared with the clamped request, so 600 dpi lowered to 300 does not count as limited.
  b.limited = b.dpi < requested - 0.01;
  return b;
}

FitResult containFit(const Box& rect, double boxWidth, double boxHeight) {
  // The floor of 1 guards the division only; an empty rectangle keeps its zero size and lands at
  // the centre of the box.
  const double s = std::min(boxWidth / std::max(1.0, rect.width), boxHeight / std::max(1.0, rect.height));
  FitResult r;
  r.width = rect.width * s;
  r.height = rect.height * s;
  r.x = (boxWidth - r.width) / 2;
  r.y = (boxHeight - r.height) / 2;
  return r;
}

Box aspectLockedRect(Point start, Point current, double aspect) {
  const double dx = current.x - start.x;
  const double dy = current.y - start.y;
  Box r;
  // The axis that needs the larger rectangle wins: a drag of (10, -50) at aspect 2 gives max(10,
  // 100) = 100 wide and 50 high.
  r.width = std::max(std::fabs(dx), std::fabs(dy) * aspect);
  r.height = r.width / aspect;
  r.left = dx < 0 ? start.x - r.width : start.x;
  r.top = dy < 0 ? start.y - r.height : start.y;
  return r;
}

Box mapCanvasRect(const Box& rect, const Matrix& viewport, const Box& clientBox, double canvasWidth,
                  double canvasHeight, bool toScreen) {
  const double sx = clientBox.width / canvasWidth;
  const double sy = clientBox.height / canvasHeight;
  const double a = viewport.a, d = viewport.d, e = viewport.e, f = viewport.f;
  if (toScreen) {
    return {clientBox.left + (rect.left * a + e) * sx, clientBox.top + (rect.top * d + f) * sy, rect.width * a * sx,
            rect.height * d * sy};
  }
  // Undoes the steps above in reverse order, so the client box's sides and the viewport's a and d
  // must not be zero.
  return {((rect.left - clientBox.left) / sx - e) / a, ((rect.top - clientBox.top) / sy - f) / d,
          rect.width / sx / a, rect.height / sy / d};
}

}  // namespace qs
