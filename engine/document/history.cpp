// The commit of every finished edit and the undo history.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

#include <unordered_map>
#include <unordered_set>

#include "canvas/group.h"
#include "canvas/kept_record.h"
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

bool DrawingEngine::checkSnapshots = false;

std::shared_ptr<const RecordEntry> DrawingEngine::recordOf(const CanvasObject& o) {
  if (canvas.recordCurrent(o)) return o.record;
  ++lastSnapshotWrites_;
  std::shared_ptr<const RecordEntry> record = currentRecord(o);
  canvas.recordConfirmed(o);
  return record;
}

SceneSnapshot DrawingEngine::currentSnapshot() {
  lastSnapshotWrites_ = 0;
  const auto& objects = canvas.objects();
  std::optional<SceneSnapshot> made;
  // With every element in the scene as last written, and each change since
  // told, only the records of the elements told changed are written again.
  if (writtenScene_.records.size() == objects.size() && !objects.empty()) {
    if (const auto told = canvas.toldSince(writtenVersion_)) {
      std::vector<std::pair<size_t, RecordList::Record>> changes;
      changes.reserve(told->size());
      bool fits = true;
      for (size_t i : *told) {
        if (!inScene(*objects[i])) {
          fits = false;
          break;
        }
        changes.emplace_back(i, recordOf(*objects[i]));
      }
      if (fits) made = snapshotOf(writtenScene_.records.with(changes));
    }
  }
  // Else the chunks of the scene last written in which every element's
  // record is still current and the same are shared, not gone through
  // again.
  if (!made) made = sceneSnapshotOn(
      canvas.objects(), &writtenScene_, [this](const CanvasObject& o) { return recordOf(o); },
      [this](const CanvasObject& o, const RecordEntry* theirs) { return o.record.get() == theirs && canvas.recordCurrent(o); });
  SceneSnapshot& snapshot = *made;
  if (checkSnapshots) {
    // Every record written again from its element, none taken as kept.
    size_t i = 0, units = 0;
    for (const auto& o : objects) {
      if (!o || !inScene(*o)) continue;
      if (i >= snapshot.records.size() || snapshot.records[i]->text() != elementRecordText(*o)) {
        std::fprintf(stderr, "snapshot record %zu is not the record of element %d as it stands\n", i, canvas.indexOf(o.get()));
        std::abort();
      }
      units += snapshot.records[i]->utf16Units + (i ? 1 : 0);
      ++i;
    }
    if (i != snapshot.records.size() || snapshot.utf16Units != units + sceneSnapshot({}).utf16Units) {
      std::fprintf(stderr, "snapshot of %zu records holds %zu, or has a wrong length\n", i, snapshot.records.size());
      std::abort();
    }
  }
  return std::move(snapshot);
}

void DrawingEngine::pushHistory() {
  SceneSnapshot snapshot = currentSnapshot();
  if (hpos >= 0 && static_cast<size_t>(hpos) < history.size() && history[static_cast<size_t>(hpos)].sameAs(snapshot)) return;
  history.resize(static_cast<size_t>(hpos + 1));
  history.push_back(std::move(snapshot));
  // Sizes count two bytes per UTF-16 code unit of each snapshot's text.
  size_t total = 0;
  for (const auto& h : history) total += 2 * h.utf16Units;
  size_t drop = 0;
  while (history.size() - drop > kMinSnapshots &&
         (history.size() - drop > kMaxSnapshots || total > kMaxHistoryBytes)) {
    total -= 2 * history[drop].utf16Units;
    ++drop;
  }
  if (drop) history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(drop));
  hpos = static_cast<int>(history.size()) - 1;
}

const SceneSnapshot& DrawingEngine::writtenScene() {
  if (writtenVersion_ != canvas.sceneVersion()) keepWritten(currentSnapshot());
  return writtenScene_;
}

void DrawingEngine::keepWritten(SceneSnapshot snapshot) {
  writtenScene_ = std::move(snapshot);
  writtenVersion_ = canvas.sceneVersion();
}

void DrawingEngine::resetHistory() {
  history.clear();
  hpos = -1;
  pushHistory();
  keepWritten(history.back());
}

void DrawingEngine::commit() { commitScene(false); }

void DrawingEngine::commitGesture() { commitScene(true); }

