// Frames: the slides of a drawing, numbered in their slide order.
#include <algorithm>

#include "content/content.h"

namespace qs {

void Content::normalizeFrameIndices() {
  struct Entry {
    CanvasObject* frame;
    double index;
    size_t order;
  };
  std::vector<Entry> frames;
  const auto& all = ctx_.canvas().objects();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i]->props.text(SceneProp::qsKind) != "frame") continue;
    const Json* index = all[i]->props.get(SceneProp::qsFrameIndex);
    frames.push_back({all[i].get(), index && index->isNumber() ? index->asNumber() : 0.0, i});
  }
  std::stable_sort(frames.begin(), frames.end(), [](const Entry& a, const Entry& b) { return a.index < b.index; });
  for (size_t i = 0; i < frames.size(); ++i) frames[i].frame->props.set(SceneProp::qsFrameIndex, Json(static_cast<double>(i + 1)));
}

}  // namespace qs
