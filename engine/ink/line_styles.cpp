// Line styles and hatch fills. Until the hatch tiles exist a hatch fills
// with its plain colour.
#include "core/drawing_engine.h"

namespace qs {

std::optional<std::vector<double>> DrawingEngine::lineDash(const std::string& lineStyle, double width) {
  (void)width;
  if (lineStyle == "solid") return std::nullopt;
  return std::nullopt;
}

Paint DrawingEngine::hatchFill(const std::string& hatch, const std::string& colour) {
  (void)hatch;
  return Paint::colour(colour);
}

}  // namespace qs
