/*
 * Draws the exportable objects that touch a region into a display list and gives its size in
 * pixels. The ink rule is set before the surfaces are worked out, because they are built from it.
 */
#include "export/region_picture.h"

#include "canvas/text.h"
#include "document/element_sets.h"
#include "document/region_frame.h"
#include "export/svg_writer.h"

namespace qs {

namespace {

bool touches(const Box& a, const Box& b) {
  // Shared edges count: a box ending at x = 10 touches a region starting at 10.
  return a.left <= b.right() && b.left <= a.right() && a.top <= b.bottom() && b.top <= a.bottom();
}

}  // namespace

RegionPicture regionPicture(const std::vector<ObjectPtr>& objects, const RegionOptions& options, std::string_view paper) {
  RegionPicture out;
  const RegionFrame f = regionFrame(options.region, options.multiplier, options.canvasWidth, options.canvasHeight);
  out.width = f.pixelsWide;
  out.height = f.pixelsHigh;
  DisplayList& list = out.list;
  beginRegionList(list, f, options.background, options.multiplier);
  const bool clear = options.background.empty() || options.background == "transparent";
  list.setInkRule(InkRule::onPaper(clear ? paper : std::string_view(options.background)));
  const TextSurfaces surfaces(objects, list.inkRule());
  // Skipped objects keep their place in the count, since surfaces.under takes the index in the
  // full list.
  for (size_t i = 0; i < objects.size(); ++i) {
    const ObjectPtr& o = objects[i];
    if (!isExportable(*o)) continue;
    if (options.withoutFrames && o->props.text(SceneProp::qsKind) == "frame") continue;
    if (!touches(o->boundingBox(), f.scene)) continue;
    renderOnSurface(*o, list, surfaces.under(i));
  }
  list.restore();
  return out;
}

}  // namespace qs
