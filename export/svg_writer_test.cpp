/*
 * Runs small JSON element records through the scene reader and the SVG writer, then searches the
 * finished text for exact fragments. A shared helper reads, exports and reports an export error;
 * only the root element test calls the writer directly, because it needs the font offset as well
 * as the text. The fragments are literal, so attribute order, spacing and number format are pinned
 * too.
 */
#include "export/svg_writer.h"

#include <gtest/gtest.h>

#include "export/test_scene.h"

namespace qs {
namespace {

using export_testing::readRecords;

// The platform is declared before the objects, so it is destroyed after them. An export error is
// reported with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::string svgOf(const std::string& records, const SvgOptions& options = {{0, 0, 200, 100}, "", 1, false}) {
  TestPlatform platform;
  const auto objects = readRecords(records, platform);
  const SvgResult r = sceneSvg(objects, options);
  EXPECT_TRUE(r.error.empty()) << r.error;
  return r.text;
}

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Svg, RootViewBoxPaperAndFontInsertPoint) {
  TestPlatform platform;
  // Scale 2 turns the 148 x 98 rect into 296 x 196, while the view box and the paper stay in scene
  // units with their negative origin.
  const SvgResult r = sceneSvg({}, {{-14, -4, 148, 98}, "#ffffff", 2, false});
  EXPECT_NE(r.text.find("width=\"296\" height=\"196\" viewBox=\"-14 -4 148 98\""), std::string::npos) << r.text;
  const std::string paper = "<rect x=\"-14\" y=\"-4\" width=\"148\" height=\"98\" fill=\"#ffffff\"/>";
  const size_t at = r.text.find(paper);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(r.fontInsertAt, at + paper.size());
  EXPECT_EQ(r.text.compare(r.fontInsertAt, 6, "<desc>"), 0);
  // An unknown paper gives no background.
  EXPECT_EQ(sceneSvg({}, {{0, 0, 10, 10}, "not a colour", 1, false}).text.find("<rect"), std::string::npos);
}

TEST(Svg, ShapesGroupsAndTransforms) {
  const std::string svg = svgOf(
      R"J({"type":"Rect","left":10,"top":10,"width":50,"height":20,"angle":30,"fill":"rgba(255,0,0,0.5)","stroke":"#00f","strokeWidth":2,"opacity":0.5,"strokeDashArray":[4,2]},)J"
      R"({"type":"Group","left":100,"top":50,"width":40,"height":40,"scaleX":2,"objects":[)"
      R"({"type":"Ellipse","rx":10,"ry":5,"left":0,"top":0,"fill":"#0f0"},)"
      R"({"type":"Triangle","left":5,"top":5,"width":10,"height":10,"fill":"navy","excludeFromExport":true}]})");
  // The alpha of the rgba fill moves into fill-opacity, and the short #00f is written out as
  // #0000ff.
  EXPECT_NE(svg.find("fill=\"#ff0000\" fill-opacity=\"0.5\" stroke=\"#0000ff\" stroke-width=\"2\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("stroke-dasharray=\"4 2\""), std::string::npos);
  EXPECT_NE(svg.find("opacity=\"0.5\""), std::string::npos);
  // The radii stay 10 and 5 although the group doubles x, because that scale is held by the
  // group's own matrix.
  EXPECT_NE(svg.find(" A 10 5 0 0 1"), std::string::npos);
  EXPECT_NE(svg.find("<g transform=\"matrix(2 0 0 1 "), std::string::npos);
  EXPECT_EQ(count(svg, "<g "), count(svg, "</g>"));
}

TEST(Svg, CraftedValuesNeverBecomeMarkup) {
  // The J delimiter is needed where a record contains a parenthesis followed by a quote, which
  // would end a plain raw string early.
  const std::string svg = svgOf(
      R"J({"type":"Rect","left":0,"top":0,"width":10,"height":10,"fill":"red\" onload=\"alert(1)","stroke":"#000\"/><script>x</script>","strokeWidth":1},)J"
      R"({"type":"Rect","left":0,"top":0,"width":10,"height":10,"fill":"#123","stroke":"#000","strokeWidth":2,"strokeDashArray":[-1,5]},)"
      R"J({"type":"IText","left":0,"top":0,"text":"<b>&\"x\" ]]>\u0001","fontFamily":"x\"/><script>alert(1)</script>","fill":"#000","fontWeight":"bold\"><x"})J");
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("onload"), std::string::npos);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  // The control character U+0001 comes out as the blank before the closing tag.
  EXPECT_NE(svg.find("&lt;b&gt;&amp;&quot;x&quot; ]]&gt; </text>"), std::string::npos) << svg;
  // A font family is free text, so it is kept and escaped, whereas an unreadable colour is dropped
  // whole.
  EXPECT_NE(svg.find("font-family=\"x&quot;/&gt;&lt;script&gt;"), std::string::npos);
  // A dash list the canvas would refuse draws solid.
  EXPECT_EQ(svg.find("stroke-dasharray"), std::string::npos);
  // The first rectangle has neither a valid fill nor a valid stroke; the
  // second is one path of fill and stroke.
  EXPECT_EQ(count(svg, "<path"), 1u);
}

