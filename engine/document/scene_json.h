// SceneJSON, the one stored form of a drawing, and the element record, the
// stored form of one object: the writer and the reader.
//
// A record's keys come in four runs: the lead keys of its record type, the
// application properties the object has (in sceneProperties order), the
// common keys, and the trailing keys of its record type. Placement and
// paint numbers are rounded to 4 decimals; every other number is written
// in its shortest exact form.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/object.h"
#include "common/json.h"
#include "platform/platform.h"

namespace qs {

inline constexpr std::string_view kSceneVersion = "7.4.0";

// Groups nested deeper than this fail when read (and are left out).
inline constexpr int kMaxGroupDepth = 256;

// --- writing ---

// Appends one element record.
void writeElementRecord(JsonWriter& w, const CanvasObject& object);
std::string elementRecordText(const CanvasObject& object);

// The record of a top-level object, written afresh only when the object
// changed since it was last written.
std::shared_ptr<const RecordEntry> currentRecord(const CanvasObject& object);

// The records of a snapshot in order, kept in chunks of kChunk records.
// Neither the list nor a chunk is changed once made: the copies of a
// snapshot (the history's step, the scene as written, a text being written
// out) share the list, and a list made with another as its base
// (RecordListBuilder) shares each chunk whose records are all the base's,
// so a snapshot after an edit of a few elements costs a few chunks.
class RecordList {
 public:
  using Record = std::shared_ptr<const RecordEntry>;
  static constexpr size_t kChunkShift = 8;
  static constexpr size_t kChunk = size_t{1} << kChunkShift;
  struct Chunk {
    std::vector<Record> records;
    size_t textBytes = 0;   // the records' texts, in bytes
    size_t utf16Units = 0;  // the same in UTF-16 code units
    size_t bytes() const { return sizeof(Chunk) + 2 * sizeof(long) + records.capacity() * sizeof(Record); }
  };
  using ChunkPtr = std::shared_ptr<const Chunk>;

  RecordList() = default;
  explicit RecordList(std::vector<Record> list);
  size_t size() const { return list_ ? list_->size : 0; }
  bool empty() const { return size() == 0; }
  const Record& operator[](size_t i) const { return list_->chunks[i >> kChunkShift]->records[i & (kChunk - 1)]; }

