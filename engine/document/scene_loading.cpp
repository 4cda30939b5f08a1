// Loading a stored drawing in place of the canvas content, clearing the
// scene, and counting its elements.
#include <algorithm>

#include "canvas/kept_record.h"
#include "core/drawing_engine.h"
#include "document/element_sets.h"
#include "document/scene_json.h"
#include "document/scene_reader.h"

namespace qs {

void DrawingEngine::afterLoad() {
  normalizeRibbons();
  normalizeInk();
  canvas.backgroundColor = "transparent";
  drawGrid();
  // Every element may be new.
  canvas.requestRender();
  {
    InteractiveCanvas::ChangesTold told(canvas);
    connectors.sceneReplaced();
  }
  // Stored connectors stay as stored until the next commit fits them, and
  // arrows until it turns them upright; a scene with neither has nothing
  // left for a commit's upkeep (its ribbons were just drawn again).
  const auto& all = canvas.objects();
  const bool arrows = std::any_of(all.begin(), all.end(), [](const ObjectPtr& o) {
    return o->props.text(SceneProp::qsKind) == "arrow" || o->props.has(SceneProp::qsStartBind) || o->props.has(SceneProp::qsEndBind);
  });
  upkeptAt_ = arrows ? 0 : canvas.sceneVersion();
}

void DrawingEngine::loadSceneJSON(std::optional<std::string> text, TaskDone done) {
  const std::weak_ptr<bool> alive = alive_;
  historyQueue.enqueue([this, alive, text = std::move(text), done = std::move(done)](std::function<void()> finished) mutable {
    std::shared_ptr<SceneReader> reader;
    if (text) {
      reader = std::make_shared<SceneReader>(platform_.get());
      reader->feed(*text);
      // What is read holds all the text says: the text goes before the
      // elements are made.
      text.reset();
    }
    loadRead(std::move(reader), alive, std::move(done), std::move(finished));
  });
}

void DrawingEngine::beginSceneInput() { input_ = std::make_shared<SceneReader>(platform_.get()); }

void DrawingEngine::feedSceneInput(std::string_view part) {
  if (!input_) beginSceneInput();
  input_->feed(part);
}

void DrawingEngine::loadSceneInput(TaskDone done) {
  const std::weak_ptr<bool> alive = alive_;
  if (!input_) beginSceneInput();
  std::shared_ptr<SceneReader> reader = std::move(input_);
  historyQueue.enqueue([this, alive, reader, done = std::move(done)](std::function<void()> finished) mutable {
    loadRead(std::move(reader), alive, std::move(done), std::move(finished));
  });
}

void DrawingEngine::loadRead(std::shared_ptr<SceneReader> reader, const std::weak_ptr<bool>& alive, TaskDone done,
                             std::function<void()> finished) {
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
  if (!reader) {
    succeed({});
    return;
  }
  reader->finish([alive, succeed, fail](ReviveResult result) {
    if (alive.expired()) return;
    if (result.ok) {
      succeed(std::move(result.objects));
    } else {
      fail(result.error);
    }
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
  // Every change of the engine tells its listeners the count: after a
  // step, only the elements it changed are looked at again.
  const auto uncounted = [](const CanvasObject& o) { return isKeptRecord(o) || isCalloutEditor(o); };
  return static_cast<int>(canvas.objects().size() - canvas.census(uncounted_, uncounted).size());
}

int DrawingEngine::unshownCount() const { return static_cast<int>(keptRecordCount(canvas.objects())); }

}  // namespace qs
