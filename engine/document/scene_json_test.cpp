/*
 * Checks that a drawing read from scene text and written back settles on one stable text, and that
 * the record lists behind snapshots share what did not change. Most tests revive a text through
 * the read helpers, whose test platform answers at once, then look at the objects or at what
 * sceneText and elementRecordText make of them. Many then read the written text and write it
 * again, which must give the same bytes. The list tests instead compare records and chunks by
 * pointer, since sharing is what they are about. Where calls to the platform matter, a test keeps
 * a platform of its own and looks at its counters.
 */
#include "document/scene_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "canvas/ellipse.h"
#include "canvas/group.h"
#include "canvas/image.h"
#include "canvas/kept_record.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "common/test_helpers.h"
#include "platform/test_platform.h"

namespace qs {
namespace {

// A picture the test platform decodes, for tests that need one that succeeds beside others that
// fail.
constexpr const char* kPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

using testing_support::fixture;

// Reads scene text with a platform that answers at once.
ReviveResult read(std::string_view text, TestPlatform& platform) {
  // The callback writes into these locals, so it has to run before reviveSceneText returns. A
  // platform that defers its decoding cannot be used through this helper: the late answer would
  // reach variables that no longer exist.
  ReviveResult out;
  bool called = false;
  reviveSceneText(text, &platform, [&](ReviveResult r) {
    out = std::move(r);
    called = true;
  });
  EXPECT_TRUE(called);
  return out;
}

// The platform lasts only for this one read; a test that looks at its counters, or wants its
// measures kept between reads, passes its own.
ReviveResult read(std::string_view text) {
  TestPlatform platform;
  return read(text, platform);
}

using testing_support::scene;

// The record of the single object a scene text holds.
Json onlyRecord(const std::vector<ObjectPtr>& objects) {
  // This counts the objects given, not the records written: a guide line passed alone would count
  // as one and leave no record to take. The return by value takes the record out before the
  // temporary scene goes away.
  EXPECT_EQ(objects.size(), 1u);
  return sceneObject(objects).find("objects")->asArray().at(0);
}

// The keys come in the order the value holds them, which is what the tests on the runs of keys
// compare.
std::vector<std::string> keysOf(const Json& record) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : record.asObject()) keys.push_back(k);
  return keys;
}

// The first writing is the measure, not the fixture: reading may bring a record into the writer's
// form (defaults filled in, numbers rounded), but from then on reading and writing must change
// nothing.
TEST(SceneText, EveryRecordTypeWritesReadsAndWritesTheSameText) {
  TestPlatform platform;
  const ReviveResult first = read(fixture("every_record_type.json"), platform);
  ASSERT_TRUE(first.ok) << first.error;
  ASSERT_EQ(first.objects.size(), 14u);
  const std::string written = sceneText(first.objects);
  const ReviveResult second = read(written, platform);
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(sceneText(second.objects), written);
  // Ids survive, in stacking order.
  const Json again = parseJson(written).value;
  // The first and the last of the 14 records are looked at, so a list turned round or shifted
  // would show.
  EXPECT_EQ(toJsonText(*again.find("objects")->asArray()[0].find("qsId")), "\"rectAAAA\"");
  EXPECT_EQ(toJsonText(*again.find("objects")->asArray()[13].find("qsId")), "\"hatchKKK\"");
}

// The scene text is put together by hand from single records and must equal what sceneText makes
// from the kept ones. The version is spelled out here, so a change of kSceneVersion has to be made
// in this test as well.
TEST(SceneText, KeptRecordsGiveTheTextsTheWriterWrites) {
  TestPlatform platform;
  const ReviveResult read1 = read(fixture("every_record_type.json"), platform);
  ASSERT_TRUE(read1.ok) << read1.error;
  std::string direct = R"({"version":"7.4.0","objects":[)";
  for (size_t i = 0; i < read1.objects.size(); ++i) {
    const std::string text = elementRecordText(*read1.objects[i]);
    const auto entry = currentRecord(*read1.objects[i]);
    EXPECT_EQ(entry->text(), text);
    EXPECT_EQ(entry->bytes, text.size());
    // The two lengths differ as soon as a text leaves ASCII: an é is 2 bytes in UTF-8 but 1 unit
    // in UTF-16. Each is therefore checked against its own count.
    EXPECT_EQ(entry->utf16Units, utf16Length(text));
    if (i) direct += ',';
    direct += text;
  }
  direct += R"(],"background":"transparent"})";
  EXPECT_EQ(sceneText(read1.objects), direct);
}

TEST(SceneText, TheTextInPartsIsTheWholeTextWithTheSameRecordEnds) {
  TestPlatform platform;
  const ReviveResult r = read(fixture("every_record_type.json"), platform);
  ASSERT_TRUE(r.ok) << r.error;
  // The empty snapshot is the edge case: its text has a head and a tail but no record between
  // them, and the list of ends holds just the place where records would begin.
  for (const SceneSnapshot& snapshot : {sceneSnapshot(r.objects), sceneSnapshot({})}) {
    std::string whole;
    std::vector<uint32_t> wholeEnds;
    snapshot.writeText(whole, &wholeEnds);
    EXPECT_EQ(snapshot.textBytes(), whole.size());
    // A part size of 1 is smaller than every record, so records have to come whole in pieces
    // longer than asked for; 1 << 30 is larger than the whole text, which then comes in one piece.
    for (size_t partBytes : {size_t{1}, size_t{100}, size_t{2000}, size_t{1} << 30}) {
      std::string joined;
      std::vector<uint32_t> ends;
      size_t parts = 0;
      snapshot.writeTextInParts(partBytes, [&](std::string_view part) {
        EXPECT_FALSE(part.empty());
        joined += part;
        ++parts;
      }, &ends);
      EXPECT_EQ(joined, whole) << partBytes;
      EXPECT_EQ(ends, wholeEnds) << partBytes;
      // For the empty scene this already holds at 100, as its text is 59 bytes long.
      if (partBytes > whole.size()) {
        EXPECT_EQ(parts, 1u);
      }
      // Shows that the text really is handed over in pieces: with 14 records more than 7 parts
      // must come, which a writer gathering everything into one buffer would not give.
      if (partBytes == 100 && !snapshot.records.empty()) {
        EXPECT_GT(parts, snapshot.records.size() / 2);
      }
    }
  }
}