  class Iterator {
   public:
    Iterator(const RecordList* list, size_t at) : list_(list), at_(at) {}
    const Record& operator*() const { return (*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const RecordList* list_;
    size_t at_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

  // The chunks in order (each full but the last).
  size_t chunkCount() const { return list_ ? list_->chunks.size() : 0; }
  const ChunkPtr& chunk(size_t c) const { return list_->chunks[c]; }
  // The records' texts in bytes and in UTF-16 code units.
  size_t textBytes() const;
  size_t utf16Units() const;
  // The bytes of the list's own storage, its chunks left out; and what
  // tells two lists apart.
  size_t ownBytes() const { return list_ ? sizeof(List) + 2 * sizeof(long) + list_->chunks.capacity() * sizeof(ChunkPtr) : 0; }
  const void* storage() const { return list_.get(); }
  // The same with every chunk counted.
  size_t bytes() const;
  // This list with the records at some places replaced (`changes` in the
  // order of their places, each within the list), sharing every chunk
  // that holds none of them.
  RecordList with(const std::vector<std::pair<size_t, Record>>& changes) const;

 private:
  friend class RecordListBuilder;
  struct List {
    std::vector<ChunkPtr> chunks;
    size_t size = 0;
  };
  std::shared_ptr<const List> list_;
};

// Makes a record list in order, sharing the chunks of `base` whose records
// all come again at the same places.
class RecordListBuilder {
 public:
  explicit RecordListBuilder(const RecordList* base = nullptr, size_t expected = 0);
  size_t size() const { return size_; }
  // The base's record at the place the next one goes, or nullptr.
  const RecordEntry* baseRecord() const {
    const size_t k = size_ & (RecordList::kChunk - 1);
    return k < baseChunkSize_ ? baseChunk_[k].get() : nullptr;
  }
  // Appends the base's record at this place (baseRecord() is not null).
  void pushBase() {
    if (!asBase_) current_.push_back(baseChunk_[size_ & (RecordList::kChunk - 1)]);
    if ((++size_ & (RecordList::kChunk - 1)) == 0) endChunk();
  }
  void push(RecordList::Record record);
  RecordList finish();

 private:
  void endChunk();
  // The base's chunk at the place of the one being made.
  void findBaseChunk();
  const RecordList* base_;
  const RecordList::Record* baseChunk_ = nullptr;
  size_t baseChunkSize_ = 0;
  std::vector<RecordList::ChunkPtr> chunks_;
  // The chunk being made; while `asBase_` holds, every record of it so far
  // is the base's at its place and none is copied yet.
  std::vector<RecordList::Record> current_;
  bool asBase_ = true;
  size_t size_ = 0;
};

// A SceneJSON as the list of its records: snapshots share the records of
// unchanged elements, and the text is made when it is asked for.
struct SceneSnapshot {
  RecordList records;
  size_t utf16Units = 0;  // of the whole text

  std::string text() const;
  // Writes the text into `out` in place of what it held, reusing its
  // storage; `ends`, when given, receives the byte offset at which the
  // records begin, then the one at which each record ends.
  void writeText(std::string& out, std::vector<uint32_t>* ends = nullptr) const;
  // The length of the text in bytes.
  size_t textBytes() const;
  // Hands the text to `part` in pieces of about `partBytes` bytes (a record
  // longer than that in one piece), in order, through one buffer of that
  // size: the whole text is never held. `ends` as for writeText.
  void writeTextInParts(size_t partBytes, const std::function<void(std::string_view)>& part,
                        std::vector<uint32_t>* ends = nullptr) const;
  // The bytes of the snapshot and its list (the records are shared,
  // counted apart; the list may be shared with other copies).
  size_t listBytes() const;
  // Whether the two give the same text.
  bool sameAs(const SceneSnapshot& other) const;
};

// The text of a snapshot written a piece at a time, as the caller asks for
// the next: the snapshot's records are its own, so the scene may change
// meanwhile.
class SceneTextWriter {
 public:
  explicit SceneTextWriter(SceneSnapshot snapshot);
  // The whole text's length in bytes.
  size_t bytes() const { return bytes_; }
  // The byte offset at which the records begin, then the one at which each
  // record ends, as writeText gives them.
  std::vector<uint32_t> recordEnds() const;
  // Writes the next piece into `out` in place of what it held: records
  // until it holds about `partBytes` bytes (one record at least), the last
  // piece ending the text. False, with `out` empty, once all is written.
  bool next(std::string& out, size_t partBytes);

 private:
  SceneSnapshot snapshot_;
  size_t bytes_ = 0;
  size_t nextRecord_ = 0;
  bool started_ = false;
  bool done_ = false;
};

// Whether a top-level object is written into the scene: it is not excluded
// from export and no guide line.
bool inScene(const CanvasObject& object);

// The snapshot of a list of top-level objects (left out: those excluded from
// export and guide lines).
SceneSnapshot sceneSnapshot(const std::vector<ObjectPtr>& objects);
// The same with each object's record taken from `recordOf`, which gives
// the record the object has now.
using RecordOf = std::function<std::shared_ptr<const RecordEntry>(const CanvasObject& object)>;
SceneSnapshot sceneSnapshot(const std::vector<ObjectPtr>& objects, const RecordOf& recordOf);
// The snapshot of a finished list of records.
SceneSnapshot snapshotOf(RecordList records);
// The same as sceneSnapshot, sharing the chunks of `base` that stay the
// same: `sameAsBase(object, baseRecord)` says, without `recordOf`, that
// the object's record is the base's at the object's place.
template <typename RecordOfFn, typename SameAsBaseFn>
SceneSnapshot sceneSnapshotOn(const std::vector<ObjectPtr>& objects, const SceneSnapshot* base, RecordOfFn&& recordOf,
                              SameAsBaseFn&& sameAsBase) {
  RecordListBuilder builder(base ? &base->records : nullptr, objects.size());
  for (const auto& o : objects) {
    if (!o || !inScene(*o)) continue;
    const RecordEntry* theirs = builder.baseRecord();
    if (theirs && sameAsBase(*o, theirs)) {
      builder.pushBase();
    } else {
      builder.push(recordOf(*o));
    }
  }
  return snapshotOf(builder.finish());
}

// The bytes a record entry holds, its text's storage included.
size_t recordEntryBytes(const RecordEntry& entry);

// The SceneJSON text of a list of top-level objects, in stacking order:
// objects excluded from export and guide lines are left out.
std::string sceneText(const std::vector<ObjectPtr>& objects);
// The same as a JSON value (a fresh value).
Json sceneObject(const std::vector<ObjectPtr>& objects);

// --- reading ---

// A new, empty object of a record type.
ObjectPtr createObject(ObjectType type);

struct ReviveResult {
  bool ok = false;
  std::string error;                  // why the whole list failed (it is no list)
  std::vector<ObjectPtr> objects;     // revived, in record order
  std::vector<std::string> problems;  // what was set aside on the way
};

using ReviveDone = std::function<void(ReviveResult)>;

// Turns element records back into objects, in record order. A record that
// cannot be built (no type or one this version does not know, a field that
// breaks it, a picture whose data does not decode) becomes a KeptRecord at
// its place, at any depth, written back as it was read. Fails only when
// `records` is not a list. Pictures and pattern tiles are decoded through
// the platform before `done` runs, which may be at once or later.
void reviveRecords(Json records, Platform* platform, ReviveDone done);

// reviveRecords a record at a time, for a reader that takes the records
// one by one from the text: each record is revived as it is added and let
// go, unless it holds a picture.
class RecordReviver {
 public:
  explicit RecordReviver(Platform* platform);
  ~RecordReviver();
  RecordReviver(const RecordReviver&) = delete;
  RecordReviver& operator=(const RecordReviver&) = delete;

  void add(Json record);
  // The records added so far.
  size_t size() const;
  // Of the records added that share a qsId, only the last stays, as if
  // the others had never been added.
  void keepLastOfEachId();
  // The pictures are decoded, then `done` gets the objects; the reviver
  // is empty again.
  void finish(ReviveDone done);

 private:
  struct State;
  Platform* platform_;
  std::unique_ptr<State> state_;
};

// Reads SceneJSON text: the records of its `objects` (a scene without
// `objects` is empty; `objects` that is not a list fails).
void reviveSceneText(std::string_view text, Platform* platform, ReviveDone done);

}  // namespace qs
