// Loading a stored drawing in place of the canvas content, clearing the
// scene, and counting its elements.
#include <algorithm>

#include "canvas/kept_record.h"
#include "core/drawing_engine.h"
#include "document/element_sets.h"
#include "document/scene_json.h"

namespace qs {

void DrawingEngine::afterLoad() {
  normalizeRibbons();
  normalizeInk();
  canvas.backgroundColor = "transparent";
  connectors.sceneReplaced();
  drawGrid();
  canvas.requestRender();
}

void DrawingEngine::loadSceneJSON(std::optional<std::string> text, TaskDone done) {
  const std::weak_ptr<bool> alive = alive_;
  historyQueue.enqueue([this, alive, text = std::move(text), done = std::move(done)](std::function<void()> finished) mutable {
    ++sceneRevision;
    cancelTransient();
    canvas.discardActiveObject();
    suppressHistory = true;
    auto succeed = [this, done, finished](std::vector<ObjectPtr> objects) {
      canvas.replaceAll(std::move(objects));
      afterLoad();
      suppressHistory = false;
      resetHistory();
      emit();
      if (done) done("");
      finished();
    };
    auto fail = [this, done, finished](const std::string& error) {
      suppressHistory = false;
      if (done) done(error);
      finished();
    };
    if (!text) {
      succeed({});
      return;
    }
    JsonParseResult parsed = parseJson(*text);
    // The values read hold all the text says: the text goes before the
    // elements are made.
    text.reset();
    if (!parsed.ok) {
      fail("The drawing is not valid JSON (" + parsed.error.message + " at byte " + std::to_string(parsed.error.offset) + ").");
      return;
    }
    if (!parsed.value.isObject()) {
      fail("The drawing is not a JSON object.");
      return;
    }
    dedupeRecordsById(parsed.value);
    Json* objects = parsed.value.find("objects");
    if (!objects) {
      succeed({});
      return;
    }
    if (!objects->isArray()) {
      fail("The objects of the drawing are not a list.");
      return;
    }
    reviveRecords(std::move(*objects), platform_.get(), [alive, succeed, fail](ReviveResult r) {
      if (alive.expired()) return;
      if (r.ok) {
        succeed(std::move(r.objects));
      } else {
        fail(r.error);
      }
    });
  });
}

void DrawingEngine::clearScene() {
  if (viewOnly) return;
  ++sceneRevision;
  canvas.replaceAll({});
  canvas.backgroundColor = "transparent";
  drawGrid();
  // Clearing is one undo step on top of the history: undo brings back
  // what was there.
  pushHistory();
  emit();
}

int DrawingEngine::count() const {
  const auto& all = canvas.objects();
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const ObjectPtr& o) { return !isKeptRecord(*o) && !isCalloutEditor(*o); }));
}

int DrawingEngine::unshownCount() const { return static_cast<int>(keptRecordCount(canvas.objects())); }

}  // namespace qs
