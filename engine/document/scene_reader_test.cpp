/*
 * Checks that text fed in parts reads exactly as the same text read at once. `wholeRead` gives the
 * expected outcome, `readInParts` feeds a SceneReader, and both reduce to a Read that is compared
 * field by field, error text included. The inputs are hand-picked cases, then a fixture cut short
 * or damaged at many places. The last tests bound the text held and compare two engine loads.
 */
#include "document/scene_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/drawing_engine.h"
#include "common/test_helpers.h"
#include "core/test_engine.h"
#include "document/element_sets.h"
#include "platform/test_platform.h"

namespace qs {
namespace {

using testing_support::fixture;

// Elements are compared by their written form, so two separately made sets are equal when they
// would be saved alike.
struct Read {
  bool ok = false;
  std::string error;
  std::string text;  // the elements read, written again
  std::vector<std::string> problems;
  friend bool operator==(const Read&, const Read&) = default;
};

Read readOf(ReviveResult r) {
  return {r.ok, r.error, r.ok ? sceneText(r.objects) : std::string(), r.problems};
}

// The whole text read at once, then its records revived: what a load did
// before the text could come in parts.
Read wholeRead(std::string_view text, TestPlatform& platform) {
  JsonParseResult parsed = parseJson(text);
  Read r;
  if (!parsed.ok) {
    // The message is spelt out here, not taken from the reader, so a change of wording on one side
    // alone shows up as a failure.
    r.error = "The drawing is not valid JSON (" + parsed.error.message + " at byte " + std::to_string(parsed.error.offset) + ").";
    return r;
  }
  if (!parsed.value.isObject()) {
    r.error = "The drawing is not a JSON object.";
    return r;
  }
  dedupeRecordsById(parsed.value);
  Json* objects = parsed.value.find("objects");
  // A drawing without the key is a good, empty drawing, not an error.
  if (!objects) {
    r.ok = true;
    r.text = sceneText({});
    return r;
  }
  if (!objects->isArray()) {
    r.error = "The objects of the drawing are not a list.";
    return r;
  }
  // The callback writes to a local, so it has to run before this call returns.
  reviveRecords(std::move(*objects), &platform, [&](ReviveResult result) { r = readOf(std::move(result)); });
  return r;
}

// `partBytes` must not be zero, or the loop would never advance. An empty text feeds nothing and
// goes straight to `finish`.
Read readInParts(std::string_view text, size_t partBytes, TestPlatform& platform) {
  SceneReader reader(&platform);
  for (size_t at = 0; at < text.size(); at += partBytes) reader.feed(text.substr(at, partBytes));
  Read r;
  bool called = false;
  reader.finish([&](ReviveResult result) {
    r = readOf(std::move(result));
    called = true;
  });
  // Without this check a callback that never came would leave an empty Read, which says little
  // about the cause.
  EXPECT_TRUE(called);
  return r;
}

void expectSameRead(const std::string& text) {
  TestPlatform platform;
  const Read whole = wholeRead(text, platform);
  // Parts of one byte put a cut at every place, inside escapes and the byte order mark too. The
  // last size gives a single part, and the added one keeps it above zero for an empty text.
  for (size_t part : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{1000}, text.size() + 1}) {
    EXPECT_EQ(readInParts(text, part, platform), whole) << "in parts of " << part << ": " << text.substr(0, 200);
  }
}

const std::string kRect = R"({"type":"Rect","qsId":"rectAAAA","left":1,"top":2,"width":30,"height":20,"fill":"red"})";

TEST(SceneReader, ReadsAsTheWholeTextDoesInPartsOfAnySize) {
  // Broken inputs matter as much as good ones here, since message and byte offset must agree too.
  // The 1001 and 997 nested arrays lie 1003 and 999 containers deep once the drawing and its list
  // are counted, though the reader parses the item on its own.
  const std::vector<std::string> cases = {
      fixture("every_record_type.json"),
      "\xEF\xBB\xBF" + fixture("every_record_type.json"),
      R"({"version":"7.4.0","objects":[]})",
      R"({})",
      R"(  {"background":"x"}  )",
      R"({"objects":[)" + kRect + "]}",
      // A key written with an escape is the same key.
      R"({"obj\u0065cts":[)" + kRect + "]}",
      // A repeated key takes the last value.
      R"({"objects":[)" + kRect + R"(],"objects":[]})",
      R"({"objects":{},"objects":[)" + kRect + "]}",
      R"({"objects":[)" + kRect + R"(],"objects":{}})",
      // The last record of an id stays; an unknown type is kept as it was.
      R"({"objects":[{"type":"Nope","qsId":"same"},)" + kRect + R"(,{"type":"Rect","qsId":"same","left":5}]})",
      R"({"objects":[{"type":"Rect","qsId":"same","left":5},{"type":"Nope","qsId":"same"}]})",
      // Brackets and quotes inside texts.
      R"({"objects":[{"type":"IText","qsId":"t","text":"a]}\"[{\\","fontSize":20}]})",
      // Values that are no records.
      R"({"objects":[1,"two",null,[3],{"type":7}]})",
      // Not valid, or not a drawing.
      "", "   ", "[]", "1", "\"x\"", "nul", "{", "{ ", R"({"objects")", R"({"objects":)", R"({"objects":[)", R"({"objects":[1)",
      R"({"objects":[1,)", R"({"objects":[1,])", R"({"objects":[{]})", R"({"objects":[{"a":1]}]})", R"({"objects":[tru]})",
      R"({"objects":[nullx]})", R"({"objects":[-]})", R"({"objects":[1.5.3]})", R"({"objects":["\x"]})",
      "{\"objects\":[\"a\nb\"]}", R"({"objects":["abc)", R"({"a" 1})", R"({"a":1 "b":2})", R"({"a":1,})", R"({1:2})",
      R"({"objects":[]}x)", R"({"objects":[]} {})", R"({"objects":{}})", R"({"objects":"list"})", R"({"a":tru})",
      R"({"objects":[)" + kRect + "}", R"({"objects":[)" + kRect + "]",
      R"({"objects":[)" + std::string(1001, '[') + std::string(1001, ']') + "]}",
      R"({"objects":[)" + std::string(997, '[') + std::string(997, ']') + "]}",
  };
  for (const std::string& text : cases) expectSameRead(text);
}