void DrawingEngine::commitScene(bool changesTold) {
  if (suppressHistory || committing || replacingObject) return;
  FlagScope scope(committing);
  std::set<std::string> ids;
  for (const auto& o : getSelection()) ids.emplace(o->props.text(SceneProp::qsId));
  const bool wasMulti = canvas.hasMultiSelection();
  // Members of a multi-selection always hold their scene placement.
  if (wasMulti) canvas.discardActiveObject();
  // An edit may have changed any element: each record is written again
  // (those whose element hashes as the kept record's are kept).
  if (!changesTold) canvas.requestRender();
  {
    // The upkeep tells every change it makes.
    InteractiveCanvas::ChangesTold told(canvas);
    // Since the scene was last upkept, only the elements told changed may
    // need it, when no change of the whole scene came after.
    const bool followChanges = upkeptAt_ != 0 && canvas.wholeSceneChange() <= upkeptAt_;
    const auto changedSince = [this](uint64_t version) {
      std::vector<ObjectPtr> changed;
      const auto& all = canvas.objects();
      if (const auto logged = canvas.toldSince(version)) {
        for (size_t i : *logged) changed.push_back(all[i]);
      } else {
        for (const auto& o : all) {
          if (o->changeMark > version) changed.push_back(o);
        }
      }
      if (InteractiveCanvas::checkToldChanges) {
        size_t k = 0;
        for (const auto& o : all) {
          if (o->changeMark <= version) continue;
          if (k >= changed.size() || changed[k] != o) {
            std::fprintf(stderr, "the changed elements are not those told changed\n");
            std::abort();
          }
          ++k;
        }
        if (k != changed.size()) std::abort();
      }
      return changed;
    };
    std::vector<ObjectPtr> elements = followChanges ? changedSince(upkeptAt_) : canvas.objects();
    const uint64_t listed = canvas.sceneVersion();
    normalizeRibbons(&elements);
    for (const auto& o : elements) {
      if (o->props.text(SceneProp::qsKind) == "arrow") bakeArrowTransform(o.get());
    }
    if (followChanges) {
      // The ribbons drawn again and the arrows turned upright (new
      // elements) join the list, if there were any.
      if (canvas.sceneVersion() != listed) elements = changedSince(upkeptAt_);
      connectors.updateConnectors(&elements);
    } else {
      connectors.updateConnectors();
    }
    upkeptAt_ = connectors.leftUnfitted() ? 0 : canvas.sceneVersion();
    pushHistory();
  }
  if (wasMulti) {
    std::vector<ObjectPtr> again;
    for (const auto& o : canvas.objects()) {
      if (o->props.has(SceneProp::qsId) && ids.count(std::string(o->props.text(SceneProp::qsId)))) again.push_back(o);
    }
    selectObjects(again);
  }
  canvas.requestRender(false);
  // The snapshot just pushed (or the equal one on top) is the scene now.
  keepWritten(history[static_cast<size_t>(hpos)]);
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
    // The snapshot is copied: the history may change while it restores.
    const SceneSnapshot snapshot = history[static_cast<size_t>(hpos)];
    restore(snapshot, [this, before, done, finished](const std::string& error) {
      if (!error.empty()) hpos = before;
      if (done) done(error);
      finished();
    });
  });
}

namespace {

// Revived elements are selectable and evented, members of groups too;
// kept records never are.
void markRevived(CanvasObject& o) {
  if (isKeptRecord(o)) return;
  o.selectable = true;
  o.evented = true;
  if (o.type() == ObjectType::Group) {
    for (const auto& m : static_cast<const Group&>(o).objects()) markRevived(*m);
  }
}

// Of the top-level elements sharing a qsId, only the last stays.
void dedupeElements(std::vector<ObjectPtr>& list) {
  std::unordered_set<std::string_view> seen;
  seen.reserve(list.size());
  std::vector<bool> keep(list.size(), true);
  for (size_t i = list.size(); i-- > 0;) {
    const std::string_view id = list[i]->props.text(SceneProp::qsId);
    if (id.empty()) continue;
    if (!seen.emplace(id).second) keep[i] = false;
  }
  std::vector<ObjectPtr> kept;
  kept.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (keep[i]) kept.push_back(std::move(list[i]));
  }
  list = std::move(kept);
}

}  // namespace

