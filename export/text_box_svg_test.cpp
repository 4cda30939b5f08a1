// The box around a text in an exported SVG, from records a crafted file
// could hold.
#include <gtest/gtest.h>

#include "canvas/text.h"
#include "common/numbers.h"
#include "export/svg_writer.h"
#include "export/test_scene.h"

namespace qs {
namespace {

using export_testing::readRecords;

std::string svgOf(const std::string& records) {
  TestPlatform platform;
  const auto objects = readRecords(records, platform);
  const SvgResult r = sceneSvg(objects, {{0, 0, 400, 200}, "", 1, false});
  EXPECT_TRUE(r.error.empty()) << r.error;
  return r.text;
}

TEST(TextBoxSvg, TheOutlineIsWrittenBeforeTheGlyphsWithItsDash) {
  const std::string svg = svgOf(
      R"({"type":"IText","left":100,"top":50,"fontSize":20,"text":"Hi","fill":"#ff0000",)"
      R"("qsTextBox":{"frame":true,"mask":true,"maskColor":"#fff3b0","shape":"rectangle","weight":2,"color":"#0000ff","dash":[14,9]}})");
  const size_t outline = svg.find("stroke=\"#0000ff\"");
  const size_t mask = svg.find("fill=\"#fff3b0\"");
  const size_t glyphs = svg.find("<text");
  ASSERT_NE(outline, std::string::npos) << svg;
  ASSERT_NE(mask, std::string::npos) << svg;
  ASSERT_NE(glyphs, std::string::npos);
  EXPECT_LT(outline, glyphs);
  EXPECT_LT(mask, glyphs);
  EXPECT_NE(svg.find("stroke-dasharray=\"14 9\""), std::string::npos) << svg;
}

// The box is one path of its outline, before the glyphs, inside the
// text's own group: d, the shift of the outline onto the text's centre,
// the mask's fill, the frame's stroke, its weight and its dash, in that
// order.
TEST(TextBoxSvg, TheBoxIsOnePathOfItsOutlineInTheGivenForm) {
  const struct {
    const char* box;
    const char* fill;
    const char* stroke;
    const char* width;
    const char* dash;
  } cases[] = {
      {R"({"frame":true,"mask":true,"maskColor":"#fff3b0","shape":"rectangle","weight":2,"color":"#0000ff","dash":[14,9]})",
       "#fff3b0", "#0000ff", "2", "14 9"},
      {R"({"frame":true,"mask":false,"shape":"oval","weight":3.5,"color":"#e03131"})", "none", "#e03131", "3.5", "none"},
      {R"J({"frame":false,"mask":true,"maskColor":"rgba(255,255,255,0.5)","shape":"cloud","weight":2,"dash":[]})J",
       "rgba(255,255,255,0.5)", "none", "2", "none"},
  };
  for (const auto& c : cases) {
    TestPlatform platform;
    const std::string record = std::string(R"({"type":"IText","left":100,"top":50,"fontSize":20,"text":"Hi","fill":"#ff0000","qsTextBox":)") +
                               c.box + "}";
    const auto objects = export_testing::readRecords(record, platform);
    ASSERT_EQ(objects.size(), 1u);
    const TextBoxOutline outline = static_cast<const Text&>(*objects[0]).boxOutline();
    const std::string svg = sceneSvg(objects, {{0, 0, 400, 200}, "", 1, false}).text;
    const std::string expected = "<path d=\"" + outline.d + "\" transform=\"translate(" + numberText(-outline.w / 2) + " " +
                                 numberText(-outline.h / 2) + ")\" fill=\"" + c.fill + "\" stroke=\"" + c.stroke +
                                 "\" stroke-width=\"" + c.width + "\" stroke-dasharray=\"" + c.dash + "\"/>";
    const size_t at = svg.find(expected);
    ASSERT_NE(at, std::string::npos) << c.box << "\n" << expected << "\n" << svg;
    EXPECT_LT(at, svg.find("<text")) << c.box;
    // Written once: the box is not also drawn as paths of its own.
    EXPECT_EQ(svg.find("<path", at + 1), std::string::npos) << svg;
  }
}

TEST(TextBoxSvg, CraftedColoursDashesAndWeightsPutNoMarkupIntoTheFile) {
  const std::string svg = svgOf(
      R"({"type":"IText","left":100,"top":50,"fontSize":20,"text":"Hi",)"
      R"("qsTextBox":{"frame":true,"mask":true,"maskColor":"#00ff00",)"
      R"("color":"red\"/><script>alert(1)</script>","weight":"9\" onload=\"x","dash":["1\" onload=\"x",null,{"a":1}]}})");
  const std::string markup = svgOf(
      R"({"type":"IText","left":100,"top":50,"fontSize":20,"text":"Hi",)"
      R"("qsTextBox":{"frame":true,"mask":true,"maskColor":"<svg onload=alert(1)>","color":"#0000ff"}})");
  EXPECT_EQ(markup.find("onload"), std::string::npos) << markup;
  EXPECT_NE(markup.find("stroke=\"#0000ff\""), std::string::npos) << markup;
  // The text and its box are still drawn.
  ASSERT_NE(svg.find("<text"), std::string::npos) << svg;
  ASSERT_NE(svg.find("fill=\"#00ff00\""), std::string::npos) << svg;
  EXPECT_EQ(svg.find("<script"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("onload"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("alert"), std::string::npos) << svg;
}

}  // namespace
}  // namespace qs