// A list made on a base shares each chunk of the base whose records all
// come again at their places, and only those; its sums are its records'.
TEST(RecordLists, ShareTheChunksOfTheirBaseThatStayTheSame) {
  // The pool holds each record to the end of the test, so no address is used again for a later
  // record and comparing pointers is enough to tell records apart. The pool's size serves as
  // `left`, which gives each record a text of its own.
  std::vector<RecordList::Record> pool;
  const auto record = [&] {
    Rect r;
    r.left = static_cast<double>(pool.size());
    pool.push_back(currentRecord(r));
    return pool.back();
  };
  struct Edit {
    const char* name;
    std::function<void(std::vector<RecordList::Record>&)> apply;
  };
  // An edit that finds the list too short does nothing, and then every chunk has to be shared.
  // Places 255 and 256 lie on the two sides of the first chunk border: with 257 records, changing
  // 255 renews chunk 0 and leaves chunk 1 shared, and changing 256 does the reverse. Inserting at
  // the front moves every record by one place, so no chunk stays the same although nearly all
  // records do.
  const std::vector<Edit> edits = {
      {"none", [](auto&) {}},
      {"the first changed", [&](auto& l) { if (!l.empty()) l.front() = record(); }},
      {"the last of a chunk changed", [&](auto& l) { if (l.size() > 255) l[255] = record(); }},
      {"the first of a chunk changed", [&](auto& l) { if (l.size() > 256) l[256] = record(); }},
      {"the last changed", [&](auto& l) { if (!l.empty()) l.back() = record(); }},
      {"one added", [&](auto& l) { l.push_back(record()); }},
      {"the last taken away", [](auto& l) { if (!l.empty()) l.pop_back(); }},
      {"one inserted first", [&](auto& l) { l.insert(l.begin(), record()); }},
      {"every one changed", [&](auto& l) { for (auto& r : l) r = record(); }},
  };
  // The sizes stand around the chunk size of 256: nothing, one record, one short of a chunk,
  // exactly one, one over, and 700, which makes chunks of 256, 256 and 188.
  for (size_t n : {0, 1, 255, 256, 257, 700}) {
    std::vector<RecordList::Record> before;
    for (size_t i = 0; i < n; ++i) before.push_back(record());
    const RecordList base(before);
    ASSERT_EQ(base.size(), n);
    for (const Edit& edit : edits) {
      std::vector<RecordList::Record> after = before;
      edit.apply(after);
      RecordListBuilder builder(&base);
      for (const auto& r : after) {
        // A record known to be the base's is taken without being given.
        if (r.get() == builder.baseRecord() && builder.size() % 2) {
          builder.pushBase();
        } else {
          builder.push(r);
        }
      }
      const RecordList made = builder.finish();
      const std::string what = std::to_string(n) + " records, " + edit.name;
      ASSERT_EQ(made.size(), after.size()) << what;
      size_t textBytes = 0, units = 0, i = 0;
      for (const auto& r : made) {
        ASSERT_EQ(r, after[i]) << what << " at " << i;
        textBytes += r->bytes;
        units += r->utf16Units;
        ++i;
      }
      EXPECT_EQ(i, after.size()) << what;
      EXPECT_EQ(made.textBytes(), textBytes) << what;
      EXPECT_EQ(made.utf16Units(), units) << what;
      // The division rounds up: 256 records give 511 / 256 = 1 chunk, 257 give 512 / 256 = 2, and
      // none give 0.
      ASSERT_EQ(made.chunkCount(), (after.size() + RecordList::kChunk - 1) / RecordList::kChunk) << what;
      for (size_t c = 0; c < made.chunkCount(); ++c) {
        const size_t from = c * RecordList::kChunk, to = std::min(after.size(), from + RecordList::kChunk);
        // A chunk can be shared only if the base has one of the same length at that place. With
        // one record taken from 700 the last chunk falls from 188 to 187 and is new, though all
        // the records left in it are the base's. The equal length also keeps before[k] below
        // within its list.
        bool same = c < base.chunkCount() && base.chunk(c)->records.size() == to - from;
        for (size_t k = from; same && k < to; ++k) same = after[k] == before[k];
        const bool shared = c < base.chunkCount() && made.chunk(c) == base.chunk(c);
        // Checked both ways: a chunk that is the same but not shared wastes memory, and one that
        // is shared but not the same would hold wrong records.
        EXPECT_EQ(shared, same) << what << ", chunk " << c;
        EXPECT_EQ(made.chunk(c)->records.size(), to - from) << what;
      }
    }
  }
}

TEST(RecordLists, WithSomeRecordsReplacedShareTheChunksThatHoldNone) {
  std::vector<RecordList::Record> records;
  for (int i = 0; i < 700; ++i) {
    Rect r;
    r.left = i;
    records.push_back(currentRecord(r));
  }
  const RecordList base(records);
  Rect moved;
  moved.left = -1;
  const RecordList::Record other = currentRecord(moved);
  // Places 3 and 300 replaced, 301 given its own record again.
  const RecordList made = base.with({{3, other}, {300, other}, {301, records[301]}});
  ASSERT_EQ(made.size(), 700u);
  for (size_t i = 0; i < 700; ++i) EXPECT_EQ(made[i], i == 3 || i == 300 ? other : records[i]) << i;
  EXPECT_NE(made.chunk(0), base.chunk(0));
  EXPECT_NE(made.chunk(1), base.chunk(1));
  EXPECT_EQ(made.chunk(2), base.chunk(2));
  // One record stands at two places, so its bytes count twice and those of the two records it
  // replaced come off.
  EXPECT_EQ(made.textBytes(), base.textBytes() + 2 * other->bytes - records[3]->bytes - records[300]->bytes);
  // A place given its own record again shares its chunk.
  EXPECT_EQ(base.with({{301, records[301]}}).chunk(1), base.chunk(1));
  // With nothing to replace not even a new list is made; the result points at the base's own
  // storage.
  EXPECT_EQ(base.with({}).storage(), base.storage());
}

// The same element is written three ways: to text alone, to a hash alone, and to both at once. The
// kept record relies on these agreeing, since its hash has to stand for its text whichever writer
// made it.
TEST(SceneText, AWriterThatHashesAsItWritesGivesTheTextAndTheHashOfEach) {
  TestPlatform platform;
  const ReviveResult r = read(fixture("every_record_type.json"), platform);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_FALSE(r.objects.empty());
  for (const auto& o : r.objects) {
    std::string alone, both;
    JsonWriter text(alone);
    writeElementRecord(text, *o);
    Hasher hashOnly, hashBoth;
    JsonWriter hashing(hashOnly);
    writeElementRecord(hashing, *o);
    JsonWriter tee(both, hashBoth);
    writeElementRecord(tee, *o);
    EXPECT_EQ(both, alone);
    EXPECT_EQ(hashBoth.digest(), hashOnly.digest()) << alone;
    // The record kept is the one written, under that hash, whether or not
    // the element had one before.
    o->record = nullptr;
    const auto first = currentRecord(*o);
    EXPECT_EQ(first->text(), alone);
    EXPECT_EQ(first->hash, hashOnly.digest());
    // Nothing changed between the two calls, so the same entry must come back, not just an equal
    // one: the comparison is of pointers.
    EXPECT_EQ(currentRecord(*o), first);
  }
}

TEST(SceneText, AnElementWritesAndHashesTheSameWithItsValuesPutAwayOrReadBack) {
  TestPlatform platform;
  const ReviveResult r = read(fixture("every_record_type.json"), platform);
  ASSERT_TRUE(r.ok) << r.error;
  // Gives an element's text with its hash, and checks on the way that hashing alone comes to the
  // same digest as hashing beside the text.
  const auto written = [](const CanvasObject& o) {
    std::string text;
    Hasher hasher;
    JsonWriter tee(text, hasher);
    writeElementRecord(tee, o);
    Hasher hashOnly;
    JsonWriter hashing(hashOnly);
    writeElementRecord(hashing, o);
    EXPECT_EQ(hasher.digest(), hashOnly.digest()) << text;
    return std::pair(text, hasher.digest());
  };
  // Counts the objects that come from the reader with some value still packed; the check after the
  // loop needs it.
  size_t packed = 0;
  for (const auto& o : r.objects) {
    // What the reader made holds its sketch records put away.
    packed += o->props.anyPacked() ? 1 : 0;
    const auto before = written(*o);
    const auto first = currentRecord(*o);
    // Every value read back, as an edit reads it.
    o->props.forEach([](SceneProp, const Json&) {});
    EXPECT_FALSE(o->props.anyPacked());
    EXPECT_EQ(written(*o), before);
    // Reading values back, like packing them again, is no change to the element, so the entry
    // written before must still count as current. Were it renewed, merely looking at a drawing
    // would make new records and break the sharing between snapshots.
    EXPECT_EQ(currentRecord(*o), first) << before.first;
    o->props.pack();
    EXPECT_EQ(written(*o), before);
    EXPECT_EQ(currentRecord(*o), first);
  }
  // Without this the test could pass while proving nothing: if the reader packed no values, the
  // comparisons above would never have met a packed one.
  EXPECT_GE(packed, 2u);
}

