/*
 * Checks the DXF writer by reading its own output back. Scene records become objects, buildDxf
 * turns them into text, pairsOf splits that text into code/value pairs, and header, layerNames and
 * entities pick out the part a test looks at. Several tests then join the entity pairs into one
 * string such as "90=4;70=1;" and compare or search it, so the order of the group codes is checked
 * along with their values. Some expected strings hold entity handles, so a change in how many
 * handles the fixed part of the file uses fails here too.
 */
#include "export/dxf_writer.h"

#include <gtest/gtest.h>

#include "export/test_scene.h"

namespace qs {
namespace {

using export_testing::readRecords;

// Both halves stay text, so a test compares the exact digits written and not a parsed number.
struct Pair {
  std::string code, value;
};

// The file as its code/value pairs; fails the test when a line is left over.
std::vector<Pair> pairsOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The piece after the last newline is kept as a line too. The writer ends with "EOF" and no
  // newline, which gives an even count; a trailing newline would add an empty line and make it
  // odd.
  for (;;) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  EXPECT_EQ(lines.size() % 2, 0u);
  std::vector<Pair> out;
  // An odd line at the end is dropped here, so the helper stays within the list after the
  // expectation above has failed.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) out.push_back({lines[i], lines[i + 1]});
  return out;
}

// The pairs of the ENTITIES section.
std::vector<Pair> entities(const std::vector<Pair>& pairs) {
  // The pair that names the section only switches collecting on and is left out itself, so the
  // result starts with the code 0 pair of the first entity.
  std::vector<Pair> out;
  bool in = false;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].code == "2" && pairs[i].value == "ENTITIES") {
      in = true;
      continue;
    }
    if (in && pairs[i].code == "0" && pairs[i].value == "ENDSEC") break;
    if (in) out.push_back(pairs[i]);
  }
  return out;
}

// A header variable is a code 9 pair with its name, and its value is the pair after it, whatever
// that pair's code. For a point such as $VIEWCTR only the first coordinate is returned. A missing
// variable gives "?", which no test expects.
std::string header(const std::vector<Pair>& pairs, const std::string& name) {
  for (size_t i = 0; i + 1 < pairs.size(); ++i) {
    if (pairs[i].code == "9" && pairs[i].value == name) return pairs[i + 1].value;
  }
  return "?";
}

// Relies on exactly four pairs standing between the start of a layer record and its name. A pair
// added or removed there in the writer breaks this offset.
std::vector<std::string> layerNames(const std::vector<Pair>& pairs) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 5 < pairs.size(); ++i) {
    if (pairs[i].code == "0" && pairs[i].value == "LAYER") out.push_back(pairs[i + 5].value);
  }
  return out;
}

TEST(Dxf, AnEmptyDrawingIsAValidFileWithLayerZeroOnly) {
  const DxfResult r = buildDxf({});
  EXPECT_EQ(r.exported, 0);
  EXPECT_EQ(r.skipped, 0);
  const auto pairs = pairsOf(r.text);
  // The leading newline makes sure that "0" is a whole line and not the last digit of another
  // value.
  EXPECT_EQ(r.text.substr(r.text.size() - 6), "\n0\nEOF");
  EXPECT_EQ(header(pairs, "$ACADVER"), "AC1021");
  // Handles are hexadecimal and the seed is the next free one. From 1A here, one new layer and one
  // entity move it to 1C in the rectangle test, where the entity itself holds 1B.
  EXPECT_EQ(header(pairs, "$HANDSEED"), "1A");
  EXPECT_EQ(header(pairs, "$INSUNITS"), "0");
  EXPECT_EQ(header(pairs, "$VIEWCTR"), "0");
  EXPECT_EQ(layerNames(pairs), std::vector<std::string>{"0"});
  EXPECT_TRUE(entities(pairs).empty());
  std::vector<std::string> sections;
  for (size_t i = 0; i + 1 < pairs.size(); ++i) {
    if (pairs[i].value == "SECTION") sections.push_back(pairs[i + 1].value);
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}));
  // Two exports of the same drawing are the same file.
  EXPECT_EQ(buildDxf({}).text, r.text);
}

