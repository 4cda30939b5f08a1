// The commit of every finished edit and the undo history.
#include <algorithm>
#include <set>

#include "core/drawing_engine.h"
#include "document/element_sets.h"
#include "document/scene_json.h"

namespace qs {

namespace {

constexpr size_t kMaxSnapshots = 120;
constexpr size_t kMaxHistoryBytes = 33554432;
constexpr size_t kMinSnapshots = 2;

// Clears a flag however the scope ends.
struct FlagScope {
  bool& flag;
  explicit FlagScope(bool& f) : flag(f) { flag = true; }
  ~FlagScope() { flag = false; }
};

}  // namespace

size_t snapshotBytes(std::string_view text) { return 2 * utf16Length(text); }

void DrawingEngine::pushHistory() {
  std::string text = serialize();
  if (hpos >= 0 && static_cast<size_t>(hpos) < history.size() && history[static_cast<size_t>(hpos)] == text) return;
  history.resize(static_cast<size_t>(hpos + 1));
  historyBytes_.resize(history.size());
  historyBytes_.push_back(snapshotBytes(text));
  history.push_back(std::move(text));
  size_t total = 0;
  for (size_t b : historyBytes_) total += b;
  size_t drop = 0;
  while (history.size() - drop > kMinSnapshots &&
         (history.size() - drop > kMaxSnapshots || total > kMaxHistoryBytes)) {
    total -= historyBytes_[drop];
    ++drop;
  }
  if (drop) {
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(drop));
    historyBytes_.erase(historyBytes_.begin(), historyBytes_.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  hpos = static_cast<int>(history.size()) - 1;
}

void DrawingEngine::resetHistory() {
  history.clear();
  historyBytes_.clear();
  hpos = -1;
  pushHistory();
}

void DrawingEngine::commit() {
  if (suppressHistory || committing || replacingObject) return;
  FlagScope scope(committing);
  std::set<std::string> ids;
  for (const auto& o : getSelection()) ids.emplace(o->props.text(SceneProp::qsId));
  const bool wasMulti = canvas.hasMultiSelection();
  // Members of a multi-selection always hold their scene placement.
  if (wasMulti) canvas.discardActiveObject();
  normalizeRibbons();
  const std::vector<ObjectPtr> elements = canvas.objects();
  for (const auto& o : elements) {
    if (o->props.text(SceneProp::qsKind) == "arrow") bakeArrowTransform(o.get());
  }
  updateConnectors();
  pushHistory();
  if (wasMulti) {
    std::vector<ObjectPtr> again;
    for (const auto& o : canvas.objects()) {
      if (o->props.has(SceneProp::qsId) && ids.count(std::string(o->props.text(SceneProp::qsId)))) again.push_back(o);
    }
    selectObjects(again);
  }
  canvas.requestRender();
  emit();
}

bool DrawingEngine::canUndo() const { return hpos > 0; }

bool DrawingEngine::canRedo() const { return hpos < static_cast<int>(history.size()) - 1; }

void DrawingEngine::undo(TaskDone done) { queueHistory(-1, std::move(done)); }

void DrawingEngine::redo(TaskDone done) { queueHistory(+1, std::move(done)); }

void DrawingEngine::queueHistory(int step, TaskDone done) {
  historyQueue.enqueue([this, step, done = std::move(done)](std::function<void()> finished) {
    if (viewOnly || (step < 0 && !canUndo()) || (step > 0 && !canRedo())) {
      if (done) done("");
      finished();
      return;
    }
    const int before = hpos;
    hpos += step;
    restore(history[static_cast<size_t>(hpos)], [this, before, done, finished](const std::string& error) {
      if (!error.empty()) hpos = before;
      if (done) done(error);
      finished();
    });
  });
}

void DrawingEngine::restore(const std::string& text, TaskDone done) {
  cancelTransient();
  canvas.discardActiveObject();
  suppressHistory = true;
  JsonParseResult parsed = parseJson(text);
  if (!parsed.ok || !parsed.value.isObject()) {
    suppressHistory = false;
    if (done) done("The history step is not a readable drawing.");
    return;
  }
  dedupeRecordsById(parsed.value);
  Json records = Json(Json::Array());
  if (Json* objects = parsed.value.find("objects")) records = std::move(*objects);
  const std::weak_ptr<bool> alive = alive_;
  reviveRecords(std::move(records), platform_.get(), [this, alive, done](ReviveResult r) {
    if (alive.expired()) return;
    if (!r.ok) {
      suppressHistory = false;
      if (done) done(r.error);
      return;
    }
    canvas.replaceAll(std::move(r.objects));
    afterLoad();
    suppressHistory = false;
    emit();
    if (done) done("");
  });
}

}  // namespace qs
