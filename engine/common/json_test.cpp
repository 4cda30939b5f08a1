/*
 * Checks the JSON reader and writer, mostly by comparing text: a literal goes through parseJson
 * and comes back through toJsonText, or a raw string goes straight to appendJsonString. Text that
 * should read enters through one shared helper, while text that should fail calls parseJson itself
 * and looks at the error. The last test leaves JSON and checks string lengths counted in UTF-16
 * units.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <string>

namespace qs {
namespace {

// A failed read is recorded with its message and text but doesn't stop the test, so the caller
// goes on with whatever r.value then holds.
Json parsed(std::string_view text) {
  JsonParseResult r = parseJson(text);
  EXPECT_TRUE(r.ok) << r.error.message << " in " << text;
  return r.value;
}

TEST(JsonWriter, EscapesStringsAsJavaScriptDoes) {
  struct Case {
    std::string raw;
    const char* written;
  };
  // Raw strings with control bytes may need an explicit length: built from a plain literal,
  // "nul\0" would end at the zero byte, while length 4 keeps n, u, l and the zero.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"quote \" and \\ backslash", R"("quote \" and \\ backslash")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {std::string("nul\0", 4), R"("nul\u0000")"},
      {"\x7f", "\"\x7f\""},                               // DEL stays raw
      {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},               // U+2028 stays raw
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},       // emoji stays raw
      {"\xED\xA0\x80", R"("\ud800")"},                    // lone high surrogate
      {"\xED\xB0\x80x", R"("\udc00x")"},                  // lone low surrogate
      {"\xED\xA0\xBD\xED\xB8\x80", "\"\xF0\x9F\x98\x80\""},  // a pair held apart is one character
      {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},     // not UTF-8: replaced
      {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    std::string out;
    appendJsonString(out, c.raw);
    EXPECT_EQ(out, c.written) << c.written;
  }
}

TEST(JsonReader, KeepsLoneSurrogatesThroughAReadAndAWrite) {
  // In the third text the low half comes before the high one, so the two don't form a pair and
  // both must stay escapes.
  for (const char* text : {R"("\ud800")", R"("a\udfffb")", R"("\udc00\ud800")", R"("\ud83d\ude00")"}) {
    const Json v = parsed(text);
    const std::string again = toJsonText(v);
    // A proper pair comes back as the raw character; lone halves as escapes.
    if (std::string_view(text) == R"("\ud83d\ude00")") {
      EXPECT_EQ(again, "\"\xF0\x9F\x98\x80\"");
    } else {
      EXPECT_EQ(again, text);
    }
  }
}

TEST(JsonReader, ReadsValuesAndWritesThemBackCompactly) {
  const char* text = R"( { "a" : [1, -0, 2.5e3, true, false, null, "x"], "b" : {"c": {}} , "d": [] } )";
  EXPECT_EQ(toJsonText(parsed(text)), R"({"a":[1,0,2500,true,false,null,"x"],"b":{"c":{}},"d":[]})");
  // Numbers too large for a double read as infinite and are written null.
  EXPECT_EQ(toJsonText(parsed("[1e400,-1e400]")), "[null,null]");
  EXPECT_EQ(toJsonText(parsed("\xEF\xBB\xBF[1]")), "[1]");
}

TEST(JsonReader, ARepeatedKeyKeepsItsFirstPlaceAndTakesTheLastValue) {
  EXPECT_EQ(toJsonText(parsed(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");
}

TEST(JsonReader, RejectsMalformedTextWithAReason) {
  // Among these are a leading zero, commas with nothing after them, text after a complete value, a
  // raw line break inside a string, and a cut escape right after a high surrogate.
  const char* bad[] = {
      "",          "{",          "[1,",       "[1,]",       "{\"a\":}",  "{\"a\" 1}", "{a:1}",
      "01",        "1.",         ".5",        "-",          "1e",        "+1",       "NaN",
      "tru",       "\"abc",      "\"\\x\"",   "\"\\u12\"",  "[1] 2",     "'a'",      "\"a\nb\"",
      "{\"a\":1,}", "[\"\\ud800\\u12\"]",
  };
  for (const char* text : bad) {
    const JsonParseResult r = parseJson(text);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_FALSE(r.error.message.empty()) << text;
  }
  const JsonParseResult r = parseJson("[1, 2, x]");
  // Offsets count from 0: in "[1, 2, x]" the x is at 7, so the error points at the offending
  // character and not at the start of the array.
  EXPECT_EQ(r.error.offset, 7u);
}

TEST(JsonReader, RefusesNestingBeyondItsLimit) {
  // nested(3) gives "[[[]]]". The limit itself must still read, and one level more must fail.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parseJson(nested(kMaxJsonDepth)).ok);
  const JsonParseResult deep = parseJson(nested(kMaxJsonDepth + 1));
  EXPECT_FALSE(deep.ok);
  EXPECT_NE(deep.error.message.find("nested too deeply"), std::string::npos);
  // Far deeper input fails the same way without exhausting the stack.
  EXPECT_FALSE(parseJson(nested(200000)).ok);
}

TEST(JsonReader, CarriesLongStrings) {
  std::string big(10 * 1024 * 1024, 'x');
  // One quote inside makes the written text hold an escape, so the long string can't come back
  // right as a plain copy of the bytes between its quotes.
  big[5] = '"';
  std::string text;
  appendJsonString(text, big);
  const Json v = parsed(text);
  // Stops here on a wrong type, before asString is called on it.
  ASSERT_TRUE(v.isString());
  EXPECT_EQ(v.asString(), big);
}

TEST(Json, SetReplacesInPlaceOrAppends) {
  Json o = Json::object({{"a", 1}, {"b", 2}});
  o.set("a", Json("x"));
  o.set("c", Json(true));
  EXPECT_EQ(toJsonText(o), R"({"a":"x","b":2,"c":true})");
  EXPECT_EQ(o.find("zzz"), nullptr);
  EXPECT_EQ(Json(3).find("a"), nullptr);
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

TEST(Utf16Length, CountsCodeUnitsAsJavaScriptDoes) {
  struct Case {
    std::string text;
    size_t units;
  };
  // The counts differ from the byte sizes: the third text is 24 bytes but 19 units, and in the
  // fourth each four-byte character counts as two, 4 + 7 + 2 = 13.
  const Case cases[] = {
      {"", 0},
      {"plain ascii text of some length", 31},
      {"\xC3\xA9t\xC3\xA9 \xC3\xA0 la plage, 2 \xE2\x82\xAC", 19},      // two-, three-byte characters
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80 smile \xF0\x9F\x98\x80", 13},  // surrogate pairs
      {std::string(1000, 'x') + "\xE4\xB8\xAD\xE6\x96\x87", 1002},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16Length(c.text), c.units) << c.text;
}

}  // namespace
}  // namespace qs
