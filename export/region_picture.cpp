#include "export/region_picture.h"

#include "canvas/text.h"
#include "document/element_sets.h"
#include "document/region_frame.h"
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
  const RegionFrame f = regionFrame(options.region, options.multiplier, options.canvasWidth, options.canvasHeight);
  out.width = f.pixelsWide;
  out.height = f.pixelsHigh;
  DisplayList& list = out.list;
  beginRegionList(list, f, options.background, options.multiplier);
  for (const ObjectPtr& o : objects) {
    if (!isExportable(*o)) continue;
    if (options.withoutFrames && o->props.text(SceneProp::qsKind) == "frame") continue;
    if (!touches(o->boundingBox(), f.scene)) continue;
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