TEST(SceneReader, ReadsAsTheWholeTextDoesWhereverTheTextIsCutOrBroken) {
  const std::string text = fixture("every_record_type.json");
  TestPlatform platform;
  // The first cut is at 0, the empty text; later ones fall inside keys, strings, numbers and
  // between tokens as the step of 37 happens to land.
  for (size_t cut = 0; cut < text.size(); cut += 37) {
    const std::string head = text.substr(0, cut);
    EXPECT_EQ(readInParts(head, 11, platform), wholeRead(head, platform)) << "cut at " << cut;
  }
  const std::string breakers = "{}[]\",:\\ 0-n";
  for (size_t at = 0; at < text.size(); at += 53) {
    std::string broken = text;
    // There are twelve breakers and a step of 53 moves the index on by 5, so all twelve take
    // turns: `{` at 0, the comma at 53, `-` at 106. Where the character was already the same, the
    // text is simply unbroken.
    broken[at] = breakers[at % breakers.size()];
    EXPECT_EQ(readInParts(broken, 13, platform), wholeRead(broken, platform)) << "broken at " << at;
  }
}

TEST(SceneReader, HoldsNoMoreTextThanAPartAndTheRecordItEndsIn) {
  std::string text = R"({"version":"7.4.0","objects":[)";
  // The records come to about 2.6 million bytes, roughly ten times the quarter megabyte at which
  // read text is dropped, so dropping happens many times.
  for (int i = 0; i < 30000; ++i) text += (i ? "," : "") + kRect;
  text += R"(],"background":"transparent"})";
  TestPlatform platform;
  SceneReader reader(&platform);
  size_t most = 0;
  constexpr size_t kPart = 4096;
  for (size_t at = 0; at < text.size(); at += kPart) {
    reader.feed(std::string_view(text).substr(at, kPart));
    // Measured after `feed` returns, when what is left is text read but not dropped yet and the
    // start of an unfinished record.
    most = std::max(most, reader.heldBytes());
  }
  // Text read is let go in steps of a quarter megabyte.
  EXPECT_LT(most, (size_t{1} << 18) + kPart + kRect.size());
  // Guards the bound above from passing merely because the text was short.
  EXPECT_GT(text.size(), 3 * most);
  size_t read = 0;
  reader.finish([&](ReviveResult r) { read = r.objects.size(); });
  EXPECT_EQ(read, 1u);  // one id
}

TEST(SceneReader, AnEngineLoadOfPartsIsTheLoadOfTheWholeText) {
  const std::string text = fixture("every_record_type.json");
  testing_support::EngineFixture whole;
  // Success is an empty string, so this start value tells a callback that never ran from a load
  // that worked.
  std::string error = "not run";
  whole.engine->loadSceneJSON(text, [&](const std::string& e) { error = e; });
  ASSERT_EQ(error, "");
  testing_support::EngineFixture parts;
  parts.engine->beginSceneInput();
  for (size_t at = 0; at < text.size(); at += 100) parts.engine->feedSceneInput(std::string_view(text).substr(at, 100));
  error = "not run";
  parts.engine->loadSceneInput([&](const std::string& e) { error = e; });
  ASSERT_EQ(error, "");
  EXPECT_EQ(parts.engine->serialize(), whole.engine->serialize());
  EXPECT_EQ(parts.engine->count(), whole.engine->count());
  // A broken text fails the load and leaves the scene.
  parts.engine->feedSceneInput(R"({"objects":[{"type":"Rect"},])");
  parts.engine->loadSceneInput([&](const std::string& e) { error = e; });
  // The list opens at byte 11, the record fills 12 to 26 and the comma is at 27. The `]` at 28
  // stands where a value must start.
  EXPECT_EQ(error, "The drawing is not valid JSON (unexpected character at byte 28).");
  EXPECT_EQ(parts.engine->serialize(), whole.engine->serialize());
}

}  // namespace
}  // namespace qs