// The box includes the stroke: 100 + 1 wide and 50 + 1 high. With y turned upward the corners lie
// at x 0 and 101 and at y 0 and -51. Code 90 is the vertex count and bit 1 of code 70 closes the
// polyline, so the first corner is not repeated.
TEST(Dxf, ACleanRectangleIsOneClosedPolylineOfItsBox) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"Rect","qsKind":"rect","originX":"left","originY":"top","left":0,"top":0,"width":100,"height":50,"strokeWidth":1,"stroke":"#000"})",
      platform);
  const DxfResult r = buildDxf(objects);
  EXPECT_EQ(r.exported, 1);
  const auto pairs = pairsOf(r.text);
  EXPECT_EQ(header(pairs, "$HANDSEED"), "1C");
  EXPECT_EQ(layerNames(pairs), (std::vector<std::string>{"0", "Rectangles"}));
  const auto e = entities(pairs);
  std::string flat;
  for (const Pair& p : e) flat += p.code + "=" + p.value + ";";
  EXPECT_EQ(flat,
            "0=LWPOLYLINE;5=1B;330=C;100=AcDbEntity;8=Rectangles;100=AcDbPolyline;90=4;70=1;43=0;38=0;39=0;"
            "10=0;20=0;10=101;20=0;10=101;20=-51;10=0;20=-51;");
}

// Radii of 50 and 50.2 are close enough for a circle, which takes 50 as its radius but keeps the
// true centre at y -50.2. Radii of 50 and 30 give an ellipse: code 11 is the end of the major axis
// relative to the centre, 40 the ratio 30 / 50 = 0.6, and 41 to 42 one full turn. Both share one
// layer, so their handles follow each other.
TEST(Dxf, EllipsesBecomeCirclesOrEllipses) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"Ellipse","qsKind":"circle","originX":"left","originY":"top","left":0,"top":0,"rx":50,"ry":50.2,"width":100,"height":100.4,"strokeWidth":0},)"
      R"({"type":"Ellipse","qsKind":"circle","originX":"left","originY":"top","left":0,"top":0,"rx":50,"ry":30,"width":100,"height":60,"strokeWidth":0})",
      platform);
  const auto e = entities(pairsOf(buildDxf(objects).text));
  std::string flat;
  for (const Pair& p : e) flat += p.code + "=" + p.value + ";";
  EXPECT_NE(flat.find("0=CIRCLE;5=1B;330=C;100=AcDbEntity;8=Circles;100=AcDbCircle;10=50;20=-50.2;30=0;40=50;"), std::string::npos) << flat;
  EXPECT_NE(flat.find("0=ELLIPSE;5=1C;330=C;100=AcDbEntity;8=Circles;100=AcDbEllipse;10=50;20=-30;30=0;11=50;21=0;31=0;40=0.6;41=0;42=6.283185307179586;"),
            std::string::npos)
      << flat;
}

// The picture, the frame and the paint region make the three skipped elements. Hidden elements
// count as neither skipped nor exported, and a hidden group hides its children. The visible group
// is not counted itself; its two children are, each on a layer of its own.
TEST(Dxf, SkippedKindsHiddenElementsAndGroups) {
  TestPlatform platform;
  const auto objects = readRecords(
      std::string(R"({"type":"Image","qsKind":"image","left":0,"top":0,"width":2,"height":1,"src":")") +
          export_testing::kTinyPng + R"("},)"
          R"({"type":"Rect","qsKind":"frame","left":0,"top":0,"width":10,"height":10},)"
          R"({"type":"Path","qsKind":"paint-region","path":[["M",0,0],["L",5,5],["Z"]]},)"
          R"({"type":"Rect","qsKind":"rect","left":0,"top":0,"width":10,"height":10,"visible":false},)"
          R"({"type":"Group","qsKind":"note","left":0,"top":0,"width":20,"height":20,"objects":[)"
          R"({"type":"Rect","left":0,"top":0,"width":20,"height":20},)"
          R"({"type":"Path","qsKind":"pencil","path":[["M",0,0],["L",5,5]]}]},)"
          R"({"type":"Group","qsKind":"note","visible":false,"left":0,"top":0,"width":20,"height":20,"objects":[)"
          R"({"type":"Rect","left":0,"top":0,"width":20,"height":20}]})",
      platform);
  const DxfResult r = buildDxf(objects);
  EXPECT_EQ(r.skipped, 3);
  EXPECT_EQ(r.exported, 2);
  EXPECT_EQ(layerNames(pairsOf(r.text)), (std::vector<std::string>{"0", "Sketch", "Pencil"}));
}