TEST(SceneText, ARectangleRecordHasItsKeysInTheirRuns) {
  auto rect = std::make_shared<Rect>();
  rect->rx = 14;
  rect->ry = 14;
  // The properties are set in another order than the record shows them. The writer goes by
  // sceneProperties, so qsFillColor comes first and qsKind last, whatever order they were set in.
  rect->props.set(SceneProp::qsKind, Json("rect"));
  rect->props.set(SceneProp::qsId, Json("abcdefgh"));
  rect->props.set(SceneProp::qsFillHatch, Json("none"));
  rect->props.set(SceneProp::qsFillColor, Json("none"));
  rect->originX = OriginX::Left;
  rect->originY = OriginY::Top;
  rect->left = 10;
  rect->top = 10;
  rect->width = 97;
  rect->height = 47;
  rect->fill = Paint::colour("transparent");
  rect->stroke = Paint::colour("#f0f0f4");
  rect->strokeWidth = 3;
  const std::vector<std::string> keys = keysOf(onlyRecord({rect}));
  // The lead keys rx and ry come first, then the four application properties, then the common keys
  // from `type` on. A rectangle has no trailing keys, so the list ends with skewY.
  const std::vector<std::string> expected = {
      "rx", "ry", "qsFillColor", "qsFillHatch", "qsId", "qsKind", "type", "version", "originX", "originY", "left",
      "top", "width", "height", "fill", "stroke", "strokeWidth", "strokeLineCap", "strokeDashOffset",
      "strokeLineJoin", "strokeUniform", "strokeMiterLimit", "scaleX", "scaleY", "angle", "flipX", "flipY",
      "opacity", "shadow", "visible", "backgroundColor", "fillRule", "paintFirst", "globalCompositeOperation",
      "skewX", "skewY"};
  EXPECT_EQ(keys, expected);
  const std::string text = elementRecordText(*rect);
  EXPECT_EQ(text.substr(0, 59), R"({"rx":14,"ry":14,"qsFillColor":"none","qsFillHatch":"none",)");
  // No dash pattern was set, and then the key is left out altogether, not written as null.
  EXPECT_EQ(text.find("strokeDashArray"), std::string::npos);
}

TEST(SceneText, PlacementAndPaintNumbersAreRoundedOthersAreNot) {
  const ReviveResult r = read(scene(
      R"({"type":"Path","left":12.34567,"top":0.00015,"scaleX":0.03125,"angle":-0.00004,"opacity":0.123456,)"
      R"("strokeDashOffset":0.123456,"path":[["M",0.123456789,0],["L",10.000001,5]]})"));
  ASSERT_TRUE(r.ok);
  const std::string text = elementRecordText(*r.objects[0]);
  // 0.00015 goes down to 0.0001 because the double nearest to it lies just below the half.
  // 0.03125, the scale checked next, is held exactly, so it is a true half and goes up to 0.0313.
  EXPECT_NE(text.find(R"("left":12.3457,"top":0.0001,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("scaleX":0.0313,)"), std::string::npos);
  // A small negative number rounds to a plain 0, with no minus sign left in the text.
  EXPECT_NE(text.find(R"("angle":0,)"), std::string::npos);
  EXPECT_NE(text.find(R"("opacity":0.1235,)"), std::string::npos);
  // The dash offset and the path's coordinates are not among the rounded numbers and keep all
  // their digits.
  EXPECT_NE(text.find(R"("strokeDashOffset":0.123456,)"), std::string::npos);
  EXPECT_NE(text.find(R"("path":[["M",0.123456789,0],["L",10.000001,5]])"), std::string::npos);
  // The width comes from the unrounded coordinates, 10.000001 - 0.123456789 = 9.876544211, and is
  // rounded only when written.
  EXPECT_NE(text.find(R"("width":9.8765,)"), std::string::npos);
}

TEST(SceneText, ALineRecordHoldsItsEndsRelativeToItsCentre) {
  auto line = std::make_shared<Line>();
  // The ends span 30 by 20 around (25, 10). Taken from that centre the first end is (10 - 25, 20 -
  // 10) = (-15, 10) and the second (15, -10), so the signs keep the line's direction, which width
  // and height alone would lose.
  line->setPoints({10, 20}, {40, 0});
  line->setCenterPoint({25, 10});
  const Json record = onlyRecord({line});
  EXPECT_EQ(record.find("width")->asNumber(), 30);
  EXPECT_EQ(record.find("height")->asNumber(), 20);
  EXPECT_EQ(record.find("x1")->asNumber(), -15);
  EXPECT_EQ(record.find("x2")->asNumber(), 15);
  EXPECT_EQ(record.find("y1")->asNumber(), 10);
  EXPECT_EQ(record.find("y2")->asNumber(), -10);
  const std::vector<std::string> keys = keysOf(record);
  EXPECT_EQ(std::vector<std::string>(keys.end() - 4, keys.end()), (std::vector<std::string>{"x1", "x2", "y1", "y2"}));
}

