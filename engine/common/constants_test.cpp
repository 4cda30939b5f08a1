/*
 * Checks random ids, the style record and the lookup tables against fixed expectations. Hand-made
 * byte sources replace real randomness, so each id test gives the same result on each run. The
 * style tests cover a partial merge and the exact text of the default style, which also fixes the
 * key order. The table tests probe known entries, fallbacks and unknown names.
 */
#include "common/constants.h"

#include <gtest/gtest.h>

#include <set>

namespace qs {
namespace {

TEST(RandomId, BuildsTheTextFromTheLastByteToTheFirst) {
  const RandomBytes counting = [](uint8_t* out, size_t n) {
    // Bytes from 64 upwards show that the mask is applied: 64 to 67 become 0 to 3, and reading
    // from the last byte gives symbols 3, 2, 1, 0.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i + 64);  // 64 + i: position i
  };
  const std::string id = randomId(counting, 4);
  EXPECT_EQ(id, std::string({idAlphabet[3], idAlphabet[2], idAlphabet[1], idAlphabet[0]}));
  EXPECT_EQ(randomId(counting, 0), "");
  EXPECT_EQ(randomId(counting).size(), 21u);
}

TEST(RandomId, UsesEachSymbolOfTheAlphabetOnce) {
  EXPECT_EQ(idAlphabet.size(), 64u);
  // A repeated symbol would shrink the set below 64 and make that symbol more likely in ids.
  EXPECT_EQ(std::set<char>(idAlphabet.begin(), idAlphabet.end()).size(), 64u);
  uint32_t state = 1;
  const RandomBytes source = [&](uint8_t* out, size_t n) {
    // A repeatable generator: the unsigned product wraps at 32 bits and the top byte is handed
    // out. The state is captured by reference and carries over between calls, which is why the
    // second id differs from the first.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  };
  const std::string a = randomId(source, 8);
  const std::string b = randomId(source, 8);
  EXPECT_EQ(a.size(), 8u);
  EXPECT_NE(a, b);
  for (char c : a + b) EXPECT_NE(idAlphabet.find(c), std::string_view::npos);
}

TEST(DrawingStyle, DefaultsAndACopyThatChangesLeavesTheDefaultsAlone) {
  DrawingStyle style = defaultStyle;
  EXPECT_EQ(style.stroke, "#f0f0f4");
  EXPECT_EQ(style.strokeWidth, 3);
  EXPECT_EQ(style.fontSize, 16);
  EXPECT_EQ(style.arrowEndCap, "closed");
  style.diagram.variant = "ribbon";
  style.diagram.head = 0.4;
  EXPECT_EQ(defaultStyle.diagram, DiagramOptions{});
  EXPECT_EQ(defaultStyle.diagram.variant, "block");
  EXPECT_EQ(defaultStyle.diagram.head, 0.24);
  EXPECT_EQ(defaultStyle.diagram.shaft, 0.48);
  EXPECT_EQ(defaultStyle.diagram.cloud, "cloud");
}

TEST(DrawingStyle, MergesAPartialRecordKeyByKey) {
  DrawingStyle style;
  // "thick" is text where a number belongs, and the diagram record holds one key of four, so both
  // the type check and the nested merge are exercised.
  mergeStyle(style, parseJson(R"({"stroke":"#123456","strokeWidth":"thick","diagram":{"head":0.3},"textMask":true})").value);
  EXPECT_EQ(style.stroke, "#123456");
  EXPECT_EQ(style.strokeWidth, 3);  // a value of the wrong type changes nothing
  EXPECT_EQ(style.diagram.head, 0.3);
  EXPECT_EQ(style.diagram.variant, "block");
  EXPECT_TRUE(style.textMask);
  // Compares the whole text, so a renamed, moved or added key or a changed default fails here.
  EXPECT_EQ(toJsonText(styleToJson(defaultStyle)),
            R"({"stroke":"#f0f0f4","fill":"none","fillHatch":"none","strokeWidth":3,"opacity":1,"lineStyle":"solid",)"
            R"("cornerRadius":14,"font":"field","fontSize":16,"polygonMode":"freedraw","polygonSides":6,)"
            R"("splineTension":0.5,"sloppiness":0,"arrowStartCap":"none","arrowEndCap":"closed",)"
            R"("diagram":{"variant":"block","head":0.24,"shaft":0.48,"cloud":"cloud"},"arrowRoute":"straight",)"
            R"("calloutShape":"rectangle","textFrame":false,"textMask":false,"textMaskColor":"#ffffff"})");
}

TEST(Papers, ColoursAndLightness) {
  EXPECT_EQ(paperColour("quilora"), paperColour("black"));
  EXPECT_EQ(paperColour("parchment"), "#f5e6c8");
  EXPECT_EQ(paperColour("no-such-paper"), "#000000");
  for (std::string_view id : {"white", "parchment", "legal"}) EXPECT_TRUE(isLightPaper(id)) << id;
  // Grey is not among the light papers, and neither is an unknown id.
  for (std::string_view id : {"quilora", "black", "grey", "blueprint", "nope"}) EXPECT_FALSE(isLightPaper(id)) << id;
}

TEST(Fonts, StacksCutsAndFamilies) {
  EXPECT_EQ(fontStack("fast"), "'Quilora Fast', 'Patrick Hand', sans-serif");
  EXPECT_FALSE(fontStack("comic").has_value());
  EXPECT_EQ(fontCuts[1], " Sketch");
  // Index 5 is 3 * 1 + 2: the second family in its third cut.
  EXPECT_EQ(ownFontFamilies[5], "Quilora Scribble Rough");
}

TEST(SceneProperties, NamesInWritingOrder) {
  EXPECT_EQ(sceneProperties.front(), "qsTextBox");
  EXPECT_EQ(sceneProperties.back(), "_isGuide");
  EXPECT_EQ(scenePropFromName("qsKind"), SceneProp::qsKind);
  EXPECT_EQ(scenePropName(SceneProp::qsId), "qsId");
  // This name passes the quick test on length and first letter, so the refusal comes from the
  // search through the table.
  EXPECT_FALSE(scenePropFromName("qsCalloutOwner").has_value());
}

}  // namespace
}  // namespace qs