void DrawingEngine::restore(const SceneSnapshot& snapshot, TaskDone done) {
  cancelTransient();
  canvas.discardActiveObject();
  suppressHistory = true;
  // Elements whose record is unchanged in the snapshot are kept as they
  // are; only the records that differ are read and revived, each on its
  // own so that one that fails alone leaves only its own place empty.
  struct Restore {
    SceneSnapshot snapshot;
    std::vector<ObjectPtr> result;
    std::vector<bool> kept;      // whether each element of `result` is one the scene held
    std::vector<Json> records;   // the records to revive
    std::vector<size_t> places;  // where each goes in `result`
    size_t remaining = 0;
    std::string error;
  };
  auto state = std::make_shared<Restore>();
  state->snapshot = snapshot;
  auto fail = [this, done](const std::string& error) {
    suppressHistory = false;
    if (done) done(error);
  };
  struct HashKey {
    size_t operator()(const Hash128& h) const { return static_cast<size_t>(h.lo ^ (h.hi * 31)); }
  };
  state->result.resize(snapshot.records.size());
  state->kept.assign(snapshot.records.size(), false);
  // An element that stands where the step put its record, that record
  // still its own, is kept without a look-up; the others are found by the
  // hash of their record as it stands (an edit never committed included).
  const auto& current = canvas.objects();
  const size_t steps = snapshot.records.size();
  std::vector<bool> matched(current.size(), false);
  for (size_t i = 0; i < std::min(steps, current.size()); ++i) {
    const ObjectPtr& o = current[i];
    if (o->record.get() == snapshot.records[i].get() && canvas.recordCurrent(*o)) {
      state->result[i] = o;
      state->kept[i] = true;
      matched[i] = true;
    }
  }
  std::unordered_multimap<Hash128, ObjectPtr, HashKey> live;
  for (size_t j = 0; j < current.size(); ++j) {
    if (matched[j]) continue;
    const ObjectPtr& o = current[j];
    if (!canvas.recordCurrent(*o)) {
      currentRecord(*o);
      canvas.recordConfirmed(*o);
    }
    live.emplace(o->record->hash, o);
  }
  for (size_t i = 0; i < steps; ++i) {
    if (state->kept[i]) continue;
    const RecordEntry& entry = *snapshot.records[i];
    auto [first, last] = live.equal_range(entry.hash);
    bool reused = false;
    for (auto it = first; it != last; ++it) {
      if (it->second->record->sameText(entry)) {
        state->result[i] = it->second;
        state->kept[i] = true;
        live.erase(it);
        reused = true;
        break;
      }
    }
    if (reused) continue;
    JsonParseResult parsed = parseJson(entry.text());
    if (!parsed.ok) return fail("The history step is not a readable drawing.");
    state->records.push_back(std::move(parsed.value));
    state->places.push_back(i);
  }
  const std::weak_ptr<bool> alive = alive_;
  auto finish = [this, alive, state, done, fail] {
    if (alive.expired()) return;
    if (!state->error.empty()) return fail(state->error);
    std::vector<ObjectPtr> objects = std::move(state->result);
    std::erase_if(objects, [](const ObjectPtr& o) { return !o; });
    for (const auto& o : objects) markRevived(*o);
    dedupeElements(objects);
    // With every record of the step in the scene, at its place, an element
    // kept as it was and left as it was by the upkeep after the load has
    // the step's record for its record.
    const size_t count = state->snapshot.records.size();
    std::vector<const CanvasObject*> placed;
    if (objects.size() == count) {
      placed.reserve(count);
      for (const auto& o : objects) placed.push_back(o.get());
    }
    canvas.replaceAll(std::move(objects));
    const uint64_t replaced = canvas.sceneVersion();
    afterLoad();
    if (!placed.empty() && canvas.objects().size() == count) {
      for (size_t i = 0; i < count; ++i) {
        const ObjectPtr& o = canvas.objects()[i];
        if (!state->kept[i] || o.get() != placed[i] || o->changeMark > replaced || !qs::inScene(*o)) continue;
        o->record = state->snapshot.records[i];
        canvas.recordConfirmed(*o);
      }
    }
    // The scene as restored and upkept is written for the next autosave
    // when it asks (writtenScene): hashing every element here would cost
    // each step as much again, and most steps are followed by another.
    suppressHistory = false;
    emit();
    if (done) done("");
  };
  state->remaining = state->records.size();
  if (state->remaining == 0) return finish();
  for (size_t k = 0; k < state->records.size(); ++k) {
    Json one = Json(Json::Array());
    one.asArray().push_back(std::move(state->records[k]));
    const size_t place = state->places[k];
    reviveRecords(std::move(one), platform_.get(), [state, place, finish](ReviveResult r) {
      if (!r.ok && state->error.empty()) state->error = r.error;
      if (r.ok && !r.objects.empty()) state->result[place] = std::move(r.objects.front());
      if (--state->remaining == 0) finish();
    });
  }
}

}  // namespace qs