// The kind alone does not make a circle: a path keeps only the end points of its segments, here
// (0, 0), (10, 0) and (0, 10), and its control points are dropped. The closing Z adds no vertex
// and leaves the closed flag at 0. The last point lands at y = 20 + 10 + 3.75 = 33.75, written as
// -33.75.
TEST(Dxf, ASketchyCirclePathIsAnOpenPolylineThroughItsEndPoints) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"Path","qsKind":"circle","originX":"left","originY":"top","left":10,"top":20,"strokeWidth":0,)"
      R"("path":[["M",0,0],["C",5,-5,10,-5,10,0],["Q",10,10,0,10],["Z"]]})",
      platform);
  const auto e = entities(pairsOf(buildDxf(objects).text));
  std::string flat;
  for (const Pair& p : e) flat += p.code + "=" + p.value + ";";
  // The path's box is (0, -3.75) to (10, 10); it is placed with its corner
  // at (10, 20).
  EXPECT_NE(flat.find("90=3;70=0;43=0;38=0;39=0;10=10;20=-23.75;10=20;20=-23.75;10=10;20=-33.75;"), std::string::npos) << flat;
}

TEST(Dxf, TextStaysOnOneLineAndCannotInjectGroupCodes) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"IText","qsKind":"text","originX":"left","originY":"top","left":0,"top":0,"fontSize":20,"scaleY":2,)"
      R"("text":"first\n0\nLINE\r\n8\u0000x\u2028end"})",
      platform);
  const DxfResult r = buildDxf(objects);
  const auto pairs = pairsOf(r.text);
  const auto e = entities(pairs);
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e[0].value, "TEXT");
  // Each entity starts with a code 0 pair, so a count of one shows that the "0" and "LINE" inside
  // the text did not open a second entity.
  int zeros = 0;
  for (const Pair& p : e) zeros += p.code == "0";
  EXPECT_EQ(zeros, 1);
  for (const Pair& p : e) {
    // Each control character becomes a blank of its own, so the carriage return and line feed
    // leave two. U+2028 is three bytes in UTF-8 but leaves one.
    if (p.code == "1") {
      EXPECT_EQ(p.value, "first 0 LINE  8 x end");
    }
    // The text height is the font size times the vertical scale: 20 * 2 = 40.
    if (p.code == "40") {
      EXPECT_EQ(p.value, "40");
    }
  }
}

// The arrow group is written as a whole and its Line child is not written again, hence one element
// on one layer although the arrow sits inside another group. Three vertices show that the stored
// route was used; the shaft alone has two.
TEST(Dxf, ArrowsAreOnePolylineThroughTheirRoute) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"Group","qsKind":"note","left":0,"top":0,"width":100,"height":20,"objects":[)"
      R"({"type":"Group","qsKind":"arrow","left":0,"top":0,"width":100,"height":20,)"
      R"("qsArrow":{"x1":0,"y1":0,"x2":100,"y2":0,"localRoute":[{"x":-50,"y":0},{"x":0,"y":10},{"x":50,"y":0}]},)"
      R"("objects":[{"type":"Line","x1":-50,"y1":0,"x2":50,"y2":0,"left":-50,"top":0}]}]})",
      platform);
  const DxfResult r = buildDxf(objects);
  EXPECT_EQ(r.exported, 1);
  const auto pairs = pairsOf(r.text);
  EXPECT_EQ(layerNames(pairs), (std::vector<std::string>{"0", "Arrows"}));
  const auto e = entities(pairs);
  std::string flat;
  for (const Pair& p : e) flat += p.code + "=" + p.value + ";";
  EXPECT_NE(flat.find("90=3;70=0;"), std::string::npos) << flat;
  // A route given by the engine takes precedence.
  const DxfResult routed = buildDxf(objects, [](const CanvasObject&) { return std::vector<Point>{{1, 2}, {3, 4}}; });
  std::string routedFlat;
  for (const Pair& p : entities(pairsOf(routed.text))) routedFlat += p.code + "=" + p.value + ";";
  // Points from the callback are already in scene coordinates, so only y changes its sign: (1, 2)
  // is written as 1 and -2.
  EXPECT_NE(routedFlat.find("10=1;20=-2;10=3;20=-4;"), std::string::npos) << routedFlat;
}

TEST(Dxf, NumbersAreShortestAndNegativeZeroIsZero) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"Polyline","qsKind":"line","left":0,"top":0,"points":[{"x":0.1,"y":0},{"x":0.30000000000000004,"y":2}]})",
      platform);
  const std::string text = buildDxf(objects).text;
  // The newline in the search text keeps values such as -0.1 from matching.
  EXPECT_EQ(text.find("-0\n"), std::string::npos);
  // With a newline on both sides the whole line has to match, so a longer form such as
  // -0.10000000000000001 would fail.
  EXPECT_NE(text.find("\n-0.1\n"), std::string::npos);
}

}  // namespace
}  // namespace qs
