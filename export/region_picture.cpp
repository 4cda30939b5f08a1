#include "export/region_picture.h"

#include <algorithm>
#include <cmath>

#include "canvas/text.h"
#include "common/numbers.h"
#include "document/element_sets.h"
#include "export/colour.h"
#include "export/svg_writer.h"

namespace qs {

namespace {

bool touches(const Box& a, const Box& b) {
  return a.left <= b.right() && b.left <= a.right() && a.top <= b.bottom() && b.top <= a.bottom();
}

void printablePaint(Paint& paint) {
  if (paint.kind == Paint::Kind::Text) paint.text = printableColour(paint.text);
}

}  // namespace

RegionPicture regionPicture(const std::vector<ObjectPtr>& objects, const RegionOptions& options) {
  RegionPicture out;
  const Box& region = options.region;
  const double m = options.multiplier;
  const double w = region.width > 0 ? region.width : options.canvasWidth;
  const double h = region.height > 0 ? region.height : options.canvasHeight;
  out.width = std::max(0, clampedCast<int>(std::floor(w * m)));
  out.height = std::max(0, clampedCast<int>(std::floor(h * m)));
  DisplayList& list = out.list;
  if (!options.background.empty() && options.background != "transparent") {
    list.fillRect(0, 0, out.width, out.height, options.background);
  }
  list.save();
  list.transform({m, 0, 0, m, -region.left * m, -region.top * m});
  list.markBase();
  const Box scene{region.left, region.top, w, h};
  for (const ObjectPtr& o : objects) {
    if (!isExportable(*o)) continue;
    if (options.withoutFrames && o->props.text(SceneProp::qsKind) == "frame") continue;
    if (!touches(o->boundingBox(), scene)) continue;
    o->render(list);
  }
  list.restore();
  return out;
}

void makeInkPrintable(const std::vector<ObjectPtr>& objects) {
  for (CanvasObject* o : flattenGroups(objects)) {
    const ObjectType type = o->type();
    if (type == ObjectType::Image) continue;
    printablePaint(o->stroke);
    if (type == ObjectType::IText || type == ObjectType::Textbox) {
      printablePaint(o->fill);
      for (TextStyleRun& run : static_cast<Text*>(o)->styles) {
        if (!run.style.isObject()) continue;
        if (Json* fill = run.style.find("fill"); fill && fill->isString()) *fill = Json(printableColour(fill->asString()));
      }
    }
    if (o->props.has(SceneProp::qsLabel) && !o->backgroundColor.empty()) o->backgroundColor = "#ffffff";
  }
}

}  // namespace qs
