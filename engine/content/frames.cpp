// Frames: the slides of a drawing, numbered in their slide order, with
// their names drawn as captions above them on screen.
#include <algorithm>
#include <cmath>

#include "content/content.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

bool isFrame(const CanvasObject& o) { return o.props.text(SceneProp::qsKind) == "frame"; }

// A missing, non-numeric or non-finite index counts as 0, which sorts ahead of frames numbered
// from 1. Screening out NaN also matters to the sort, whose comparison needs a consistent order.
double frameIndex(const CanvasObject& o) {
  const Json* index = o.props.get(SceneProp::qsFrameIndex);
  return index && index->isNumber() && std::isfinite(index->asNumber()) ? index->asNumber() : 0.0;
}

// Looks only at the canvas's own objects, so a frame inside a group is not found. The pointers are
// borrowed: the canvas keeps ownership.
std::vector<CanvasObject*> orderedFrames(const InteractiveCanvas& canvas) {
  std::vector<CanvasObject*> frames;
  for (const auto& o : canvas.objects()) {
    if (isFrame(*o)) frames.push_back(o.get());
  }
  // The sort must be stable: frames with equal indices keep their stacking order, back first. A
  // copy holding index 2, added in front of the original frame 2, therefore comes right after it.
  std::stable_sort(frames.begin(), frames.end(),
                   [](const CanvasObject* a, const CanvasObject* b) { return frameIndex(*a) < frameIndex(*b); });
  return frames;
}

}  // namespace

// Closes gaps and breaks ties by writing each frame's position: indices 2 and 3 become 1 and 2. It
// neither commits nor asks for a render, which is left to the caller.
void Content::normalizeFrameIndices() {
  const std::vector<CanvasObject*> frames = orderedFrames(ctx_.canvas());
  for (size_t i = 0; i < frames.size(); ++i) {
    const double index = static_cast<double>(i + 1);
    const Json* held = frames[i]->props.get(SceneProp::qsFrameIndex);
    if (held && held->isNumber() && held->asNumber() == index) continue;
    frames[i]->props.set(SceneProp::qsFrameIndex, Json(index));
    ctx_.canvas().elementChanged(*frames[i]);
  }
}

void Content::drawFrameLabels(DisplayList& out) const {
  const InteractiveCanvas& canvas = ctx_.canvas();
  const Matrix view = canvas.viewportTransform();
  // The font's descent: the caption's bottom sits 3 px under the baseline.
  constexpr double descent = 3;
  for (size_t i : canvas.census(frames_, isFrame)) {
    const auto& o = canvas.objects()[i];
    if (!o->visible) continue;
    std::string caption(o->props.text(SceneProp::qsFrameName));
    if (caption.empty()) caption = "Frame";
    const Box box = o->boundingBox();
    // Only the anchor goes through the view; the font stays at 12 px, so captions keep their size
    // at every zoom.
    const Point at = view.apply({box.left, box.top});
    // A frame top at y = 100 puts the bottom at 96 and the baseline at 93. A top at -500 would
    // give -504, so the bottom is held at 12 and the baseline at 9.
    const double bottom = std::max(12.0, at.y - 4);
    out.fillText(caption, "600 12px Inter, system-ui, sans-serif", at.x, bottom - descent, "rgba(139,92,246,0.85)", 0);
  }
}

// ---------------------------------------------------------------------------
// The engine's frame operations

std::vector<CanvasObject*> DrawingEngine::framesInOrder() const { return orderedFrames(canvas); }

// Only the first selected object counts. The name is stored as given, spaces included; an empty
// one is drawn as "Frame".
void DrawingEngine::setFrameName(const std::string& name) {
  const auto selection = getSelection();
  if (selection.empty() || !isFrame(*selection.front())) return;
  selection.front()->props.set(SceneProp::qsFrameName, Json(name));
  canvas.requestRender();
  commit();
}

std::optional<FrameOrder> DrawingEngine::selectedFrameOrder() const {
  const auto selection = getSelection();
  if (selection.empty() || !isFrame(*selection.front())) return std::nullopt;
  const auto frames = framesInOrder();
  const auto it = std::find(frames.begin(), frames.end(), selection.front().get());
  if (it == frames.end()) return std::nullopt;  // a frame inside a group
  // The place comes from the position in the sorted list, so stored indices 2 and 3 read as 1 of 2
  // and 2 of 2.
  return FrameOrder{static_cast<int>(it - frames.begin()) + 1, static_cast<int>(frames.size())};
}

void DrawingEngine::moveFrameOrder(const std::string& direction) {
  const auto selection = getSelection();
  if (selection.empty() || !isFrame(*selection.front())) return;
  const auto frames = framesInOrder();
  const auto it = std::find(frames.begin(), frames.end(), selection.front().get());
  if (it == frames.end()) return;
  const std::ptrdiff_t p = it - frames.begin();
  const std::ptrdiff_t q = direction == "up" ? p - 1 : p + 1;
  // A move past either end returns before the commit, so it adds no history step.
  if (q < 0 || q >= static_cast<std::ptrdiff_t>(frames.size())) return;
  CanvasObject* a = frames[static_cast<size_t>(p)];
  CanvasObject* b = frames[static_cast<size_t>(q)];
  // Positions in the order, not the stored numbers, decide: frames with an
  // equal or missing index still trade places.
  a->props.set(SceneProp::qsFrameIndex, Json(static_cast<double>(q + 1)));
  b->props.set(SceneProp::qsFrameIndex, Json(static_cast<double>(p + 1)));
  // The other frames get their positions too, or ties could undo the swap: with indices 1, 1, 1,
  // moving the first down gives 2, 1, 3.
  for (size_t i = 0; i < frames.size(); ++i) {
    if (static_cast<std::ptrdiff_t>(i) != p && static_cast<std::ptrdiff_t>(i) != q) {
      frames[i]->props.set(SceneProp::qsFrameIndex, Json(static_cast<double>(i + 1)));
    }
  }
  normalizeFrameIndices();
  canvas.requestRender();
  commit();
}

}  // namespace qs