TEST(Reading, DefaultsOfEveryRecordType) {
  // The casts further down go by place in this list, so a record added here has to go at the end.
  // The two texts carry an empty `text` because a text record without one is not built but kept as
  // it was.
  const ReviveResult r = read(scene(
      R"({"type":"Rect"},{"type":"Ellipse","rx":5,"ry":3},{"type":"Circle","radius":4},{"type":"Triangle"},)"
      R"({"type":"Line","x1":0,"y1":0,"x2":6,"y2":8},{"type":"Polyline"},{"type":"Polygon"},{"type":"Path"},)"
      R"({"type":"IText","text":""},{"type":"Textbox","text":""},{"type":"Group"},{"type":"Image"})"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.objects.size(), 12u);
  for (const auto& o : r.objects) {
    EXPECT_EQ(o->originX, OriginX::Center);
    EXPECT_EQ(o->left, 0);
    EXPECT_EQ(o->scaleX, 1);
    EXPECT_EQ(o->opacity, 1);
    EXPECT_TRUE(o->visible);
    EXPECT_TRUE(o->selectable);
    EXPECT_TRUE(o->evented);
    EXPECT_TRUE(o->stroke.isNull());
    EXPECT_EQ(o->fill.text, "rgb(0,0,0)");
    EXPECT_FALSE(o->strokeDashArray.has_value());
  }
  EXPECT_EQ(r.objects[0]->strokeWidth, 1);
  EXPECT_EQ(r.objects[10]->strokeWidth, 0);  // Group
  EXPECT_EQ(r.objects[11]->strokeWidth, 0);  // Image
  // An ellipse without a size takes twice its radii, 2 x 5 by 2 x 3, and the circle after it 2 x 4
  // both ways.
  EXPECT_EQ(r.objects[1]->width, 10);        // from the radii
  EXPECT_EQ(r.objects[1]->height, 6);
  EXPECT_EQ(r.objects[2]->width, 8);
  EXPECT_EQ(r.objects[3]->width, 100);       // Triangle
  EXPECT_EQ(r.objects[3]->height, 100);
  EXPECT_EQ(r.objects[4]->width, 6);
  EXPECT_EQ(r.objects[4]->height, 8);
  const auto& text = static_cast<const Text&>(*r.objects[8]);
  EXPECT_EQ(text.fontSize, 40);
  EXPECT_EQ(text.fontFamily, "Times New Roman");
  EXPECT_EQ(text.lineHeight, 1.16);
  EXPECT_EQ(text.textDecorationThickness, 66.667);
  EXPECT_EQ(static_cast<const Textbox&>(*r.objects[9]).minWidth, 20);
  EXPECT_EQ(static_cast<const Group&>(*r.objects[10]).strategy, LayoutStrategy::FitContent);
  EXPECT_FALSE(static_cast<const Image&>(*r.objects[11]).src.has_value());
}

// The lower-case and older names are read as the same types, and plain Text becomes IText. Writing
// gives the one spelling of the record type, so a name is brought into line at the first save.
TEST(Reading, AcceptsTheOtherSpellingsOfTypeNames) {
  const ReviveResult r = read(scene(R"({"type":"rect"},{"type":"i-text","text":"a"},{"type":"Text","text":"b"},)"
                                    R"({"type":"textbox","text":"c"},{"type":"path"})"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.objects.size(), 5u);
  EXPECT_EQ(r.objects[1]->type(), ObjectType::IText);
  EXPECT_EQ(r.objects[2]->type(), ObjectType::IText);
  EXPECT_EQ(elementRecordText(*r.objects[0]).find(R"("type":"Rect")") != std::string::npos, true);
}

TEST(Reading, EllipseSizeFromItsOwnKeysWinsOverTheRadii) {
  // The radii alone would make it 10 by 6.
  const ReviveResult r = read(scene(R"({"type":"Ellipse","rx":5,"ry":3,"width":30,"height":20})"));
  EXPECT_EQ(r.objects[0]->width, 30);
  EXPECT_EQ(r.objects[0]->height, 20);
}

// A radius of 0 beside one that is not takes the other's value, whichever of the two it is.
TEST(Reading, ARectangleWithOneRadiusRoundsBothWays) {
  const ReviveResult r = read(scene(R"({"type":"Rect","rx":10,"ry":0},{"type":"Rect","rx":0,"ry":7})"));
  const auto& a = static_cast<const Rect&>(*r.objects[0]);
  const auto& b = static_cast<const Rect&>(*r.objects[1]);
  EXPECT_EQ(a.rx, 10);
  EXPECT_EQ(a.ry, 10);
  EXPECT_EQ(b.rx, 7);
  EXPECT_EQ(b.ry, 7);
}

TEST(Reading, ZeroAndNegativeScales) {
  // The scale is held as a positive number and the sign goes into the flip, turning over a flip
  // already stored: -0.5 with flipY true ends as 0.5 and not flipped. A scale of 0 becomes 0.0001
  // and flips nothing.
  const ReviveResult r = read(scene(R"({"type":"Rect","scaleX":-2,"scaleY":0},{"type":"Rect","scaleY":-0.5,"flipY":true})"));
  EXPECT_EQ(r.objects[0]->scaleX, 2);
  EXPECT_TRUE(r.objects[0]->flipX);
  EXPECT_EQ(r.objects[0]->scaleY, 0.0001);
  EXPECT_FALSE(r.objects[0]->flipY);
  EXPECT_EQ(r.objects[1]->scaleY, 0.5);
  EXPECT_FALSE(r.objects[1]->flipY);  // toggled back
}

TEST(Reading, StrokeWidthsBeyondWhatTheToolsMakeAreDrawnWithinRangeAndWrittenAsStored) {
  struct Case {
    const char* stored;
    double drawn;
  };
  // The drawn width is held between 0 and 10, while the text keeps the stored number. The stored
  // values are spelled the way the writer prints them (1e+308, not 1e308) so that they can be
  // looked for in its text as they stand.
  for (const Case& c : {Case{"1e+308", 10}, Case{"250", 10}, Case{"-5", 0}, Case{"10", 10}, Case{"0", 0}}) {
    const std::string record = std::string(R"({"type":"Rect","originX":"left","originY":"top","left":10,"top":20,)") +
                               R"("width":100,"height":50,"stroke":"#000000","strokeWidth":)" + c.stored + "}";
    const ReviveResult first = read(scene(record));
    ASSERT_TRUE(first.ok) << c.stored;
    const CanvasObject& o = *first.objects[0];
    EXPECT_EQ(o.strokeWidth, c.drawn) << c.stored;
    const Box box = o.boundingBox();
    // With its origin at the left the outer edge of the outline stays at 10, and the drawn stroke
    // adds half its width on each side: 100 + 10 for the two widths that are too large, 100 for
    // the negative one.
    EXPECT_EQ(box.left, 10) << c.stored;
    EXPECT_EQ(box.width, 100 + c.drawn) << c.stored;
    const std::string written = sceneText(first.objects);
    EXPECT_NE(written.find(std::string("\"strokeWidth\":") + c.stored + ","), std::string::npos) << written;
    EXPECT_EQ(sceneText(read(written).objects), written) << c.stored;
  }
}

TEST(Reading, AStrokeWidthChangedAfterReadingIsWrittenAsChanged) {
  const ReviveResult r = read(scene(R"({"type":"Rect","strokeWidth":1e308})"));
  // The number from the file is written back only while the width stands as it was read; once the
  // width is set, the new one counts.
  r.objects[0]->strokeWidth = 6;
  EXPECT_NE(elementRecordText(*r.objects[0]).find(R"("strokeWidth":6,)"), std::string::npos);
}

TEST(Reading, ScalesThatRoundToZeroWriteReadAndWriteTheSame) {
  // Written to 4 decimals, 0.00004 would be 0, and a stored 0 is read as 0.0001, so the second
  // writing would differ from the first. Holding the scale at 0.0001 or more from the first read
  // on avoids that.
  for (const char* scales : {R"("scaleX":0.00004,"scaleY":-0.00004)", R"("scaleX":0.00005,"scaleY":-0.00005)",
                             R"("scaleX":4e-300,"scaleY":-0.00001)"}) {
    const ReviveResult first = read(scene(std::string(R"({"type":"Rect","width":10,"height":10,)") + scales + "}"));
    ASSERT_TRUE(first.ok) << scales;
    const std::string written = sceneText(first.objects);
    const ReviveResult second = read(written);
    ASSERT_TRUE(second.ok) << scales;
    EXPECT_EQ(sceneText(second.objects), written) << scales;
    EXPECT_NE(written.find(R"("scaleX":0.0001,"scaleY":0.0001)"), std::string::npos) << written;
  }
}

TEST(Reading, PathSizeComesFromThePathBox) {
  // The stored 999s give way to the box of the commands, 20 by 7.5 from the origin, with its
  // middle at (10, 3.75).
  const ReviveResult r = read(scene(R"({"type":"Path","width":999,"height":999,"path":[["M",0,0],["Q",10,10,20,0]]})"));
  EXPECT_EQ(r.objects[0]->width, 20);
  EXPECT_EQ(r.objects[0]->height, 7.5);
  EXPECT_EQ(r.objects[0]->geometryCenter(), (Point{10, 3.75}));
}

TEST(Reading, PathTextIsTurnedIntoCommands) {
  // The relative moves are added up into absolute ones: 10,10 and then 20,0 leads to 30,10, and
  // 0,20 on to 30,30. The pairs that follow `m` without a letter of their own are lines.
  const ReviveResult r = read(scene(R"({"type":"Path","path":"m 10 10 20 0 0 20 z"})"));
  EXPECT_NE(elementRecordText(*r.objects[0]).find(R"("path":[["M",10,10],["L",30,10],["L",30,30],["Z"]])"),
            std::string::npos);
}

TEST(Reading, PathTextWithNumbersTooLargeForADoubleKeepsItsSizeThroughSaveAndReload) {
  // Of the four commands the two moves run beyond the range of a double and are left out. The size
  // 40 by 10 comes from the two lines that remain, which is all the reload sees, so both readings
  // measure the same.
  const ReviveResult first = read(scene(R"({"type":"Path","path":"M0 -1e999 m0 1e999 l0 0 L 40 10"})"));
  ASSERT_TRUE(first.ok);
  const std::string written = sceneText(first.objects);
  EXPECT_NE(written.find(R"("width":40,"height":10)"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("path":[["L",0,0],["L",40,10]])"), std::string::npos) << written;
  const ReviveResult second = read(written);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(sceneText(second.objects), written);
}

TEST(Reading, PathCommandsWithoutAllTheirNumbersAreLeftOut) {
  // Left out are a line with one number, one with a text for a number, a Q with none, an unknown
  // letter and an item that is no list. The path itself still reads, with the commands around them
  // in order.
  const ReviveResult r = read(scene(
      R"({"type":"Path","path":[["M",0,0],["L",5],["L",10,"x"],["C",1,2,3,4,5,6],["Q"],["W",1,2],7,["L",8,9]]})"));
  EXPECT_NE(elementRecordText(*r.objects[0]).find(R"("path":[["M",0,0],["C",1,2,3,4,5,6],["L",8,9]])"),
            std::string::npos);
  EXPECT_FALSE(r.problems.empty());
}

// A record of a type this version does not know (or of none, or no record
// at all) is kept as it was, at its place, at any depth; the rest reads.
TEST(Reading, RecordsOfUnknownTypesAreKeptAsTheyWereAtTheirPlace) {
  // The record has much that the writer would change if it took it apart: `type` first, a number
  // of 8 decimals, an unknown key and half of a surrogate pair. Finding it letter for letter in
  // the output shows that it is passed through.
  const std::string hexagon = R"({"type":"Hexagon","qsId":"hexAAAAA","sides":6,"left":1.23456789,"note":"é\ud800"})";
  const ReviveResult whole = read(scene(R"({"type":"Rect"},)" + hexagon + R"(,{"left":3},7)"));
  ASSERT_TRUE(whole.ok);
  ASSERT_EQ(whole.objects.size(), 4u);
  EXPECT_EQ(whole.objects[0]->type(), ObjectType::Rect);
  for (size_t i : {1u, 2u, 3u}) EXPECT_TRUE(isKeptRecord(*whole.objects[i])) << i;
  EXPECT_FALSE(whole.problems.empty());
  const std::string written = sceneText(whole.objects);
  EXPECT_NE(written.find("}," + hexagon + R"(,{"left":3},7])"), std::string::npos) << written;
  EXPECT_EQ(sceneText(read(written).objects), written);

  // Only the unknown member is kept as read; the group around it and the rectangle beside it are
  // built as usual.
  const ReviveResult inner = read(scene(R"({"type":"Rect","qsId":"a"},{"type":"Group","objects":[{"type":"Hexagon"},{"type":"Rect"}]},)"
                                        R"({"type":"Rect","qsId":"b"})"));
  ASSERT_TRUE(inner.ok);
  ASSERT_EQ(inner.objects.size(), 3u);
  EXPECT_EQ(inner.objects[0]->props.text(SceneProp::qsId), "a");
  ASSERT_EQ(inner.objects[1]->type(), ObjectType::Group);
  const auto& members = static_cast<const Group&>(*inner.objects[1]).objects();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_TRUE(isKeptRecord(*members[0]));
  EXPECT_EQ(members[1]->type(), ObjectType::Rect);
  EXPECT_NE(sceneText(inner.objects).find(R"("objects":[{"type":"Hexagon"},{"rx":0)"), std::string::npos);
  EXPECT_EQ(inner.objects[2]->props.text(SceneProp::qsId), "b");
  // The count goes into groups: the one kept record here is a member, not a top-level object.
  EXPECT_EQ(keptRecordCount(inner.objects), 1u);
}

TEST(Reading, GroupsWithAnUnknownStrategyAreKeptAsTheyWere) {
  // An unknown strategy sets the whole group aside, its members included, so the inner rectangle
  // is written back without any defaults. `clip-path` is known, but is read as fit-content and
  // written so from then on.
  const char* grid = R"({"type":"Group","layoutManager":{"type":"layoutManager","strategy":"grid"},"objects":[{"type":"Rect"}]})";
  const ReviveResult r = read(scene(
      std::string(grid) + "," +
      R"({"type":"Group","layoutManager":{"type":"layoutManager","strategy":"clip-path"}},)"
      R"({"type":"Group","layoutManager":{"type":"layoutManager","strategy":"fixed"}})"));
  ASSERT_EQ(r.objects.size(), 3u);
  EXPECT_TRUE(isKeptRecord(*r.objects[0]));
  EXPECT_EQ(elementRecordText(*r.objects[0]), grid);
  EXPECT_EQ(static_cast<const Group&>(*r.objects[1]).strategy, LayoutStrategy::FitContent);
  EXPECT_EQ(static_cast<const Group&>(*r.objects[2]).strategy, LayoutStrategy::Fixed);
  EXPECT_NE(elementRecordText(*r.objects[1]).find(R"("strategy":"fit-content")"), std::string::npos);
}

TEST(Reading, SceneShapes) {
  const ReviveResult empty = read(R"({"version":"7.4.0"})");
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.objects.empty());
  // A scene that is no object (a text, a number, a list, null) or whose
  // elements are no list is refused whole, with a reason.
  for (const char* bad : {R"({"objects":{}})", R"({"objects":"x"})", R"({"objects":5})", R"({"objects":null})", R"([1,2])", R"([])", R"("garbage")", "5", "null",
                          "true", R"({"objects":[)", ""}) {
    const ReviveResult r = read(bad);
    EXPECT_FALSE(r.ok) << bad;
    EXPECT_FALSE(r.error.empty()) << bad;
  }
  // A list item that is no record is kept as it was.
  const ReviveResult list = read(R"({"objects":[1]})");
  ASSERT_TRUE(list.ok);
  EXPECT_EQ(sceneText(list.objects), R"({"version":"7.4.0","objects":[1],"background":"transparent"})");
}

// The last brace closes the whole scene, so a text cut anywhere before it cannot parse. The first
// cut leaves an empty text; steps of 7 keep the number of readings down.
TEST(Reading, TruncatedTextNeverReadsAndNeverCrashes) {
  const std::string text = fixture("every_record_type.json");
  for (size_t cut = 0; cut < text.size(); cut += 7) {
    const ReviveResult r = read(std::string_view(text).substr(0, cut));
    EXPECT_FALSE(r.ok) << cut;
  }
}

// Every common key given a value of the wrong JSON type: the record still
// reads with the key's default and the problem is told.
TEST(Reading, WrongTypesForEveryKeyFallBackToTheDefaults) {
  const char* keys[] = {"originX", "originY", "left", "top", "width", "height", "fill", "stroke", "strokeWidth",
                        "strokeDashArray", "strokeLineCap", "strokeDashOffset", "strokeLineJoin", "strokeUniform",
                        "strokeMiterLimit", "scaleX", "scaleY", "angle", "flipX", "flipY", "opacity", "visible",
                        "backgroundColor", "fillRule", "paintFirst", "globalCompositeOperation", "skewX", "skewY",
                        "rx", "ry", "radius", "points", "path", "fontSize", "text", "styles", "objects",
                        "layoutManager", "src", "cropX"};
  // Not every value is wrong for every key: 17 suits `left` and true suits `flipX`. The loop
  // therefore asks only what must hold for all 1400 records: the scene reads, and what is written
  // from it reads and writes the same.
  const char* wrongValues[] = {R"("12")", R"({"a":1})", "[1,2]", "true", "17"};
  const char* types[] = {"Rect", "Circle", "Polygon", "Path", "IText", "Group", "Image"};
  for (const char* type : types) {
    for (const char* key : keys) {
      for (const char* value : wrongValues) {
        // An IText without a text would be kept as it was and its other keys never looked at, so
        // it gets one unless `text` is the key being tried.
        const std::string record = std::string(R"({"type":")") + type + R"(",")" + key + "\":" + value +
                                   (std::string(type) == "IText" && std::string(key) != "text" ? R"(,"text":"t")" : "") + "}";
        const ReviveResult r = read(scene(record));
        ASSERT_TRUE(r.ok) << record;
        for (const auto& o : r.objects) {
          const std::string again = sceneText({o});
          const ReviveResult back = read(again);
          ASSERT_TRUE(back.ok) << again;
          ASSERT_EQ(back.objects.size(), 1u) << again;
          EXPECT_EQ(sceneText(back.objects), again) << record;
        }
      }
    }
  }
  const ReviveResult r = read(scene(R"({"type":"Rect","left":"12","scaleX":[2],"fill":7,"originX":"middle"})"));
  ASSERT_EQ(r.objects.size(), 1u);
  EXPECT_EQ(r.objects[0]->left, 0);
  EXPECT_EQ(r.objects[0]->scaleX, 1);
  // A fill of the wrong type leaves no fill, unlike a missing one, which gives black.
  EXPECT_TRUE(r.objects[0]->fill.isNull());
  EXPECT_EQ(r.objects[0]->originX, OriginX::Center);
  EXPECT_EQ(r.problems.size(), 4u);
  // A text without its text is no text: it is kept as it was.
  const ReviveResult noText = read(scene(R"({"type":"IText","text":5})"));
  ASSERT_EQ(noText.objects.size(), 1u);
  EXPECT_TRUE(isKeptRecord(*noText.objects[0]));
  EXPECT_EQ(elementRecordText(*noText.objects[0]), R"({"type":"IText","text":5})");
}

TEST(Reading, DeeplyNestedGroupsStayWithinBoundedStack) {
  // Puts one rectangle inside `depth` groups, each the only member of the one around it.
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"type":"Group","objects":[)";
    s += R"({"type":"Rect"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return scene(s);
  };
  // Ten thousand levels are refused with a clear reason.
  const ReviveResult deep = read(nested(10000));
  EXPECT_FALSE(deep.ok);
  EXPECT_NE(deep.error.find("nested too deeply"), std::string::npos);
  // Within the JSON limit but beyond the group limit: the groups below the
  // limit fail and are left out of their parents.
  const ReviveResult tooDeep = read(nested(kMaxGroupDepth + 5));
  ASSERT_TRUE(tooDeep.ok) << tooDeep.error;
  ASSERT_EQ(tooDeep.objects.size(), 1u);
  int depth = 0;
  // Goes from the outermost group inwards by first members and counts the groups. It stops at a
  // group without members, which is what the deepest one allowed becomes when the group inside it
  // is refused.
  for (const CanvasObject* o = tooDeep.objects[0].get(); o && o->type() == ObjectType::Group; ++depth) {
    const auto& members = static_cast<const Group*>(o)->objects();
    o = members.empty() ? nullptr : members[0].get();
  }
  EXPECT_EQ(depth, kMaxGroupDepth);
  const ReviveResult fine = read(nested(100));
  ASSERT_TRUE(fine.ok);
  ASSERT_EQ(fine.objects.size(), 1u);
  EXPECT_EQ(read(sceneText(fine.objects)).objects.size(), 1u);
}

TEST(Reading, HugeNumbersAndLongStrings) {
  const std::string big(10 * 1024 * 1024, 'q');
  // 1e400 is beyond the range of a double. -1e308 is within it, but scaling it by 10000 to round
  // to 4 decimals would overflow, so such a number has to come through rounding unchanged.
  const ReviveResult r = read(scene(std::string(R"({"type":"Rect","left":1e400,"top":-1e308,"width":1.7976931348623157e308,)") +
                                    R"("qsFrameName":")" + big + R"("})"));
  ASSERT_EQ(r.objects.size(), 1u);
  EXPECT_EQ(r.objects[0]->left, 0);  // not finite: the default stands
  EXPECT_EQ(r.objects[0]->top, -1e308);
  EXPECT_EQ(r.objects[0]->props.text(SceneProp::qsFrameName).size(), big.size());
  const std::string text = sceneText(r.objects);
  EXPECT_NE(text.find(R"("top":-1e+308,)"), std::string::npos);
  EXPECT_EQ(sceneText(read(text).objects), text);
}

TEST(Reading, KeysOfNoFormatAreHeldButNeverWritten) {
  // The first key looks like an application property but is none, so it goes with `legacy` among
  // the inert keys, in the order read.
  const ReviveResult r = read(scene(R"({"type":"Rect","qsCalloutOwner":"x","legacy":{"a":[1]},"left":5})"));
  ASSERT_EQ(r.objects.size(), 1u);
  const auto& inert = r.objects[0]->inertKeys;
  ASSERT_EQ(inert.size(), 2u);
  EXPECT_EQ(inert[0].first, "qsCalloutOwner");
  EXPECT_EQ(inert[1].first, "legacy");
  const std::string text = elementRecordText(*r.objects[0]);
  EXPECT_EQ(text.find("legacy"), std::string::npos);
  EXPECT_EQ(text.find("qsCalloutOwner"), std::string::npos);
  // They never reach the live state either.
  EXPECT_EQ(r.objects[0]->left, 5);
}

TEST(Reading, ApplicationPropertiesComeBackAsWritten) {
  const ReviveResult r =
      read(scene(R"({"qsOrigin":{"type":"rect","w":120,"h":80,"r":14},"qsPoly":[1,{"a":null}],"type":"Rect"})"));
  // qsPoly comes before qsOrigin although it was read after it, as the writer's order counts.
  // Inside a value nothing is touched: the null stays, and the nested type "rect" is neither
  // respelled nor taken for the record's own.
  const std::string text = elementRecordText(*r.objects[0]);
  EXPECT_EQ(text.substr(0, 88), R"({"rx":0,"ry":0,"qsPoly":[1,{"a":null}],"qsOrigin":{"type":"rect","w":120,"h":80,"r":14},)");
}

TEST(Reading, PicturesThatCannotBeDecodedAreKeptAsTheyWereInOrder) {
  const std::string bad = R"({"type":"Image","src":"data:image/png;base64,bm90IGEgcGljdHVyZQ==","width":40})";
  const std::string badMember = R"({"type":"Image","src":"data:image/gif;base64,AAAA"})";
  const ReviveResult r = read(scene(std::string(R"({"type":"Rect","qsId":"a"},)") + bad + "," +
                                    R"({"type":"Image","qsId":"b","src":")" + kPng + R"("},)" +
                                    R"({"type":"Group","qsId":"c","objects":[)" + badMember + R"(,{"type":"Rect"}]},)" +
                                    R"({"type":"Rect","qsId":"d"})"));
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.objects.size(), 5u);
  EXPECT_EQ(r.objects[0]->props.text(SceneProp::qsId), "a");
  EXPECT_TRUE(isKeptRecord(*r.objects[1]));
  EXPECT_EQ(elementRecordText(*r.objects[1]), bad);
  EXPECT_EQ(r.objects[2]->props.text(SceneProp::qsId), "b");
  EXPECT_EQ(r.objects[3]->props.text(SceneProp::qsId), "c");
  const auto& members = static_cast<const Group&>(*r.objects[3]).objects();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_TRUE(isKeptRecord(*members[0]));
  // The kept record takes the picture's place as a full member, so it has to point back to the
  // group as any other member does.
  EXPECT_EQ(members[0]->group(), r.objects[3].get());
  EXPECT_NE(elementRecordText(*r.objects[3]).find(R"("objects":[)" + badMember + ","), std::string::npos);
  EXPECT_EQ(r.objects[4]->props.text(SceneProp::qsId), "d");
  EXPECT_TRUE(static_cast<const Image&>(*r.objects[2]).picture);
  // One picture at the top level and one inside the group.
  EXPECT_EQ(keptRecordCount(r.objects), 2u);
}

TEST(Reading, OnlyPictureDataIsEverDecoded) {
  TestPlatform platform;
  const ReviveResult r = read(
      scene(R"({"type":"Image","src":"https://example.com/tracker.png"},)"
            R"({"type":"Image","src":"file:///etc/passwd"},)"
            R"({"type":"Image","src":"data:text/html;base64,PHNjcmlwdD4="},)"
            R"({"type":"Rect","fill":{"type":"pattern","source":"http://example.com/tile.png","repeat":"repeat"}},)"
            R"({"type":"Image","src":"DATA:IMAGE/SVG+XML;base64,PHN2Zz48L3N2Zz4="})"),
      platform);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.objects.size(), 5u);
  // Of the five sources only the data address of an image type reaches the platform: web and file
  // addresses and data of another type are never passed on. Its capital letters show that the
  // comparison does not heed case.
  ASSERT_EQ(platform.decodedUrls.size(), 1u);
  EXPECT_EQ(platform.decodedUrls[0].substr(0, 18), "DATA:IMAGE/SVG+XML");
  // Other addresses show nothing but stay in the record.
  EXPECT_FALSE(static_cast<const Image&>(*r.objects[0]).picture);
  EXPECT_NE(elementRecordText(*r.objects[0]).find(R"("src":"https://example.com/tracker.png")"), std::string::npos);
  // A pattern whose tile is not picture data leaves the object without a fill, while the object
  // itself is built.
  EXPECT_TRUE(r.objects[3]->fill.isNull());
}

TEST(Reading, WaitsForEveryDecodeBeforeItCompletes) {
  TestPlatform platform;
  // The platform now holds its answers back until flushPictures, so `done` runs after
  // reviveSceneText has returned. That is why the flag and the result belong to the test and the
  // read helper is not used.
  platform.deferDecoding = true;
  bool done = false;
  ReviveResult result;
  reviveSceneText(scene(std::string(R"({"type":"Image","src":")") + kPng + R"("},{"type":"Rect","fill":{"type":"pattern","source":")" +
                        kPng + R"("}},{"type":"Rect","fill":{"type":"pattern","source":"data:image/png;base64,AAAA"}})"),
                  &platform, [&](ReviveResult r) {
                    result = std::move(r);
                    done = true;
                  });
  EXPECT_FALSE(done);
  // One picture and two tiles were waiting. The tile that fails counts as an answer too; otherwise
  // the result would never come.
  EXPECT_EQ(platform.flushPictures(), 3u);
  ASSERT_TRUE(done);
  ASSERT_EQ(result.objects.size(), 3u);
  EXPECT_EQ(result.objects[1]->fill.kind, Paint::Kind::Pattern);
  EXPECT_TRUE(result.objects[1]->fill.paints());
  EXPECT_TRUE(result.objects[2]->fill.isNull());  // a tile that is no picture leaves no fill
  // Releasing the objects releases their pictures.
  result.objects.clear();
  // The picture and the good tile are released, one each although both came from the same data;
  // the failed tile had nothing to release.
  EXPECT_EQ(platform.released.size(), 2u);
}

