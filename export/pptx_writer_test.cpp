/*
 * Checks where a frame's picture lies on a slide and what the text parts of a presentation hold.
 * Parts are looked up by path and searched for fragments of markup, so the tests pin sizes, ids,
 * order and escaping, but not the whole text of a part.
 */
#include "export/pptx_writer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qs {
namespace {

TEST(Pptx, PicturesFitTheSixteenByNineSlide) {
  SlidePlacement p = placeOnSlide(2000, 900);
  EXPECT_DOUBLE_EQ(p.width, 13.333);
  EXPECT_NEAR(p.height, 13.333 * 900 / 2000, 1e-12);
  // 1601 / 901 is about 1.7769, just under the slide's 13.333 / 7.5 at about 1.7777, so the height
  // fills the slide and the width comes to about 13.327.
  p = placeOnSlide(1601, 901);  // a 16:9 frame with its stroke
  EXPECT_DOUBLE_EQ(p.height, 7.5);
  EXPECT_LT(p.width, 13.333);
  p = placeOnSlide(1000, 1000);
  EXPECT_DOUBLE_EQ(p.width, 7.5);
  // Centred: (13.333 - 7.5) / 2 = 2.9165.
  EXPECT_NEAR(p.x, 2.9165, 1e-12);
  p = placeOnSlide(500, 0);  // as if one unit high
  EXPECT_DOUBLE_EQ(p.width, 13.333);
  EXPECT_NEAR(p.height, 13.333 / 500, 1e-12);
  EXPECT_EQ(std::llround(13.333 * kEmuPerInch), 12191695);
}

TEST(Pptx, PartsNameEverySlideInOrder) {
  const auto parts = pptxParts({{400, 300, "One"}, {800, 600, "Two <&> \"three\""}}, "#000000", 1735689600000);
  auto find = [&](const std::string& path) -> std::string {
    for (const auto& p : parts) {
      if (p.path == path) return p.text;
    }
    // ADD_FAILURE records the miss and lets the test run on; the empty text returned then holds
    // none of the fragments looked for.
    ADD_FAILURE() << "no part " << path;
    return {};
  };
  const std::string pres = find("ppt/presentation.xml");
  EXPECT_NE(pres.find("<p:sldSz cx=\"12191695\" cy=\"6858000\"/>"), std::string::npos);
  EXPECT_LT(pres.find("r:id=\"rId2\""), pres.find("r:id=\"rId3\""));
  EXPECT_NE(find("ppt/_rels/presentation.xml.rels").find("Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" Target=\"slides/slide2.xml\""),
            std::string::npos);
  const std::string slide2 = find("ppt/slides/slide2.xml");
  EXPECT_NE(slide2.find("<a:srgbClr val=\"000000\"/>"), std::string::npos);
  EXPECT_NE(slide2.find("name=\"Two &lt;&amp;&gt; &quot;three&quot;\""), std::string::npos);
  EXPECT_NE(find("ppt/slides/_rels/slide2.xml.rels").find("../media/image2.png"), std::string::npos);
  EXPECT_NE(find("docProps/core.xml").find("2025-01-01T00:00:00Z"), std::string::npos);
  EXPECT_NE(find("docProps/core.xml").find("<cp:revision>1</cp:revision>"), std::string::npos);
  EXPECT_NE(find("[Content_Types].xml").find("/ppt/slides/slide2.xml"), std::string::npos);
  EXPECT_EQ(pptxMediaPath(1), "ppt/media/image2.png");
  // Without a paper colour the slides get no background of their own.
  const auto plain = pptxParts({{400, 300, "One"}}, "", 0);
  for (const auto& p : plain) EXPECT_EQ(p.text.find("<p:bg><p:bgPr>"), std::string::npos) << p.path;
}

}  // namespace
}  // namespace qs
