/*
 * Turns canvas objects into the JSON text of a scene and builds objects back from such text. On
 * the way out, currentRecord writes and hashes one object at a time and caches the packed text on
 * the object; a snapshot then strings these shared records together between a fixed head and tail.
 * Record lists are split into chunks so that a list made from an earlier one can share the chunks
 * that did not change. On the way in, records are added one by one to a RecordReviver, which
 * builds objects and gathers problems and pending pictures in one context. Its finish step starts
 * the decoding and calls back once the last picture has answered. A record that cannot be built,
 * or whose picture does not decode, stays in the list as a KeptRecord.
 */
#include "document/scene_json.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <unordered_set>

#include "canvas/circle.h"
#include "canvas/ellipse.h"
#include "canvas/group.h"
#include "canvas/image.h"
#include "canvas/kept_record.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "canvas/record_fields.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "canvas/triangle.h"
#include "common/numbers.h"
#include "common/packed_text.h"
#include "document/element_sets.h"

namespace qs {

namespace {

// These names and the tables used for reading further down must hold the same words. A value not
// tested for falls through to the last name, so a new enum value would be written as "center"
// until it is added here.
std::string_view originXName(OriginX o) { return o == OriginX::Left ? "left" : o == OriginX::Right ? "right" : "center"; }
std::string_view originYName(OriginY o) { return o == OriginY::Top ? "top" : o == OriginY::Bottom ? "bottom" : "center"; }
std::string_view capName(LineCap c) { return c == LineCap::Round ? "round" : c == LineCap::Square ? "square" : "butt"; }
std::string_view joinName(LineJoin j) { return j == LineJoin::Round ? "round" : j == LineJoin::Bevel ? "bevel" : "miter"; }

void writeRounded(JsonWriter& w, std::string_view key, double v) {
  w.key(key);
  w.number(roundTo4(v));
}

// The kind decides which member is read: a Pattern paint must have its pattern pointer set, as it
// is dereferenced without a test.
void writePaint(JsonWriter& w, std::string_view key, const Paint& p) {
  w.key(key);
  switch (p.kind) {
    case Paint::Kind::Null:
      w.null();
      return;
    case Paint::Kind::Text:
      w.string(p.text);
      return;
    case Paint::Kind::Pattern: {
      const PatternFill& f = *p.pattern;
      w.beginObject();
      w.field("type", "pattern");
      w.field("source", f.source);
      w.field("repeat", f.repeat);
      w.field("crossOrigin", f.crossOrigin);
      writeRounded(w, "offsetX", f.offsetX);
      writeRounded(w, "offsetY", f.offsetY);
      w.key("patternTransform");
      w.beginArray();
      // The six matrix terms are written in full, unlike the offsets above, which are rounded to
      // four places.
      for (double n : {f.patternTransform.a, f.patternTransform.b, f.patternTransform.c, f.patternTransform.d,
                       f.patternTransform.e, f.patternTransform.f}) {
        w.number(n);
      }
      w.endArray();
      w.endObject();
      return;
    }
  }
}

// The keys every record has, in the order they are written (after the
// record type's lead keys and the scene properties, before its trail keys).
const RecordFields<CanvasObject>& commonFields();

bool isGuide(const CanvasObject& o) {
  const Json* g = o.props.get(SceneProp::isGuide);
  // Missing, null and false mean no guide. Anything else counts as one, so 0 or an empty string
  // makes the object a guide too.
  return g && !(g->isBool() && !g->asBool()) && !g->isNull();
}

}  // namespace

void writeElementRecord(JsonWriter& w, const CanvasObject& o) {
  // A kept record goes out as it was read, without lead keys, scene properties or common fields,
  // so a record that could not be built survives a save.
  if (isKeptRecord(o)) {
    w.value(static_cast<const KeptRecord&>(o).record());
    return;
  }
  w.beginObject();
  o.writeLeadKeys(w);
  // A list or an object is hashed by its text, held or put away alike.
  o.props.forEachHeld([&](SceneProp p, const Json* v, std::string_view packed) {
    w.key(scenePropName(p));
    // With no value in hand the property is in its put-away form, and its packed text is written
    // without building the value again.
    if (!v) {
      w.packedValue(packed);
    } else if (v->isArray() || v->isObject()) {
      w.valueByText(*v);
    } else {
      w.value(*v);
    }
  });
  commonFields().write(w, o);
  o.writeTrailKeys(w);
  w.endObject();
}

std::string elementRecordText(const CanvasObject& object) {
  // Written afresh: the cache serves whole scenes.
  std::string out;
  JsonWriter w(out);
  writeElementRecord(w, object);
  return out;
}

// Returns the cached entry if the object still writes the same text, otherwise makes a new one and
// stores it on the object. Entries are replaced and not altered, so a snapshot holding the old one
// keeps its text. The static buffer is shared by all calls, which therefore must not overlap.
std::shared_ptr<const RecordEntry> currentRecord(const CanvasObject& o) {
  // Written into a buffer kept for the next record, then kept packed.
  static std::string buffer;
  buffer.clear();
  Hash128 hash;
  if (o.record) {
    // The first pass feeds the hasher alone and builds no text. An unchanged object thus costs one
    // walk over its fields and no packing; a changed one is walked a second time to fill the
    // buffer.
    Hasher hasher;
    JsonWriter h(hasher);
    writeElementRecord(h, o);
    hash = hasher.digest();
    if (o.record->hash == hash) return o.record;
    JsonWriter w(buffer);
    writeElementRecord(w, o);
  } else {
    // No record kept to compare with: hashed as it is written.
    Hasher hasher;
    JsonWriter w(buffer, hasher);
    writeElementRecord(w, o);
    hash = hasher.digest();
  }
  auto entry = std::make_shared<RecordEntry>();
  entry->packed = packText(buffer);
  entry->hash = hash;
  // The length of the unpacked text, not of what is stored: textBytes, recordEnds and the part
  // sizes all count with it.
  entry->bytes = buffer.size();
  entry->utf16Units = utf16Length(buffer);
  o.record = entry;
  return entry;
}

namespace {

// Lengths and record offsets are worked out from the sizes of these two strings, 30 and 29 bytes.
// Both are plain ASCII, so the same numbers serve as UTF-16 counts in snapshotOf.
constexpr std::string_view kSceneHead = R"({"version":"7.4.0","objects":[)";
constexpr std::string_view kSceneTail = R"(],"background":"transparent"})";

}  // namespace

std::string SceneSnapshot::text() const {
  std::string out;
  writeText(out);
  return out;
}

// Adds up the exact length without writing: head, tail, one comma between neighbours and the
// record texts. Three records of 10 bytes give 30 + 29 + 2 + 30 = 91.
size_t SceneSnapshot::textBytes() const {
  return kSceneHead.size() + kSceneTail.size() + (records.empty() ? 0 : records.size() - 1) + records.textBytes();
}

// The view handed to part points into a buffer that is reused, so it holds good only during that
// call. If ends is given, it is filled before the first part is passed on.
void SceneSnapshot::writeTextInParts(size_t partBytes, const std::function<void(std::string_view)>& part,
                                     std::vector<uint32_t>* ends) const {
  SceneTextWriter writer(*this);
  if (ends) *ends = writer.recordEnds();
  std::string buffer;
  // The tail is added without a look at partBytes, so room for it is reserved on top.
  buffer.reserve(partBytes + kSceneTail.size());
  while (writer.next(buffer, partBytes)) part(buffer);
}

// bytes_ is worked out from the member, since the parameter has been moved from by then. This
// relies on snapshot_ being declared before bytes_.
SceneTextWriter::SceneTextWriter(SceneSnapshot snapshot) : snapshot_(std::move(snapshot)), bytes_(snapshot_.textBytes()) {}

// Gives one offset more than there are records: the end of the head, then the end of each record.
// Records of 100 and 50 bytes give 30, 130 and 181, the last including the comma. The offsets are
// 32 bits wide.
std::vector<uint32_t> SceneTextWriter::recordEnds() const {
  std::vector<uint32_t> ends;
  ends.reserve(snapshot_.records.size() + 1);
  size_t at = kSceneHead.size();
  ends.push_back(static_cast<uint32_t>(at));
  for (size_t i = 0; i < snapshot_.records.size(); ++i) {
    at += (i ? 1 : 0) + snapshot_.records[i]->bytes;
    ends.push_back(static_cast<uint32_t>(at));
  }
  return ends;
}

// Fills out with the next run of whole records; a record is not split between parts. With
// partBytes 100 and three records of 40 bytes, the first part is head and one record (70), the
// second is two records with their commas (82) plus the tail, 111 in all. So partBytes is a target
// and not a hard limit. After the last part it returns false and leaves out empty.
bool SceneTextWriter::next(std::string& out, size_t partBytes) {
  out.clear();
  if (done_) return false;
  if (!started_) {
    out += kSceneHead;
    started_ = true;
  }
  const auto& records = snapshot_.records;
  while (nextRecord_ < records.size()) {
    const RecordEntry& r = *records[nextRecord_];
    // An empty part takes the next record whatever its size, or a record larger than partBytes
    // would stall the loop for good. The first part already holds the head, so it may go out with
    // the head alone.
    if (!out.empty() && out.size() + 1 + r.bytes > partBytes) return true;
    // The comma belongs to the record after it, so a part can begin with one.
    if (nextRecord_) out += ',';
    r.appendText(out);
    ++nextRecord_;
  }
  out += kSceneTail;
  done_ = true;
  return true;
}

// Writes the whole scene in one go, with the same bytes as the parts joined. The offsets put in
// ends match those of recordEnds, here taken from the growing text.
void SceneSnapshot::writeText(std::string& out, std::vector<uint32_t>* ends) const {
  out.clear();
  out.reserve(textBytes());
  if (ends) {
    ends->clear();
    ends->reserve(records.size() + 1);
  }
  out += kSceneHead;
  if (ends) ends->push_back(static_cast<uint32_t>(out.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    if (i) out += ',';
    records[i]->appendText(out);
    if (ends) ends->push_back(static_cast<uint32_t>(out.size()));
  }
  out += kSceneTail;
}

size_t SceneSnapshot::listBytes() const { return sizeof(SceneSnapshot) + records.bytes(); }

size_t recordEntryBytes(const RecordEntry& entry) {
  // The entry and its share count live in one block (make_shared).
  constexpr size_t kShortText = sizeof(std::string) - 1;
  // An estimate: a string whose capacity fits inside the string object is taken to have no block
  // of its own; a longer one counts its capacity and the closing zero.
  return sizeof(RecordEntry) + 2 * sizeof(long) + (entry.packed.capacity() > kShortText ? entry.packed.capacity() + 1 : 0);
}

// Goes from the cheapest test to the dearest: sizes, shared storage, shared chunks, then single
// records. Lists of equal size are cut at the same positions, so chunks can be compared index by
// index.
bool SceneSnapshot::sameAs(const SceneSnapshot& other) const {
  if (records.size() != other.records.size() || utf16Units != other.utf16Units) return false;
  if (records.storage() == other.records.storage()) return true;
  for (size_t c = 0; c < records.chunkCount(); ++c) {
    const RecordList::Chunk& mine = *records.chunk(c);
    const RecordList::Chunk& theirs = *other.records.chunk(c);
    if (&mine == &theirs) continue;
    if (mine.textBytes != theirs.textBytes) return false;
    for (size_t i = 0; i < mine.records.size(); ++i) {
      const RecordEntry* a = mine.records[i].get();
      const RecordEntry* b = theirs.records[i].get();
      // Different hashes settle the matter at once. Equal hashes are confirmed by the text, so a
      // collision does not pass for equality.
      if (a != b && !(a->hash == b->hash && a->sameText(*b))) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Record lists

namespace {

RecordList::ChunkPtr makeChunk(std::vector<RecordList::Record> records) {
  auto chunk = std::make_shared<RecordList::Chunk>();
  // The totals must be summed before the vector is moved into the chunk. Each pointer is
  // dereferenced, so a null record is not allowed here.
  for (const auto& r : records) {
    chunk->textBytes += r->bytes;
    chunk->utf16Units += r->utf16Units;
  }
  chunk->records = std::move(records);
  return chunk;
}

}  // namespace

// Built with no base, so every chunk is a new one. An empty vector gives a list without storage.
RecordList::RecordList(std::vector<Record> list) {
  RecordListBuilder builder(nullptr, list.size());
  for (auto& r : list) builder.push(std::move(r));
  *this = builder.finish();
}

size_t RecordList::textBytes() const {
  size_t total = 0;
  for (size_t c = 0; c < chunkCount(); ++c) total += chunk(c)->textBytes;
  return total;
}

size_t RecordList::utf16Units() const {
  size_t total = 0;
  for (size_t c = 0; c < chunkCount(); ++c) total += chunk(c)->utf16Units;
  return total;
}

size_t RecordList::bytes() const {
  size_t total = ownBytes();
  for (size_t c = 0; c < chunkCount(); ++c) total += chunk(c)->bytes();
  return total;
}

// Returns a new list with some records replaced; this one is left as it is. Positions must lie
// within the list. Changes should come grouped by chunk, in order of position for instance, so
// that a chunk is copied and summed once.
RecordList RecordList::with(const std::vector<std::pair<size_t, Record>>& changes) const {
  if (changes.empty()) return *this;
  // Copies the chunk pointers and not the records, so chunks without a change stay shared by both
  // lists.
  auto made = std::make_shared<List>(*list_);
  for (size_t k = 0; k < changes.size();) {
    // The high bits of a position choose the chunk and the low bits the slot. If a chunk held 4
    // records, position 6 would be chunk 1, slot 2.
    const size_t c = changes[k].first >> kChunkShift;
    std::vector<Record> records;
    for (; k < changes.size() && (changes[k].first >> kChunkShift) == c; ++k) {
      const size_t at = changes[k].first & (kChunk - 1);
      // As long as nothing in this chunk differs, nothing is copied. An empty records vector means
      // just that, and a chunk whose changes are all the same record keeps its pointer, which
      // sameAs can then compare at no cost.
      if (records.empty() && made->chunks[c]->records[at] == changes[k].second) continue;
      if (records.empty()) records = made->chunks[c]->records;
      records[at] = changes[k].second;
    }
    if (!records.empty()) made->chunks[c] = makeChunk(std::move(records));
  }
  RecordList list;
  list.list_ = std::move(made);
  return list;
}

// Builds a list record by record and takes over whole chunks of base where the records are the
// same. Only a pointer to base is kept, so it must outlive the building. An empty base is treated
// as none.
RecordListBuilder::RecordListBuilder(const RecordList* base, size_t expected)
    : base_(base && !base->empty() ? base : nullptr) {
  chunks_.reserve((expected + RecordList::kChunk - 1) / RecordList::kChunk);
  findBaseChunk();
}

// Points at the base chunk that covers the next position. Past the end of the base there is
// nothing to compare with, and the pointer and size are cleared. It must run again whenever size_
// enters a new chunk.
void RecordListBuilder::findBaseChunk() {
  const size_t c = size_ >> RecordList::kChunkShift;
  if (base_ && c < base_->chunkCount()) {
    baseChunk_ = base_->chunk(c)->records.data();
    baseChunkSize_ = base_->chunk(c)->records.size();
  } else {
    baseChunk_ = nullptr;
    baseChunkSize_ = 0;
  }
}

void RecordListBuilder::push(RecordList::Record record) {
  // Compared by address: a record with equal text in another entry counts as different.
  if (record && record.get() == baseRecord()) return pushBase();
  // While asBase_ holds, the records of this chunk are merely counted. The first that differs
  // forces the earlier ones to be filled in: with chunks of 4 over a base a b c d, pushing a, b, x
  // copies a and b, then appends x.
  if (asBase_) {
    // The records so far in this chunk were the base's: copied now.
    const size_t start = size_ & ~(RecordList::kChunk - 1);
    current_.reserve(RecordList::kChunk);
    current_.assign(baseChunk_, baseChunk_ + (size_ - start));
    asBase_ = false;
  }
  current_.push_back(std::move(record));
  ++size_;
  if ((size_ & (RecordList::kChunk - 1)) == 0) endChunk();
}

void RecordListBuilder::endChunk() {
  // One is taken off first because size_ already stands past the chunk. With chunks of 4 and size_
  // 8, this gives 4, the start of the chunk just filled, where 8 would be the next one.
  const size_t start = (size_ - 1) & ~(RecordList::kChunk - 1);
  if (asBase_ && start + baseChunkSize_ == size_) {
    // Every record the base's, and the base's chunk ends here too.
    chunks_.push_back(base_->chunk(start >> RecordList::kChunkShift));
  } else {
    // The base's chunk runs on past the last record pushed, so it cannot be shared: if it holds 4
    // and the list ends after 2, those 2 are copied into a chunk of their own.
    if (asBase_) current_.assign(baseChunk_, baseChunk_ + (size_ - start));
    chunks_.push_back(makeChunk(std::move(current_)));
    current_ = {};
    asBase_ = true;
  }
  findBaseChunk();
}

RecordList RecordListBuilder::finish() {
  // A full chunk was already closed by push, so only a part-filled last one is left to close.
  if (size_ & (RecordList::kChunk - 1)) endChunk();
  RecordList list;
  if (size_) {
    auto made = std::make_shared<RecordList::List>();
    made->chunks = std::move(chunks_);
    made->size = size_;
    list.list_ = std::move(made);
  }
  chunks_ = {};
  size_ = 0;
  return list;
}

// Objects marked as excluded from export and guides do not belong in the scene.
bool inScene(const CanvasObject& o) { return !o.excludeFromExport && !isGuide(o); }

SceneSnapshot sceneSnapshot(const std::vector<ObjectPtr>& objects) {
  return sceneSnapshot(objects, [](const CanvasObject& o) { return currentRecord(o); });
}

SceneSnapshot sceneSnapshot(const std::vector<ObjectPtr>& objects, const RecordOf& recordOf) {
  return sceneSnapshotOn(objects, nullptr, recordOf, [](const CanvasObject&, const RecordEntry*) { return false; });
}

// Takes the UTF-16 length from the totals kept per chunk, so no record text is unpacked. Head,
// tail and commas count one unit per byte.
SceneSnapshot snapshotOf(RecordList records) {
  SceneSnapshot s;
  s.records = std::move(records);
  s.utf16Units = kSceneHead.size() + kSceneTail.size() + (s.records.empty() ? 0 : s.records.size() - 1) + s.records.utf16Units();
  return s;
}

std::string sceneText(const std::vector<ObjectPtr>& objects) { return sceneSnapshot(objects).text(); }

// Goes through the text on purpose of form: the values are those a reader of the scene would get,
// rounded as written, and not the live ones.
Json sceneObject(const std::vector<ObjectPtr>& objects) { return parseJson(sceneText(objects)).value; }

// ---------------------------------------------------------------------------
// Reading

ObjectPtr createObject(ObjectType type) {
  switch (type) {
    case ObjectType::Rect: return std::make_shared<Rect>();
    case ObjectType::Ellipse: return std::make_shared<Ellipse>();
    case ObjectType::Circle: return std::make_shared<Circle>();
    case ObjectType::Triangle: return std::make_shared<Triangle>();
    case ObjectType::Line: return std::make_shared<Line>();
    case ObjectType::Polyline: return std::make_shared<Polyline>();
    case ObjectType::Polygon: return std::make_shared<Polygon>();
    case ObjectType::Path: return std::make_shared<Path>();
    case ObjectType::IText: return std::make_shared<IText>();
    case ObjectType::Textbox: return std::make_shared<Textbox>();
    case ObjectType::Group: return std::make_shared<Group>();
    case ObjectType::Image: return std::make_shared<Image>();
    // A kept object exists only together with the record it holds, so none can be made from the
    // type alone.
    case ObjectType::Kept: return nullptr;
  }
  return nullptr;
}

namespace {

template <typename Enum, size_t N>
bool readEnum(ReviveContext& ctx, std::string_view key, const Json& v, Enum& out,
              const std::array<std::pair<std::string_view, Enum>, N>& names) {
  // Words must match exactly. On anything else out keeps its value and false is returned; null
  // does so silently, other values with a note.
  if (v.isString()) {
    for (const auto& [name, value] : names) {
      if (v.asString() == name) {
        out = value;
        return true;
      }
    }
  }
  if (!v.isNull()) ctx.note(std::string(key) + " has a value outside its domain");
  return false;
}

constexpr std::array<std::pair<std::string_view, OriginX>, 3> kOriginX = {
    {{"left", OriginX::Left}, {"center", OriginX::Center}, {"right", OriginX::Right}}};
constexpr std::array<std::pair<std::string_view, OriginY>, 3> kOriginY = {
    {{"top", OriginY::Top}, {"center", OriginY::Center}, {"bottom", OriginY::Bottom}}};
constexpr std::array<std::pair<std::string_view, LineCap>, 3> kCaps = {
    {{"butt", LineCap::Butt}, {"round", LineCap::Round}, {"square", LineCap::Square}}};
constexpr std::array<std::pair<std::string_view, LineJoin>, 3> kJoins = {
    {{"miter", LineJoin::Miter}, {"round", LineJoin::Round}, {"bevel", LineJoin::Bevel}}};
constexpr std::array<std::pair<std::string_view, FillRule>, 2> kRules = {
    {{"nonzero", FillRule::NonZero}, {"evenodd", FillRule::EvenOdd}}};
constexpr std::array<std::pair<std::string_view, PaintFirst>, 2> kPaintFirst = {
    {{"fill", PaintFirst::Fill}, {"stroke", PaintFirst::Stroke}}};

// Reads a pattern into o.fill. A source, repeat or crossOrigin of the wrong type is passed over
// and keeps its default. The picture is not decoded here but queued in the context, and the tile
// is set when it answers.
void readPattern(CanvasObject& o, const Json& v, ReviveContext& ctx) {
  auto pattern = std::make_shared<PatternFill>();
  if (const Json* s = v.find("source"); s && s->isString()) pattern->source = s->asString();
  if (const Json* r = v.find("repeat"); r && r->isString()) pattern->repeat = r->asString();
  if (const Json* c = v.find("crossOrigin"); c && c->isString()) pattern->crossOrigin = c->asString();
  if (const Json* x = v.find("offsetX")) ctx.number("offsetX", *x, pattern->offsetX);
  if (const Json* y = v.find("offsetY")) ctx.number("offsetY", *y, pattern->offsetY);
  if (const Json* t = v.find("patternTransform"); t && t->isArray() && t->asArray().size() == 6) {
    double m[6];
    bool ok = true;
    for (size_t i = 0; i < 6; ++i) {
      const Json& n = t->asArray()[i];
      // Once one entry fails, ok stays false, so the matrix is taken whole or not at all: [1, 0,
      // "x", 1, 0, 0] leaves the default in place.
      ok = ok && n.isNumber() && std::isfinite(n.asNumber());
      m[i] = ok ? n.asNumber() : 0;
    }
    if (ok) pattern->patternTransform = {m[0], m[1], m[2], m[3], m[4], m[5]};
  }
  // A tile that cannot be decoded (or is no picture data) leaves no fill.
  if (!isPictureDataUrl(pattern->source) || !ctx.platform()) {
    o.fill = Paint::null();
    return;
  }
  o.fill = Paint::withPattern(pattern);
  // A weak pointer, so that a waiting picture does not keep a dropped object alive.
  // shared_from_this needs the object to be owned by a shared_ptr already, as createObject sees
  // to.
  std::weak_ptr<CanvasObject> weak = o.shared_from_this();
  Platform* platform = ctx.platform();
  ctx.pictures.push_back({pattern->source, [weak, pattern, platform](std::optional<Picture> p) {
                            auto self = weak.lock();
                            if (!self) return;
                            if (p) {
                              pattern->tile = std::make_shared<PictureRef>(platform, *p);
                            } else if (self->fill.pattern == pattern) {
                              self->fill = Paint::null();
                            }
                          }});
}

// Sets a paint from null, a colour string or, where allowed, a pattern object. Any other value is
// noted and read as no paint.
void readPaint(CanvasObject& o, std::string_view key, const Json& v, ReviveContext& ctx, Paint& out, bool allowPattern) {
  if (v.isNull()) {
    out = Paint::null();
  } else if (v.isString()) {
    out = Paint::colour(v.asString());
  } else if (allowPattern && v.isObject()) {
    const Json* t = v.find("type");
    if (t && t->isString() && t->asString() == "pattern") {
      // readPattern writes to o.fill and not to out, so allowPattern may be true only where out is
      // o.fill.
      readPattern(o, v, ctx);
    } else {
      ctx.note(std::string(key) + " holds a paint that is not supported");
      out = Paint::null();
    }
  } else {
    ctx.note(std::string(key) + " is not a paint");
    out = Paint::null();
  }
}

// Makes the field for a number that is written to four places but read as given. Member is a
// template argument, so the two lambdas capture nothing.
template <auto Member>
RecordField<CanvasObject> rounded(std::string_view key) {
  return {key, [](JsonWriter& w, std::string_view k, const CanvasObject& o) { writeRounded(w, k, o.*Member); },
          [](CanvasObject& o, std::string_view k, Json& v, ReviveContext& ctx) { ctx.number(k, v, o.*Member); }};
}

// Name and Names must agree on their words: a word that Name writes but Names lacks would be noted
// as outside its domain when read back.
template <auto Member, auto Name, auto& Names>
RecordField<CanvasObject> named(std::string_view key) {
  return {key, [](JsonWriter& w, std::string_view k, const CanvasObject& o) { w.field(k, Name(o.*Member)); },
          [](CanvasObject& o, std::string_view k, Json& v, ReviveContext& ctx) { readEnum(ctx, k, v, o.*Member, Names); }};
}

std::string_view ruleName(FillRule r) { return r == FillRule::EvenOdd ? "evenodd" : "nonzero"; }
std::string_view paintFirstName(PaintFirst p) { return p == PaintFirst::Stroke ? "stroke" : "fill"; }

using Common = CanvasObject;

const RecordFields<CanvasObject>& commonFields() {
  // Built once, on first use. The order here decides the text and so the hash of each record built
  // from fields: moving an entry makes the cached entries count as changed. Width and height also
  // tell the context whether a number was taken.
  static const RecordFields<CanvasObject> fields{
      // The type is read before the rest, to make the object.
      {"type", [](JsonWriter& w, std::string_view k, const Common& o) { w.field(k, typeName(o.type())); }, nullptr},
      // Written afresh on every record.
      {"version", [](JsonWriter& w, std::string_view k, const Common&) { w.field(k, kSceneVersion); }, nullptr},
      named<&Common::originX, originXName, kOriginX>("originX"),
      named<&Common::originY, originYName, kOriginY>("originY"),
      rounded<&Common::left>("left"),
      rounded<&Common::top>("top"),
      {"width", [](JsonWriter& w, std::string_view k, const Common& o) { writeRounded(w, k, o.width); },
       [](Common& o, std::string_view k, Json& v, ReviveContext& ctx) { ctx.hadWidth = ctx.number(k, v, o.width); }},
      {"height", [](JsonWriter& w, std::string_view k, const Common& o) { writeRounded(w, k, o.height); },
       [](Common& o, std::string_view k, Json& v, ReviveContext& ctx) { ctx.hadHeight = ctx.number(k, v, o.height); }},
      {"fill", [](JsonWriter& w, std::string_view k, const Common& o) { writePaint(w, k, o.fill); },
       [](Common& o, std::string_view k, Json& v, ReviveContext& ctx) { readPaint(o, k, v, ctx, o.fill, true); }},
      {"stroke", [](JsonWriter& w, std::string_view k, const Common& o) { writePaint(w, k, o.stroke); },
       [](Common& o, std::string_view k, Json& v, ReviveContext& ctx) { readPaint(o, k, v, ctx, o.stroke, false); }},
      {"strokeWidth", [](JsonWriter& w, std::string_view k, const Common& o) { writeRounded(w, k, o.writtenStrokeWidth()); },
       [](Common& o, std::string_view k, Json& v, ReviveContext& ctx) {
         // The number as read is set aside when it lies out of range, and the object works with
         // the clamped one: -3 is stored as -3 and used as 0. The earlier stored value is dropped
         // first so that it cannot outlive a new width.
         o.storedStrokeWidth.reset();
         if (ctx.number(k, v, o.strokeWidth) && !(o.strokeWidth >= 0 && o.strokeWidth <= kMaxStrokeWidth)) {
           o.storedStrokeWidth = o.strokeWidth;
           o.strokeWidth = std::clamp(o.strokeWidth, 0.0, kMaxStrokeWidth);
         }
       }},
      {"strokeDashArray",
       [](JsonWriter& w, std::string_view k, const Common& o) {
         // Without a dash list the key is left out altogether and not written as null.
         if (!o.strokeDashArray) return;
         w.key(k);
         w.beginArray();
         for (double d : *o.strokeDashArray) w.number(d);
         w.endArray();
       },
       [](Common& o, std::string_view, Json& v, ReviveContext& ctx) {
         o.strokeDashArray.reset();
         if (v.isArray()) {
           std::vector<double> dashes;
           for (const Json& d : v.asArray()) {
             if (d.isNumber() && std::isfinite(d.asNumber()) && d.asNumber() >= 0) {
               dashes.push_back(d.asNumber());
             } else {
               ctx.note("strokeDashArray holds a value that is no length");
               // One bad entry empties the whole list, since dropping that entry alone would shift
               // the pattern of dashes and gaps. [5, -1, 3] gives an empty list, which is written
               // as [] and is not the same as no list.
               dashes.clear();
               break;
             }
           }
           o.strokeDashArray = std::move(dashes);
         } else if (!v.isNull()) {
           ctx.note("strokeDashArray is not a list");
         }
       }},
      named<&Common::strokeLineCap, capName, kCaps>("strokeLineCap"),
      numberField<Common, &Common::strokeDashOffset>("strokeDashOffset"),
      named<&Common::strokeLineJoin, joinName, kJoins>("strokeLineJoin"),
      flagField<Common, &Common::strokeUniform>("strokeUniform"),
      rounded<&Common::strokeMiterLimit>("strokeMiterLimit"),
      rounded<&Common::scaleX>("scaleX"),
      rounded<&Common::scaleY>("scaleY"),
      rounded<&Common::angle>("angle"),
      flagField<Common, &Common::flipX>("flipX"),
      flagField<Common, &Common::flipY>("flipY"),
      rounded<&Common::opacity>("opacity"),
      // No element has a shadow; the key is always written null.
      {"shadow", [](JsonWriter& w, std::string_view k, const Common&) {
         w.key(k);
         w.null();
       }, nullptr},
      flagField<Common, &Common::visible>("visible"),
      textField<Common, &Common::backgroundColor>("backgroundColor"),
      named<&Common::fillRule, ruleName, kRules>("fillRule"),
      named<&Common::paintFirst, paintFirstName, kPaintFirst>("paintFirst"),
      textField<Common, &Common::globalCompositeOperation>("globalCompositeOperation"),
      rounded<&Common::skewX>("skewX"),
      rounded<&Common::skewY>("skewY"),
  };
  return fields;
}

// A negative scale reads as its magnitude with the matching flip toggled; a
// scale that is zero once rounded as it is written reads as 0.0001, so that
// what is read writes, reads and writes again the same.
void settleScale(double& scale, bool& flip) {
  // The sign is handled before the size, so a tiny negative scale keeps its flip: -2 becomes 2
  // with the flip toggled, and -0.00002 becomes 0.0001 with the flip toggled.
  if (scale < 0) {
    scale = -scale;
    flip = !flip;
  }
  if (roundTo4(scale) == 0) scale = 0.0001;
}

std::vector<ObjectPtr> reviveList(Json& records, ReviveContext& ctx);

// A record that could not be built, kept as it was read. Records rarely
// fail, so the copy costs nothing in the usual case, and the record tree
// stays whole for a group around it that may fail in its turn.
ObjectPtr keep(const Json& record, std::string reason, ReviveContext& ctx) {
  ctx.note("a record is kept as it was: " + reason);
  return std::make_shared<KeptRecord>(record, std::move(reason));
}

// Revives one record. Its values are copied, never moved, so that a record
// that fails can be kept whole.
ObjectPtr reviveOne(Json& record, ReviveContext& ctx) {
  const Json* t = record.find("type");
  const std::optional<ObjectType> type = t && t->isString() ? typeFromName(t->asString()) : std::nullopt;
  if (!type) {
    // Tested before the missing type, so that a number or a list gets the more exact reason.
    if (!record.isObject()) return keep(record, "it is not an object", ctx);
    if (!t) return keep(record, "it has no type", ctx);
    return keep(record, "its type " + toJsonText(*t) + " is not one this version knows", ctx);
  }

  // Members of a group are revived through this same function and context. The flags are saved and
  // put back so that a member that fails does not fail its group, and its width does not pass for
  // the group's.
  const bool savedFailed = ctx.recordFailed;
  const bool savedWidth = ctx.hadWidth;
  const bool savedHeight = ctx.hadHeight;
  ctx.recordFailed = false;
  ctx.hadWidth = false;
  ctx.hadHeight = false;
  const size_t problemsBefore = ctx.problems().size();

  ObjectPtr o = createObject(*type);
  // depth counts the groups around this one. A group beyond the limit is refused before its keys
  // are read, which bounds the recursion, and is kept as a record.
  if (*type == ObjectType::Group && ctx.depth >= kMaxGroupDepth) {
    ctx.failRecord("groups are nested too deeply");
  } else {
    for (auto& [key, value] : record.asObject()) {
      if (key == "type") continue;
      // A key goes to the first that takes it: common fields, the type's own keys, scene
      // properties, and last the inert keys. The order matters if two of them know the same name.
      if (commonFields().read(*o, key, value, ctx)) continue;
      // The depth is raised only while the members are read, so the groups inside see one level
      // more and the siblings that follow do not.
      if (key == "objects" && *type == ObjectType::Group) ++ctx.depth;
      const bool own = o->readOwnKey(key, value, ctx);
      if (key == "objects" && *type == ObjectType::Group) --ctx.depth;
      if (own) continue;
      if (auto prop = scenePropFromName(key)) {
        o->props.set(*prop, value);
        continue;
      }
      // A key of no format: held while the object lives, never written.
      o->inertKeys.emplace_back(key, value);
    }
    // Done after all keys are read, as they come in any order: a flipX read after a negative
    // scaleX would otherwise overwrite the toggled flip.
    settleScale(o->scaleX, o->flipX);
    settleScale(o->scaleY, o->flipY);
    // Runs after the scales are settled and before the flags are put back, so hadWidth and
    // hadHeight still speak of this record.
    if (!ctx.recordFailed) o->finishRevive(ctx);
  }
  const bool failed = ctx.recordFailed;
  ctx.recordFailed = savedFailed;
  ctx.hadWidth = savedWidth;
  ctx.hadHeight = savedHeight;
  if (failed) {
    // The last problem noted since this record began serves as the reason; the count taken at the
    // start keeps an older record's problem from being blamed.
    const std::string reason = problemsBefore < ctx.problems().size() ? ctx.problems().back() : "it could not be built";
    return keep(record, reason, ctx);
  }
  o->selectable = true;
  o->evented = true;
  // The address of the record is stored, so the Json must stay where it is until the pictures have
  // answered. RecordReviver::add sees to that.
  if (*type == ObjectType::Image) ctx.pictureRecords.emplace_back(o, &record);
  return o;
}

std::vector<ObjectPtr> reviveList(Json& records, ReviveContext& ctx) {
  auto& list = records.asArray();
  std::vector<ObjectPtr> out;
  out.reserve(list.size());
  for (Json& record : list) out.push_back(reviveOne(record, ctx));
  return out;
}

bool pictureFailed(const CanvasObject& o) {
  return o.type() == ObjectType::Image && static_cast<const Image&>(o).failed();
}

using RecordOf = std::function<const Json*(const CanvasObject&)>;

// Does the same as keepFailedPictures for the members of a group, and calls itself for the groups
// inside it. A failed picture with no record to be found stays as it is.
void keepFailedMembers(Group& g, const RecordOf& recordOf, std::vector<std::string>& problems) {
  // The swaps are collected first because replaceMember changes the list that the loop walks over.
  std::vector<std::pair<const CanvasObject*, ObjectPtr>> swaps;
  for (const auto& m : g.objects()) {
    if (pictureFailed(*m)) {
      if (const Json* record = recordOf(*m)) swaps.emplace_back(m.get(), std::make_shared<KeptRecord>(*record, "its picture could not be decoded"));
    } else if (m->type() == ObjectType::Group) {
      keepFailedMembers(static_cast<Group&>(*m), recordOf, problems);
    }
  }
  for (auto& [old, kept] : swaps) {
    g.replaceMember(old, std::move(kept));
    problems.push_back("a picture could not be decoded and is kept as it was");
  }
}

// The pictures whose data could not be decoded, at any depth, become the
// records they were read from.
void keepFailedPictures(std::vector<ObjectPtr>& list, const RecordOf& recordOf, std::vector<std::string>& problems) {
  for (auto& o : list) {
    if (pictureFailed(*o)) {
      if (const Json* record = recordOf(*o)) {
        // Assigning to the slot keeps the object's place in the list and does not disturb the
        // loop.
        o = std::make_shared<KeptRecord>(*record, "its picture could not be decoded");
        problems.push_back("a picture could not be decoded and is kept as it was");
      }
    } else if (o->type() == ObjectType::Group) {
      keepFailedMembers(static_cast<Group&>(*o), recordOf, problems);
    }
  }
}

// Holds what must live until the last picture has answered. The decode callbacks share its
// ownership, so it can outlast the reviver that made it.
struct PendingRevive {
  // The records read: pictures that fail to decode are kept as these.
  std::deque<Json> records;
  std::vector<std::pair<std::weak_ptr<const CanvasObject>, Json*>> pictureRecords;
  ReviveResult result;
  std::vector<ReviveContext::PendingPicture> pictures;
  size_t remaining = 0;
  ReviveDone done;

  // Called once, after the last answer, since the result is moved into done. The swap has to come
  // before records is cleared, as recordOf hands out pointers into it.
  void finish() {
    const auto failedPicture = [](const auto& entry) {
      const auto object = entry.first.lock();
      // An object dropped in the meantime, such as a member of a group that failed, no longer
      // locks and is passed over.
      return object && pictureFailed(*object);
    };
    if (std::any_of(pictureRecords.begin(), pictureRecords.end(), failedPicture)) {
      const RecordOf recordOf = [this](const CanvasObject& o) -> const Json* {
        for (const auto& [object, record] : pictureRecords) {
          if (object.lock().get() == &o) return record;
        }
        return nullptr;
      };
      keepFailedPictures(result.objects, recordOf, result.problems);
    }
    pictureRecords.clear();
    records.clear();
    // Kept records and noted problems still count as a successful reading; they are reported in
    // result.problems.
    result.ok = true;
    done(std::move(result));
  }
};

// An id that is missing or no string gives an empty one, which keepLastOfEachId takes as no id.
std::string recordId(const Json& record) {
  const Json* id = record.find("qsId");
  return id && id->isString() ? id->asString() : std::string();
}

}  // namespace

struct RecordReviver::State {
  explicit State(Platform* p) : ctx(p) {
    // Gives the context a way to revive a list of members, so that code reading a group's own keys
    // comes back to reviveList with the same context.
    ctx.reviveMembers = [](Json& list, ReviveContext& c) { return std::optional<std::vector<ObjectPtr>>(reviveList(list, c)); };
  }
  ReviveContext ctx;
  std::vector<ObjectPtr> objects;
  // The records that hold pictures, kept in place.
  std::deque<Json> records;
  // Of each record added: its qsId, and where its problems and pictures
  // begin in the context's lists.
  struct Added {
    std::string id;
    size_t problems = 0;
    size_t pictures = 0;
    size_t pictureRecords = 0;
  };
  std::vector<Added> added;
};

RecordReviver::RecordReviver(Platform* platform) : platform_(platform), state_(std::make_unique<State>(platform)) {}

// Defined here, where State is complete, because the unique_ptr needs the full type to delete it.
RecordReviver::~RecordReviver() = default;

void RecordReviver::add(Json record) {
  State& s = *state_;
  // The list sizes are taken before the record is read, so they mark where its own entries will
  // begin. The id must be read before the record is moved.
  s.added.push_back({recordId(record), s.ctx.problems().size(), s.ctx.pictures.size(), s.ctx.pictureRecords.size()});
  const size_t pictures = s.ctx.pictureRecords.size();
  // Each record is let go once read, unless it holds a picture (at any
  // depth), which is kept as its record should its data fail to decode:
  // the values read and the objects made from them are not held at the
  // same time.
  s.records.push_back(std::move(record));
  s.objects.push_back(reviveOne(s.records.back(), s.ctx));
  if (s.ctx.pictureRecords.size() == pictures) s.records.pop_back();
  // Its lists and objects are put away as soon as it is made, so that the
  // values of all the elements read are never held at once.
  if (s.objects.back()) packProps(*s.objects.back());
}

size_t RecordReviver::size() const { return state_->objects.size(); }

// Of records sharing an id, keeps the last one added, with its problems and pictures. Records
// without an id all stay, and the order does not change.
void RecordReviver::keepLastOfEachId() {
  State& s = *state_;
  std::unordered_set<std::string_view> seen;
  std::vector<bool> keep(s.added.size(), true);
  bool dropped = false;
  // Walks backwards so that the first sight of an id is its last record. seen holds views into the
  // ids of added, which must not change until the walk is over.
  for (size_t i = s.added.size(); i-- > 0;) {
    const std::string& id = s.added[i].id;
    if (id.empty() || seen.emplace(id).second) continue;
    keep[i] = false;
    dropped = true;
  }
  if (dropped) {
    // What each kept record added to the context's lists stays, in order.
    const auto keptRanges = [&](auto& list, size_t State::Added::*from) {
      std::remove_reference_t<decltype(list)> kept;
      for (size_t i = 0; i < s.added.size(); ++i) {
        if (!keep[i]) continue;
        const size_t a = s.added[i].*from;
        // A record's entries run from its own mark to the next record's. With marks 0, 2, 2 and
        // three problems, the ranges are 0 to 2, an empty one, and 2 to 3; dropping the first
        // record leaves the third problem.
        const size_t b = i + 1 < s.added.size() ? s.added[i + 1].*from : list.size();
        for (size_t k = a; k < b; ++k) kept.push_back(std::move(list[k]));
      }
      list = std::move(kept);
    };
    std::vector<std::string> problems = s.ctx.takeProblems();
    keptRanges(problems, &State::Added::problems);
    for (std::string& p : problems) s.ctx.note(std::move(p));
    // A picture taken out here is no longer in the queue, so nothing is decoded for a dropped
    // record. Its Json stays in the deque, where erasing from the middle could move records whose
    // addresses are in use.
    keptRanges(s.ctx.pictures, &State::Added::pictures);
    keptRanges(s.ctx.pictureRecords, &State::Added::pictureRecords);
    std::vector<ObjectPtr> objects;
    for (size_t i = 0; i < s.added.size(); ++i) {
      if (keep[i]) objects.push_back(std::move(s.objects[i]));
    }
    s.objects = std::move(objects);
  }
  // Records added from here on start lists of their own.
  s.added.clear();
}

// Hands everything read so far to a shared PendingRevive and decodes the pictures. With no picture
// waiting or no platform, done is called before this returns.
void RecordReviver::finish(ReviveDone done) {
  State& s = *state_;
  auto pending = std::make_shared<PendingRevive>();
  pending->result.objects = std::move(s.objects);
  // Moving the deque keeps its elements in place, so the Json pointers in pictureRecords remain
  // valid.
  pending->records = std::move(s.records);
  pending->pictureRecords = std::move(s.ctx.pictureRecords);
  pending->result.problems = s.ctx.takeProblems();
  pending->pictures = std::move(s.ctx.pictures);
  pending->done = std::move(done);
  // The full count is set before any decoding starts. Counting up inside the loop would let a
  // picture that answers at once bring the count to zero too early.
  pending->remaining = pending->pictures.size();
  // The reviver gets an empty state before any callback can run, so records added from then on do
  // not mix with this reading.
  state_ = std::make_unique<State>(platform_);
  if (pending->remaining == 0 || !platform_) {
    pending->finish();
    return;
  }
  // Every picture of the list decodes at the same time; the reading
  // completes when the last one has answered.
  for (size_t i = 0; i < pending->pictures.size(); ++i) {
    platform_->decodePicture(pending->pictures[i].url, [pending, i](std::optional<Picture> picture) {
      // The answer is applied before the count goes down, so that finish sees which pictures
      // failed. The count is a plain number: each picture must answer exactly once, and answers
      // must not run at the same time.
      pending->pictures[i].done(picture);
      if (--pending->remaining == 0) pending->finish();
    });
  }
}

// Reads a list of records and passes the objects to done, or an error if it is no list. Records
// with the same id are all kept here, as keepLastOfEachId is not called.
void reviveRecords(Json records, Platform* platform, ReviveDone done) {
  if (!records.isArray()) {
    ReviveResult r;
    r.error = "The list of elements is not a list.";
    done(std::move(r));
    return;
  }
  RecordReviver reviver(platform);
  // Each record is moved out of the list as it is read, so its values can be freed before the next
  // one is built.
  for (Json& record : records.asArray()) reviver.add(std::move(record));
  records = Json();
  reviver.finish(std::move(done));
}

// Checks the text step by step and reports the first thing wrong through done, before returning.
// Problems within single records do not end the reading.
void reviveSceneText(std::string_view text, Platform* platform, ReviveDone done) {
  JsonParseResult parsed = parseJson(text);
  if (!parsed.ok) {
    ReviveResult r;
    r.error = "The drawing is not valid JSON (" + parsed.error.message + " at byte " +
              std::to_string(parsed.error.offset) + ").";
    done(std::move(r));
    return;
  }
  if (!parsed.value.isObject()) {
    ReviveResult r;
    r.error = "The drawing is not a JSON object.";
    done(std::move(r));
    return;
  }
  Json* objects = parsed.value.find("objects");
  // A drawing without an objects key reads as an empty one and succeeds, whereas objects of
  // another kind than a list are an error.
  if (!objects) {
    ReviveResult r;
    r.ok = true;
    done(std::move(r));
    return;
  }
  if (!objects->isArray()) {
    ReviveResult r;
    r.error = "The objects of the drawing are not a list.";
    done(std::move(r));
    return;
  }
  reviveRecords(std::move(*objects), platform, std::move(done));
}

}  // namespace qs
