/*
 * Packs texts and unpacks them again, expecting the same bytes back. Fixed edge cases come first,
 * then texts joined from record fragments by a repeatable number sequence, and last one realistic
 * record that must also shrink to under half. The three tests share no state, so they can run in
 * any order.
 */
#include "common/packed_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qs {
namespace {

// Gives 512 bytes, the values 0 to 255 in order and then again, so 255 is also followed by 0.
// Built byte by byte because a plain literal turned into a std::string would end at its first zero
// byte.
std::string allBytes() {
  std::string s;
  for (int round = 0; round < 2; ++round) {
    // The counter has to be wider than a byte, since an 8-bit one could never reach 256 and the
    // loop would not end.
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  }
  return s;
}

TEST(PackedText, GivesBackEveryTextAsItWas) {
  // Number runs take half a byte a character, so both odd and even lengths matter: "12345" has
  // five, "123456" six. The 600, 255 and 256 digit pieces with their comma form one run of 1112
  // number characters. Other cases cut a word short or overrun it, as "nul" and "nulll" do.
  const std::vector<std::string> cases = {
      "",
      "0",
      "12345",
      "123456",
      "-1.5e+21,",
      std::string(600, '7') + "," + std::string(255, '1') + std::string(256, '2'),
      R"({"type":"Path","left":-1.7689,"path":[["M",0,0],["C",16.072391585558652,0.7886448894739152,32.03530266925693,0.5103878771066667,80,0],["Z"]]})",
      R"({"text":"caf\u00e9 \"quoted\" \\ back","fill":"","qsId":"uuuuuuus","shadow":null,"visible":true,"flipX":false})",
      "caf\xc3\xa9 \xf0\x9f\x98\x80 \xed\xa0\x80 \xff\xfe raw",
      allBytes(),
      R"("type")",
      R"("type":)",
      R"("typ)",
      R"("left)",
      R"(["M")",
      R"(["Z"])",
      "nul",
      "nulll",
      "true",
      "fals",
      R"("a very long quoted text that names no word at all, longer than any":1)",
      R"("qsSloppy":{"level":1,"kind":"poly","pts":[{"x":0,"y":0},{"x":80,"y":0}],"seed":1000})",
      "\x01\x02\x03\x7f\x80",
      R"(,,,]]]...---eee+++)",
  };
  for (const std::string& text : cases) {
    const std::string packed = packText(text);
    EXPECT_EQ(unpackedText(packed), text) << text;
    // Starts from a filled string because unpackText must append, leaving what is already there.
    std::string out = "kept:";
    unpackText(packed, out);
    EXPECT_EQ(out, "kept:" + text);
  }
}

TEST(PackedText, GivesBackTextsMadeOfRecordPieces) {
  const std::vector<std::string> pieces = {
      R"("left":)", R"("Path")", "null", R"(["C",)", "0", "-", ".", "e", "+", ",", "]", "[", "{", "}", "\"", ":",
      "9.87654321", "\\", "\xc3\xa9", "\x05", "x", "true", R"("qsId":)", R"("")", " ", "\xff", R"(["Z"])"};
  // The fixed seed makes a failing text come back on the next run. It must not be zero, as shifts
  // and exclusive-ors would then yield zero forever.
  uint32_t state = 12345;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Between 0 and 79 pieces, so empty texts turn up too.
    const uint32_t length = next() % 80;
    for (uint32_t i = 0; i < length; ++i) text += pieces[next() % pieces.size()];
    ASSERT_EQ(unpackedText(packText(text)), text) << text;
  }
}

TEST(PackedText, ARecordKeepsUnderHalfItsSize) {
  const std::string record =
      R"({"qsInkVersion":4,"qsFillColor":"none","qsFillHatch":"none","qsId":"uuuuuuuu","qsKind":"rect","qsSloppy":{"level":1,"kind":"poly","pts":[{"x":0,"y":0},{"x":80,"y":0},{"x":80,"y":60},{"x":0,"y":60}],"seed":1000},"qsOrigin":{"type":"rect","w":80,"h":60,"r":0},"type":"Path","version":"7.4.0","originX":"left","originY":"top","left":-1.7689,"top":-1.5,"width":80.416,"height":60.1794,"fill":"transparent","stroke":"#f0f0f4","strokeWidth":3,"strokeLineCap":"round","strokeDashOffset":0,"strokeLineJoin":"round","strokeUniform":false,"strokeMiterLimit":4,"scaleX":1,"scaleY":1,"angle":0,"flipX":false,"flipY":false,"opacity":1,"shadow":null,"visible":true,"backgroundColor":"","fillRule":"nonzero","paintFirst":"fill","globalCompositeOperation":"source-over","skewX":0,"skewY":0,"path":[["M",0,0],["C",16.072391585558652,0.7886448894739152,32.03530266925693,0.5103878771066667,80,0],["L",80,0],["C",79.34119480576366,24.033715945333242,80.54767641033978,47.81620996043086,80,60],["L",80,60],["C",53.87008052751422,59.59661192125082,25.889946972578763,60.55865321820974,0,60],["L",0,60],["C",-0.7022220152243973,42.59941502317786,0.21826395336538554,26.562364647835494,0,0],["Z"]]})";
  const std::string packed = packText(record);
  // Doubling the packed size avoids the rounding of a halved record size: 50 against 101 passes,
  // 50 against 100 fails.
  EXPECT_LT(packed.size() * 2, record.size());
  EXPECT_EQ(unpackedText(packed), record);
}

}  // namespace
}  // namespace qs
