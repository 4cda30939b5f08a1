// The scale reference: real-world sizes shown for hovered elements.
#include <cmath>

#include "common/numbers.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

// Rounded to hundredths (halves upwards); whole numbers without a point,
// others with their trailing zeros removed.
std::string labelNumber(double v) {
  const double t = std::floor(v * 100 + 0.5) / 100;
  if (t == std::floor(t) && std::fabs(t) < 1e21) return numberText(t == 0 ? 0.0 : t);
  std::string s = fixedText(t, 2);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

DrawingEngine::Dims DrawingEngine::worldDims(const CanvasObject& element) {
  const Box box = element.boundingBox();
  return {box.width, box.height};
}

void DrawingEngine::setScaleFromElement(const CanvasObject& element, double realWidth, double realHeight) {
  const Dims d = worldDims(element);
  if (!(d.w > 0) || !(d.h > 0)) return;
  scale = ScaleReference{realWidth / d.w, realHeight / d.h};
  emit();
}

void DrawingEngine::clearScale() {
  scale.reset();
  emit();
}

std::optional<std::string> DrawingEngine::scaleLabel(const CanvasObject& element) const {
  if (!scale) return std::nullopt;
  const Dims d = worldDims(element);
  return "~ " + labelNumber(d.w * scale->rx) + " \xC3\x97 " + labelNumber(d.h * scale->ry);
}

}  // namespace qs
