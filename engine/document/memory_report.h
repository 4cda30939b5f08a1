// Where the engine's memory goes, by kind: the record texts of the scene,
// of the history and of the scenes kept for the page, the history's lists,
// the grid index, the display lists, and the allocator's own figures, the
// rest of what is in use being the elements with their caches (outlines,
// paths, layouts, pictures).
#pragma once

#include <cstddef>
#include <string>

namespace qs {

class DrawingEngine;
class KeptScenes;

struct MemoryReport {
  size_t elements = 0;            // top-level elements
  size_t records = 0;             // distinct record entries held
  size_t sceneRecordBytes = 0;    // record texts of the scene as it is
  size_t historyRecordBytes = 0;  // record texts only the history still holds
  size_t historyListBytes = 0;    // the snapshots' lists of records
  size_t snapshots = 0;
  // Record texts only the kept scenes still hold, with their lists.
  size_t keptRecordBytes = 0;
  size_t keptScenes = 0;
  size_t gridIndexBytes = 0;
  size_t displayListBytes = 0;    // kept display lists (with their storage)
  size_t exchangeBytes = 0;       // text buffers between the engine and the page
  // The allocator: bytes in use, free within what it took from the
  // system, and the most it ever took (0 where it does not say).
  size_t allocatedBytes = 0;
  size_t allocatorFreeBytes = 0;
  size_t allocatorPeakBytes = 0;
  // The whole memory of the WebAssembly module (0 natively).
  size_t linearMemoryBytes = 0;

  // What is in use beyond the kinds counted: the elements and their caches.
  size_t elementBytes() const;
  std::string json() const;
};

// The report of an engine, and of the scenes kept for its page where given;
// the exchange buffers and display lists its host keeps are added by the
// host.
MemoryReport memoryReport(const DrawingEngine& engine, const KeptScenes* kept = nullptr);

}  // namespace qs
