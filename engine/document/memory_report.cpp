/*
 * Charges each record text and each piece of snapshot list storage to the first holder that
 * reaches it, so shared memory is counted once. The walk goes from the live elements to the
 * written scene, then the history, then the kept scenes, and two sets of addresses carry what was
 * already charged from one stage to the next. Changing that order would move bytes between the
 * fields. The allocator's total is read at the end, and what the counted kinds do not explain is
 * left to the elements.
 */
#include "document/memory_report.h"

#include <malloc.h>

#include <unordered_set>

#include "common/json.h"
#include "core/drawing_engine.h"
#include "document/kept_scenes.h"
#include "document/scene_json.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#endif

namespace qs {

size_t MemoryReport::elementBytes() const {
  // The sizes are unsigned, so a plain subtraction could wrap: with 300 allocated and 500 counted
  // the result is 0.
  const size_t counted = sceneRecordBytes + historyRecordBytes + historyListBytes + keptRecordBytes + gridIndexBytes + displayListBytes + exchangeBytes;
  return allocatedBytes > counted ? allocatedBytes - counted : 0;
}

std::string MemoryReport::json() const {
  std::string out;
  JsonWriter w(out);
  w.beginObject();
  const auto field = [&](std::string_view key, size_t v) {
    w.key(key);
    w.number(static_cast<double>(v));
  };
  field("elements", elements);
  field("records", records);
  field("sceneRecordBytes", sceneRecordBytes);
  field("historyRecordBytes", historyRecordBytes);
  field("historyListBytes", historyListBytes);
  field("snapshots", snapshots);
  field("keptRecordBytes", keptRecordBytes);
  field("keptScenes", keptScenes);
  field("gridIndexBytes", gridIndexBytes);
  field("displayListBytes", displayListBytes);
  field("exchangeBytes", exchangeBytes);
  // Worked out at this call, so figures a host adds must be in the report before it is written.
  field("elementBytes", elementBytes());
  field("allocatedBytes", allocatedBytes);
  field("allocatorFreeBytes", allocatorFreeBytes);
  field("allocatorPeakBytes", allocatorPeakBytes);
  field("linearMemoryBytes", linearMemoryBytes);
  w.endObject();
  return out;
}

MemoryReport memoryReport(const DrawingEngine& engine, const KeptScenes* kept) {
  MemoryReport r;
  std::unordered_set<const RecordEntry*> seen;
  const auto& objects = engine.canvas.objects();
  r.elements = objects.size();
  for (const auto& o : objects) {
    if (o->record && seen.insert(o->record.get()).second) r.sceneRecordBytes += recordEntryBytes(*o->record);
  }
  // A list or a chunk of one shared by several snapshots is counted once,
  // with the first.
  std::unordered_set<const void*> lists;
  const auto ownListBytes = [&](const SceneSnapshot& s) {
    size_t bytes = sizeof(SceneSnapshot);
    // Storage met before had its chunks counted then too, so such a snapshot adds only its own
    // size.
    if (!lists.insert(s.records.storage()).second) return bytes;
    bytes += s.records.ownBytes();
    for (size_t c = 0; c < s.records.chunkCount(); ++c) {
      if (lists.insert(s.records.chunk(c).get()).second) bytes += s.records.chunk(c)->bytes();
    }
    return bytes;
  };
  const auto countList = [&](const SceneSnapshot& s, size_t& into) {
    r.historyListBytes += ownListBytes(s);
    for (const auto& entry : s.records) {
      if (seen.insert(entry.get()).second) into += recordEntryBytes(*entry);
    }
  };
  // The written scene's records count with the elements' own, but its list goes to
  // historyListBytes.
  countList(engine.writtenScene_, r.sceneRecordBytes);
  for (const auto& s : engine.history) countList(s, r.historyRecordBytes);
  r.snapshots = engine.history.size();
  if (kept) {
    kept->forEach([&](const SceneSnapshot& s) {
      // Unlike the history, lists and records go into one figure here.
      r.keptRecordBytes += ownListBytes(s);
      for (const auto& entry : s.records) {
        if (seen.insert(entry.get()).second) r.keptRecordBytes += recordEntryBytes(*entry);
      }
    });
    r.keptScenes = kept->size();
  }
  r.records = seen.size();
  r.gridIndexBytes = engine.canvas.indexBytes();
  r.displayListBytes = engine.gridList().bytes();
#ifdef __EMSCRIPTEN__
  const struct mallinfo m = mallinfo();
  r.allocatedBytes = static_cast<size_t>(m.uordblks);
  r.allocatorFreeBytes = static_cast<size_t>(m.fordblks);
  r.allocatorPeakBytes = static_cast<size_t>(m.usmblks);
  r.linearMemoryBytes = emscripten_get_heap_size();
#else
  const struct mallinfo2 m = mallinfo2();
  // glibc leaves blocks mapped directly from the system out of uordblks; without hblkhd, large
  // buffers would be missing.
  r.allocatedBytes = m.uordblks + m.hblkhd;
  r.allocatorFreeBytes = m.fordblks;
#endif
  return r;
}

}  // namespace qs