TEST(Svg, LetteredTextIsOneElementPerStyledGrapheme) {
  const std::string svg = svgOf(
      R"({"type":"IText","left":0,"top":0,"fontSize":20,"fontFamily":"'Quilora Scribble Rough', 'Patrick Hand', cursive","fill":"#f0f0f4","text":"ab c",)"
      R"("styles":[{"start":0,"end":1,"style":{"deltaY":-2,"fontSize":22,"fill":"#ff0000"}},{"start":1,"end":4,"style":{"deltaY":1}}]})");
  EXPECT_EQ(count(svg, "<text "), 3u) << svg;  // the blank is not drawn
  // The style of range 0 to 1 covers only "a" and overrides the text's size 20 and its fill.
  EXPECT_NE(svg.find("font-size=\"22\" fill=\"#ff0000\">a</text>"), std::string::npos) << svg;
  const auto families = svgFontFamilies(svg);
  // Names are matched anywhere in the text, so "Quilora Scribble" is also found inside "Quilora
  // Scribble Rough" and both are listed.
  EXPECT_EQ(families, (std::vector<std::string>{"Quilora Scribble", "Quilora Scribble Rough", "Patrick Hand"}));
  EXPECT_EQ(fontFileName("Quilora Field Sketch"), "QuiloraFieldSketch-Regular.ttf");
  EXPECT_EQ(fontFileName("Patrick Hand"), "PatrickHand-Regular.ttf");
  EXPECT_TRUE(svgFontFamilies(svgOf(R"({"type":"Rect","left":0,"top":0,"width":1,"height":1})")).empty());
}

TEST(Svg, PicturesShowTheirCroppedPartAndPatternsTheirTile) {
  const std::string png = export_testing::kTinyPng;
  const std::string svg = svgOf(
      R"({"type":"Image","left":0,"top":0,"width":1,"height":1,"cropX":1,"cropY":0,"scaleX":10,"scaleY":10,"src":")" + png +
      R"("},{"type":"Image","left":20,"top":0,"width":2,"height":1,"src":")" + png +
      R"("},{"type":"Rect","left":0,"top":0,"width":40,"height":40,"fill":{"type":"pattern","source":")" + png +
      R"(","repeat":"repeat"}})");
  // The picture is defined once and used three times.
  EXPECT_EQ(count(svg, "<image "), 1u) << svg;
  // The definition has the picture's pixel size, 2 x 1, not the first record's cropped width of 1.
  EXPECT_NE(svg.find("<image id=\"i0\" width=\"2\" height=\"1\""), std::string::npos) << svg;
  // cropX 1 with width 1 selects the right-hand pixel; the hidden overflow cuts off the left one.
  EXPECT_NE(svg.find("viewBox=\"1 0 1 1\" preserveAspectRatio=\"none\" overflow=\"hidden\"><use xlink:href=\"#i0\"/></svg>"),
            std::string::npos);
  EXPECT_NE(svg.find("<pattern id=\"p0\" patternUnits=\"userSpaceOnUse\" width=\"2\" height=\"1\""), std::string::npos);
  EXPECT_NE(svg.find("fill=\"url(#p0)\""), std::string::npos);
}

TEST(Svg, FramesCanBeLeftOut) {
  const std::string records =
      R"({"type":"Rect","qsKind":"frame","left":0,"top":0,"width":50,"height":50,"stroke":"#c3b1ff","fill":""},)"
      R"({"type":"Rect","qsKind":"rect","left":10,"top":10,"width":5,"height":5,"fill":"#000"})";
  // Both records are of type Rect; qsKind alone marks the first as a frame, whose stroke gives the
  // second path.
  EXPECT_EQ(count(svgOf(records), "<path"), 2u);
  EXPECT_EQ(count(svgOf(records, {{0, 0, 50, 50}, "", 1, true}), "<path"), 1u);
}

TEST(Svg, UniformStrokesAreMeasuredInSceneUnits) {
  // Scales 4 and 2 are undone by 1/4 = 0.25 and 1/2 = 0.5, so the width stays 2 instead of being
  // stretched to 8 across and 4 down.
  const std::string svg = svgOf(
      R"({"type":"Rect","left":0,"top":0,"width":10,"height":10,"scaleX":4,"scaleY":2,"stroke":"#000","strokeWidth":2,"strokeUniform":true,"fill":""})");
  // The element undoes its object's scale; its outline is given in scene units.
  EXPECT_NE(svg.find("transform=\"matrix(0.25 0 0 0.5 "), std::string::npos) << svg;
  EXPECT_NE(svg.find("stroke-width=\"2\""), std::string::npos);
}

}  // namespace
}  // namespace qs
