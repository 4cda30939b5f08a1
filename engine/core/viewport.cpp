// Viewport, paper and grid of the drawing engine.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "canvas/kept_record.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

// Zoom runs from 5 % to 2000 %; clampZoom holds wheel, typed and fitted zooms to this range.
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 20;

double clampZoom(double z) {
  // Only NaN differs from itself. std::clamp would hand it back unchanged, so it becomes zoom 1
  // here; infinities are clamped to the limits.
  if (!(z == z)) return 1;
  return std::clamp(z, kMinZoom, kMaxZoom);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // The cast to unsigned char matters: tolower is undefined for a negative char.
  const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (l >= 'a' && l <= 'f') return l - 'a' + 10;
  return -1;
}

}  // namespace

void DrawingEngine::resize() {
  const Platform::HostRect host = platform_->hostRect();
  canvas.setDimensions(host.width, host.height);
  drawGrid();
}

// A colour counts as near white when its red, green and blue add up to more
// than 660. Hex digits are read in either case, and the three- and
// four-digit short forms stand for their six-digit forms, so "#FFF", "#fff"
// and "#ffffff" are all near white; colours in any other notation are not.
bool DrawingEngine::isNearWhite(const std::string& colour) {
  std::string_view t = colour;
  if (!t.empty() && t[0] == '#') t.remove_prefix(1);
  int rgb[3];
  // Only the first six digits are read, so an eight-digit colour is judged without its alpha.
  if (t.size() >= 6) {
    for (int i = 0; i < 3; ++i) {
      const int hi = hexValue(t[static_cast<size_t>(2 * i)]);
      const int lo = hexValue(t[static_cast<size_t>(2 * i + 1)]);
      if (hi < 0 || lo < 0) return false;
      rgb[i] = hi * 16 + lo;
    }
  } else if ((t.size() == 3 || t.size() == 4) && colour[0] == '#') {
    for (int i = 0; i < 3; ++i) {
      const int v = hexValue(t[static_cast<size_t>(i)]);
      if (v < 0) return false;
      // Times 17 repeats the digit: 8 gives 136, which is 0x88, and f gives 255.
      rgb[i] = v * 17;
    }
    if (t.size() == 4 && hexValue(t[3]) < 0) return false;
  } else {
    return false;
  }
  // The limit itself is not near white: "#dcdcdc" adds up to exactly 660 and fails, "#dddddd"
  // gives 663 and passes.
  return rgb[0] + rgb[1] + rgb[2] > 660;
}

// Returns whether the stroke colour had to change to stay visible on the new paper. The background
// is stored first because bgHex and drawGrid read it.
bool DrawingEngine::setBackground(const std::string& paper) {
  background = paper;
  // The ink is drawn for the paper: every part of the scene may look
  // different on the new one.
  canvas.requestRender();
  bool switched = false;
  if (isLightPaper(paper)) {
    if (isNearWhite(style.stroke)) {
      style.stroke = "#000000";
      switched = true;
    }
  } else if (style.stroke == "#000000") {
    // Only exact black is swapped on dark paper. The replacement adds up to 724, so it counts as
    // near white and turns black again when light paper returns.
    style.stroke = "#f0f0f4";
    switched = true;
  }
  layoutLabels(bgHex());
  drawGrid();
  emit();
  return switched;
}

void DrawingEngine::setGrid(const std::string& mode, double size) {
  gridMode = mode;
  gridSize = size;
  drawGrid();
}

