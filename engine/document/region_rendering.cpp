// Drawing a region of the scene into a PNG picture at a chosen scale,
// whatever the user's view.
#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "core/drawing_engine.h"
#include "document/region_frame.h"

namespace qs {

RegionFrame regionFrame(const Box& region, double m, double canvasWidth, double canvasHeight) {
  const double w = region.width > 0 ? region.width : canvasWidth;
  const double h = region.height > 0 ? region.height : canvasHeight;
  return {{region.left, region.top, w, h}, std::max(0, clampedCast<int>(std::floor(w * m))), std::max(0, clampedCast<int>(std::floor(h * m)))};
}

// The paper, and the transform the elements are drawn in.
void beginRegionList(DisplayList& list, const RegionFrame& f, const std::string& paper, double m) {
  if (!paper.empty() && paper != "transparent") list.fillRect(0, 0, f.pixelsWide, f.pixelsHigh, paper);
  list.save();
  list.transform({m, 0, 0, m, -f.scene.left * m, -f.scene.top * m});
  list.markBase();
}

namespace {

bool drawnInRegions(const CanvasObject& o) { return o.visible && !o.excludeFromExport && !o.props.has(SceneProp::isGuide); }

// Elements drawn to guess the size of a region's list.
constexpr size_t kSampled = 64;

// The numbers a list of `elements` will hold, made at once: as many as the
// last render made and a little more, else as many as a sample of the
// elements takes, and a little more. A list grown by doubling would leave
// the blocks it outgrew behind, the most memory a large scene's thumbnail
// took.
template <typename List>
size_t regionListRoom(const List& elements, size_t lastOps) {
  if (lastOps > 0) return lastOps + lastOps / 8;
  if (elements.empty()) return 64;
  // Spread over the list by the golden ratio, so that no pattern of
  // element kinds in the stacking order decides the guess.
  DisplayList sample;
  const size_t drawn = std::min(kSampled, elements.size());
  for (size_t k = 0; k < drawn; ++k) {
    const double at = std::fmod(static_cast<double>(k) * 0.6180339887498949, 1.0);
    const auto& o = elements[std::min(elements.size() - 1, static_cast<size_t>(at * static_cast<double>(elements.size())))];
    if (o) o->render(sample);
  }
  const double perElement = static_cast<double>(sample.size()) / static_cast<double>(drawn);
  return static_cast<size_t>(perElement * static_cast<double>(elements.size()) * 1.125) + 64;
}

// A platform that takes a picture's list in parts is handed its ops each
// time the list holds this many, so that the list never holds more than
// about a part (a large scene's whole list would be the most memory its
// thumbnail took).
constexpr size_t kPartOps = size_t{1} << 16;

size_t regionListReserve(const Platform& platform, size_t guess) {
  return platform.takesRasterParts() ? std::min(guess, kPartOps + kPartOps / 8) : guess;
}

void handOverPart(Platform& platform, DisplayList& list) {
  if (list.size() < kPartOps || !platform.takesRasterParts()) return;
  list.handOverOps([&](const DisplayList& part) { platform.rasterizePart(part); });
}

}  // namespace

InkRule DrawingEngine::regionInk() const {
  // A region drawn on a colour of its own (an export's page) takes its ink
  // from that colour; one drawn clear (a thumbnail) from the paper.
  const std::string& drawnOn = canvas.backgroundColor;
  if (!drawnOn.empty() && drawnOn != "transparent") {
    if (InkRule rule = InkRule::onPaper(drawnOn); rule.on()) return rule;
  }
  return InkRule::onPaper(bgHex());
}

std::string DrawingEngine::renderRegionPng(const Box& region, double multiplier,
                                           const std::function<bool(const CanvasObject&)>& filter) {
  const RegionFrame f = regionFrame(region, multiplier, canvas.width(), canvas.height());
  DisplayList list;
  const std::vector<CanvasObject*> elements = canvas.objectsTouching(f.scene);
  // Made at once, as for the render in steps.
  list.reserve(regionListReserve(*platform_, regionListRoom(elements, regionOps_)));
  beginRegionList(list, f, canvas.backgroundColor, multiplier);
  list.setInkRule(regionInk());
  for (CanvasObject* o : elements) {
    if (!drawnInRegions(*o)) continue;
    if (filter && !filter(*o)) continue;
    renderOnSurface(*o, list, canvas.surfaceUnder(*o, list.inkRule()));
    handOverPart(*platform_, list);
  }
  list.restore();
  if (!filter) regionOps_ = list.handedOver() + list.size();
  std::string png = platform_->rasterizePng(list, f.pixelsWide, f.pixelsHigh);
  canvas.requestRender(false);
  return png;
}

void DrawingEngine::beginRegionRender(const Box& region, double multiplier) {
  const RegionFrame f = regionFrame(region, multiplier, canvas.width(), canvas.height());
  // Dropped first: two lists are never held at once.
  dropRegionRender();
  auto r = std::make_unique<RegionRender>();
  for (CanvasObject* o : canvas.objectsTouching(f.scene)) {
    if (drawnInRegions(*o)) r->elements.push_back(o->shared_from_this());
  }
  r->list.reserve(regionListReserve(*platform_, regionListRoom(r->elements, regionOps_)));
  beginRegionList(r->list, f, canvas.backgroundColor, multiplier);
  r->list.setInkRule(regionInk());
  r->pixelsWide = f.pixelsWide;
  r->pixelsHigh = f.pixelsHigh;
  r->version = canvas.sceneVersion();
  regionRender_ = std::move(r);
}

void DrawingEngine::dropRegionRender() {
  if (regionRender_ && regionRender_->list.handedOver() > 0) platform_->dropRasterParts(regionRender_->list);
  regionRender_.reset();
}

int DrawingEngine::stepRegionRender(double budgetMs) {
  RegionRender* r = regionRender_.get();
  if (!r || r->version != canvas.sceneVersion()) {
    dropRegionRender();
    return -1;
  }
  const double deadline = platform_->monotonicMs() + budgetMs;
  // The clock is read every few elements: most draw in microseconds.
  constexpr size_t kBetweenReads = 16;
  while (r->next < r->elements.size()) {
    const size_t to = std::min(r->elements.size(), r->next + kBetweenReads);
    for (; r->next < to; ++r->next) {
      if (const ObjectPtr& o = r->elements[r->next]) renderOnSurface(*o, r->list, canvas.surfaceUnder(*o, r->list.inkRule()));
    }
    handOverPart(*platform_, r->list);
    if (r->next < r->elements.size() && platform_->monotonicMs() >= deadline) return 0;
  }
  r->list.restore();
  regionOps_ = r->list.handedOver() + r->list.size();
  const std::unique_ptr<RegionRender> done = std::move(regionRender_);
  platform_->rasterizePng(done->list, done->pixelsWide, done->pixelsHigh);
  canvas.requestRender(false);
  return 1;
}

}  // namespace qs
