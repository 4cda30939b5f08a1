// Drawing a region of the scene into a PNG picture at a chosen scale,
// whatever the user's view.
#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "core/drawing_engine.h"

namespace qs {

std::string DrawingEngine::renderRegionPng(const Box& region, double multiplier,
                                           const std::function<bool(const CanvasObject&)>& filter) {
  const double m = multiplier;
  const double w = region.width > 0 ? region.width : canvas.width();
  const double h = region.height > 0 ? region.height : canvas.height();
  const int pixelsWide = std::max(0, clampedCast<int>(std::floor(w * m)));
  const int pixelsHigh = std::max(0, clampedCast<int>(std::floor(h * m)));
  DisplayList list;
  const std::string& paper = canvas.backgroundColor;
  if (!paper.empty() && paper != "transparent") list.fillRect(0, 0, pixelsWide, pixelsHigh, paper);
  list.save();
  list.transform({m, 0, 0, m, -region.left * m, -region.top * m});
  list.markBase();
  const Box scene{region.left, region.top, w, h};
  for (CanvasObject* o : canvas.objectsTouching(scene)) {
    if (!o->visible || o->excludeFromExport || o->props.has(SceneProp::isGuide)) continue;
    if (filter && !filter(*o)) continue;
    o->render(list);
  }
  list.restore();
  std::string png = platform_->rasterizePng(list, pixelsWide, pixelsHigh);
  canvas.requestRender(false);
  return png;
}

}  // namespace qs
