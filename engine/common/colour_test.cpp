/*
 * Runs texts through parseColour and compares the colour through hexOf and its alpha, then feeds
 * printableColour texts on both sides of its limits. The accepted and refused texts are tables, so
 * a new case is one more entry, and the failure message names the text.
 */
#include "common/colour.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(Colour, ReadsTheCanvasGrammar) {
  struct Row {
    const char* text;
    const char* hex;
    double alpha;
  };
  // A short hex digit is doubled, so the alpha of #0008 is 0x88, 136 of 255. Half a channel is
  // 127.5 and rounds up to 128, hence 80 in the hex of the 50% blue.
  const Row rows[] = {
      {"#fff", "#ffffff", 1},          {"#F0F0F4", "#f0f0f4", 1},       {"#11223380", "#112233", 128 / 255.0},
      {"#0008", "#000000", 136 / 255.0}, {"rgb(255,0,0)", "#ff0000", 1}, {"rgba(240, 240, 240, 0.5)", "#f0f0f0", 0.5},
      {"rgb(100% 0% 50% / 25%)", "#ff0080", 0.25}, {"hsl(120, 100%, 25%)", "#008000", 1},
      {"hsla(0.5turn 100% 50% / 1)", "#00ffff", 1}, {"  RebeccaPurple ", "#663399", 1},
      {"transparent", "#000000", 0},   {"rgba(255,255,255,0)", "#ffffff", 0},
  };
  for (const Row& r : rows) {
    const auto c = parseColour(r.text);
    ASSERT_TRUE(c) << r.text;
    EXPECT_EQ(hexOf(*c), r.hex) << r.text;
    EXPECT_NEAR(c->a, r.alpha, 1e-12) << r.text;
  }
}

TEST(Colour, RefusesWhatIsNoColour) {
  // Characters left over after a complete colour refuse the whole text, as in "#fff;fill:red".
  for (const char* text : {"", "none", "#ff", "#fffff", "#ggg", "rgb(1,2)", "rgb(1,2,3,4,5)", "rgb(1%,2,3)",
                           "red\" onload=\"x", "rgb(1,2,3))", "url(#x)", "currentColor", "rgb(1;2;3)",
                           "hsl(10, 20, 30)", "notacolour", "#fff;fill:red"}) {
    EXPECT_FALSE(parseColour(text)) << text;
  }
}

TEST(Colour, PaleNeutralInkPrintsDark) {
  EXPECT_EQ(printableColour("#ffffff"), "#24242b");
  EXPECT_EQ(printableColour("#e8e8f0"), "#24242b");
  EXPECT_EQ(printableColour("rgba(240,240,240,0.5)"), "#24242b");
  EXPECT_EQ(printableColour("#ffd0d0"), "#ffd0d0");  // spread 47
  EXPECT_EQ(printableColour("rgba(255,255,255,0)"), "rgba(255,255,255,0)");
  EXPECT_EQ(printableColour("transparent"), "transparent");
  EXPECT_EQ(printableColour(""), "");
  EXPECT_EQ(printableColour("#a5a5a5"), "#a5a5a5");  // 165 is not above 165
}

}  // namespace
}  // namespace qs