// Rebuilds the whole list from the current viewport, so each change of zoom, pan, paper or size
// must call it again. The paper is filled even when the grid is off.
void DrawingEngine::drawGrid() {
  const Platform::HostRect host = platform_->hostRect();
  double dpr = platform_->devicePixelRatio();
  if (!(dpr > 0)) dpr = 1;
  const double w = host.width, h = host.height;
  gridList_.clear();
  gridList_.save();
  gridList_.transform(Matrix::scaling(dpr, dpr));
  gridList_.fillRect(0, 0, w, h, paperColour(background));
  if (gridMode != "off") {
    const Matrix& vt = canvas.viewportTransform();
    const double a = vt.a, e = vt.e, f = vt.f;
    const double s = gridSize * a;
    // Steps under 4 pixels are left out: size 20 at zoom 0.1 gives 2. The test also turns away
    // zero, negative and NaN steps, which fmod below could not use.
    if (s >= 4 && std::isfinite(s)) {
      // fmod keeps the sign of the pan, so the step is added and the remainder taken again to land
      // in 0 to s. With e = -30 and s = 20: -10, then 10.
      const double x0 = std::fmod(std::fmod(e, s) + s, s);
      const double y0 = std::fmod(std::fmod(f, s) + s, s);
      const bool light = isLightPaper(background);
      if (gridMode == "dot") {
        gridList_.dotGrid(x0, y0, s, w, h, 0.8, light ? "rgba(0,0,0,0.12)" : "rgba(255,255,255,0.075)");
      } else {
        gridList_.lineGrid(x0, y0, s, w, h, 1, light ? "rgba(0,0,0,0.11)" : "rgba(255,255,255,0.075)");
      }
    }
  }
  gridList_.restore();
  platform_->paintGrid(gridList_);
}

Point DrawingEngine::scenePoint(const PointerInput& e) const { return canvas.sceneFromLocal(e.local); }

void DrawingEngine::onWheel(const WheelInput& e) {
  // Zoom changes by a factor, not an amount: a deltaY of 100 gives about 0.905 times, -100 about
  // 1.105 times.
  const double z = clampZoom(getZoom() * std::pow(0.999, e.deltaY));
  canvas.zoomToPoint(e.local, z);
  drawGrid();
  emit();
}

void DrawingEngine::setZoom(double zoom) {
  const double z = clampZoom(zoom);
  canvas.zoomToPoint({canvas.width() / 2, canvas.height() / 2}, z);
  drawGrid();
  emit();
}

double DrawingEngine::getZoom() const { return canvas.zoom(); }

std::string DrawingEngine::bgHex() const { return std::string(paperColour(background)); }

void DrawingEngine::resetZoom() {
  canvas.setViewportTransform(Matrix::identity());
  drawGrid();
  emit();
}

void DrawingEngine::fitAll() {
  BoundsBuilder b;
  for (const auto& o : canvas.objects()) {
    // Kept records and guides do not widen the area to fit.
    if (isKeptRecord(*o) || o->props.has(SceneProp::isGuide)) continue;
    const Box box = o->boundingBox();
    b.add({box.left, box.top});
    b.add({box.right(), box.bottom()});
  }
  if (b.empty()) {
    // With nothing to fit, resetZoom already redraws and emits, hence the early return.
    resetZoom();
    return;
  }
  const Box all = b.box();
  const double wc = canvas.width(), hc = canvas.height();
  // Leaves 48 pixels at each side, and 96 above with 48 below. The floor of 100 keeps the zoom
  // positive on a tiny canvas.
  const double rw = std::max(100.0, wc - 96);
  const double rh = std::max(100.0, hc - 144);
  // The tighter direction decides. The floor of 1 avoids dividing by zero for a flat or
  // single-point extent.
  const double z = clampZoom(std::min(rw / std::max(1.0, all.width), rh / std::max(1.0, all.height)));
  // Centres the scaled extent. Canvas width 1096, extent left 100 and width 2000 at zoom 0.5: e =
  // -50 + 48 = -2, so the left edge lands at 100 * 0.5 - 2 = 48.
  const double e = -all.left * z + (wc - all.width * z) / 2;
  const double f = -all.top * z + 96 + (rh - all.height * z) / 2;
  canvas.setViewportTransform({z, 0, 0, z, e, f});
  drawGrid();
  emit();
}

std::optional<ScreenBounds> DrawingEngine::selectionScreenBounds() const {
  const auto box = canvas.selectionBounds();
  if (!box) return std::nullopt;
  const Matrix& vt = canvas.viewportTransform();
  const Platform::HostRect host = platform_->hostRect();
  // Corners go from scene to canvas coordinates, then the host offset is added. Taking min and max
  // keeps the edges ordered whichever way the transform maps them.
  const Point a = vt.apply({box->left, box->top});
  const Point b = vt.apply({box->right(), box->bottom()});
  return ScreenBounds{std::min(a.x, b.x) + host.left, std::max(a.x, b.x) + host.left, std::min(a.y, b.y) + host.top,
                      std::max(a.y, b.y) + host.top};
}

}  // namespace qs