TEST(Reading, TextStyleRunsAreMergedAndLineMapsAreTurnedIntoRuns) {
  const ReviveResult r = read(scene(
      R"({"type":"IText","text":"ab\ncd","styles":[{"start":0,"end":1,"style":{"fontSize":20}},)"
      R"({"start":1,"end":2,"style":{"fontSize":20,"extra":1}},{"start":3,"end":9,"style":{"deltaY":2}}]},)"
      R"({"type":"IText","text":"ab\ncd","styles":{"1":{"0":{"deltaY":1},"1":{"deltaY":1}},"0":{"5":{"deltaY":3}}}})"));
  ASSERT_EQ(r.objects.size(), 2u);
  const std::string a = elementRecordText(*r.objects[0]);
  EXPECT_NE(a.find(R"("styles":[{"start":0,"end":2,"style":{"fontSize":20}},{"start":3,"end":4,"style":{"deltaY":2}}])"),
            std::string::npos)
      << a;
  const std::string b = elementRecordText(*r.objects[1]);
  EXPECT_NE(b.find(R"("styles":[{"start":2,"end":4,"style":{"deltaY":1}}])"), std::string::npos) << b;
}

TEST(Reading, TextsAreMeasuredWithThePlatformsMetrics) {
  TestPlatform platform;
  const ReviveResult r = read(scene(R"({"type":"IText","text":"abcd\nab","fontSize":20,"width":1,"height":1},)"
                                    R"({"type":"Textbox","text":"aa bb cc","fontSize":10,"width":12},)"
                                    R"({"type":"Textbox","text":"aaaaaa bb cc","fontSize":10,"width":12})"),
                              platform);
  ASSERT_EQ(r.objects.size(), 3u);
  EXPECT_EQ(r.objects[0]->width, 40);  // 4 graphemes x 0.5 x 20
  // The line height of 1.16 applies to each line but the last, and the stored size of 1 by 1 is
  // not used.
  EXPECT_DOUBLE_EQ(r.objects[0]->height, 1.13 * 20 * 1.16 + 1.13 * 20);
  // At 5 a grapheme each word is 10 wide and two with their space are 25, so in a box of 12 each
  // word gets its own line.
  EXPECT_EQ(r.objects[1]->width, 12);  // keeps its width
  EXPECT_EQ(static_cast<const Text&>(*r.objects[1]).lines().size(), 3u);
  // Six graphemes make 30. At that width "bb cc", 25 wide, fits on one line, where the stored
  // width of 12 would have split it.
  EXPECT_EQ(r.objects[2]->width, 30);  // one word is wider than the box
  // ... and the lines are broken at the wider box.
  EXPECT_EQ(static_cast<const Text&>(*r.objects[2]).lines().size(), 2u);
}

TEST(Reading, ATextIsSplitAndMeasuredInOneCallEachAndMeasuresAreKept) {
  TestPlatform platform;
  // Line breaks of both kinds, a carriage return alone and a combining mark.
  const ReviveResult first = read(scene(R"({"type":"IText","text":"ab\r\ncd\re\u0301\n\nf","fontSize":20})"), platform);
  ASSERT_EQ(first.objects.size(), 1u);
  const auto& text = static_cast<const Text&>(*first.objects[0]);
  // A carriage return alone breaks no line: it is a grapheme of the second line, which so has c,
  // d, the return and the accented e, 4 x 10 = 40. Without the line breaks that makes 7 graphemes
  // in all, the accented e at place 5.
  ASSERT_EQ(text.lines().size(), 4u);
  const double widths[] = {20, 40, 0, 10};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(text.lines()[i].width, widths[i]) << i;
  EXPECT_EQ(text.width, 40);
  EXPECT_EQ(text.graphemeCount(), 7u);
  EXPECT_EQ(text.glyphText(text.glyphs()[5]), "e\u0301");
  EXPECT_EQ(platform.graphemeLengthCalls, 1);
  EXPECT_EQ(platform.measureCalls, 1);
  // A long text of the graphemes measured already asks for no measure.
  std::string longText;
  for (int i = 0; i < 20000; ++i) longText += "abcdf\\n";
  const ReviveResult second = read(scene(R"({"type":"Textbox","fontSize":20,"width":30,"text":")" + longText + R"("})"), platform);
  ASSERT_EQ(second.objects.size(), 1u);
  // The new text is split in one call, but at the same font and size its letters were measured
  // with the first text, so no measure is asked for however long it is.
  EXPECT_EQ(platform.graphemeLengthCalls, 2);
  EXPECT_EQ(platform.measureCalls, 1);
  EXPECT_EQ(static_cast<const Text&>(*second.objects[0]).graphemeCount(), 100000u);
  // Another font measures again, once.
  read(scene(R"({"type":"IText","text":"abc","fontSize":30})"), platform);
  EXPECT_EQ(platform.measureCalls, 2);
}

// A text box breaks its lines at the width it is written with: the width of
// 4 decimals it grows to, or the stored width as it is rounded. So the lines
// read back are the lines that were written.
TEST(Reading, TextBoxesWriteReadAndWriteTheSameWhateverTheirWidths) {
  TestPlatform platform;
  int cases = 0;
  // Several widths change when rounded, such as 99.99996 to 100. A box broken at the unrounded
  // width could then break differently after a reload, and its height and text would no longer
  // match.
  for (const char* size : {"10.1", "13.37", "20.2", "7.77", "0.3"}) {
    for (const char* width : {"1", "30.00004", "12.345678", "99.99996", "141.44999"}) {
      for (const char* words : {"aaaaaaa bb ccccc", "aaaa bbb cc d ee f", "x y z xyzzy xyz xy"}) {
        const std::string record = std::string(R"({"type":"Textbox","fontSize":)") + size + R"(,"width":)" + width +
                                   R"(,"text":")" + words + R"("})";
        const ReviveResult first = read(scene(record), platform);
        ASSERT_EQ(first.objects.size(), 1u) << record;
        const std::string written = sceneText(first.objects);
        EXPECT_EQ(sceneText(read(written, platform).objects), written) << record;
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 75);
  // A box grown to a widest word whose width has no 4-decimal form, and a
  // second line that just fits it, summed in another order.
  for (int k = 1; k < 77; ++k) {
    // The second line has k + 1 + (76 - k) = 77 graphemes, as many as the long word, so its width
    // is the same but for the rounding error of its own sum. A box width that fell a hair short of
    // it would break that line.
    const std::string words = std::string(77, 'a') + " " + std::string(static_cast<size_t>(k), 'c') + " " +
                              std::string(static_cast<size_t>(76 - k), 'd');
    const std::string record = R"({"type":"Textbox","fontSize":49.6,"width":1,"text":")" + words + R"("})";
    const std::string written = sceneText(read(scene(record), platform).objects);
    EXPECT_EQ(sceneText(read(written, platform).objects), written) << k;
  }
}

TEST(Reading, StyleRunsThatOverlapGiveEachGraphemeTheLastRunThatCoversIt) {
  TestPlatform platform;
  const ReviveResult r = read(
      scene(R"({"type":"IText","text":"abcdefgh","fontSize":10,"styles":[)"
            R"({"start":0,"end":8,"style":{"fontSize":20}},{"start":2,"end":6,"style":{"fontSize":30}},)"
            R"({"start":3,"end":4,"style":{"fontSize":20}},{"start":7,"end":100,"style":{"fontSize":40}}]})"),
      platform);
  ASSERT_EQ(r.objects.size(), 1u);
  // 0.5 x (20 + 20 + 30 + 20 + 30 + 30 + 20 + 40)
  EXPECT_EQ(r.objects[0]->width, 105);
  // The runs are written without overlap: the widest one falls into three pieces where others lie
  // over it, and the one up to 100 ends at 8, the length of the text.
  EXPECT_NE(elementRecordText(*r.objects[0]).find(
                R"("styles":[{"start":0,"end":2,"style":{"fontSize":20}},{"start":2,"end":3,"style":{"fontSize":30}},)"
                R"({"start":3,"end":4,"style":{"fontSize":20}},{"start":4,"end":6,"style":{"fontSize":30}},)"
                R"({"start":6,"end":7,"style":{"fontSize":20}},{"start":7,"end":8,"style":{"fontSize":40}}])"),
            std::string::npos)
      << elementRecordText(*r.objects[0]);
}

TEST(Placement, TheOutlineCornerRecordSitsOnThePressPoint) {
  const ReviveResult r = read(scene(R"({"type":"Rect","left":10,"top":10,"originX":"left","originY":"top",)"
                                    R"("width":100,"height":50,"strokeWidth":3})"));
  // The origin is the outer corner of the outline, so the size that counts is 103 by 53 with the
  // stroke, and the centre lies at 10 + 51.5 and 10 + 26.5.
  EXPECT_EQ(r.objects[0]->centerPoint(), (Point{61.5, 36.5}));
  const Box box = r.objects[0]->boundingBox();
  EXPECT_EQ(box, (Box{10, 10, 103, 53}));
}

}  // namespace
}  // namespace qs
