// The font builder's parts: the skeleton reader, the pen, the wobble and
// the TrueType writer. The fonts themselves are judged by judge_fonts.py.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "font_set.h"
#include "outline.h"
#include "skeleton.h"
#include "truetype.h"

namespace fonts {
namespace {

// The loader throws for any name it is asked for, so a text given here has to stand on its own.
// "test.txt" is the name that the expected fault messages begin with.
FamilySkeleton parse(const std::string& text) {
  SkeletonLoader none = [](const std::string& name) -> FamilySkeleton { throw std::runtime_error("no file " + name); };
  return parseSkeleton(text, "test.txt", none);
}

// Gives the message of the fault that parsing raises, or an empty string when the text parses. An
// expected message is not empty, so a fault that goes unnoticed also fails the comparison.
// Exceptions other than std::runtime_error pass through and fail the test.
std::string errorOf(const std::string& text) {
  try {
    parse(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(Skeleton, ReadsGlyphsStrokesAndAnchors) {
  FamilySkeleton f = parse(
      "pen 30\n"
      "# a comment\n"
      "glyph I 300 top=150,700\n"
      "  M 150 0 L 150 700\n"
      "glyph i.dotless\n"
      "  M 100 0 L 100 400\n"
      "glyph i 200 dx=20\n"
      "  use i.dotless\n"
      "  D 100 600 40\n"
      "glyph U+0020 290\n");
  EXPECT_EQ(f.pen, 30);
  ASSERT_EQ(f.glyphs.count("I"), 1u);
  const GlyphSkeleton& I = f.glyphs.at("I");
  EXPECT_EQ(I.advance, 300);
  ASSERT_EQ(I.strokes.size(), 1u);
  EXPECT_EQ(I.strokes[0].points.size(), 2u);
  EXPECT_EQ(I.anchors.at("top").y, 700);
  const GlyphSkeleton& i = f.glyphs.at("i");
  ASSERT_EQ(i.strokes.size(), 2u);
  // The stroke starts at x 100 in i.dotless, and the 20 of dx makes that 120.
  EXPECT_EQ(i.strokes[0].points[0].x, 120) << "dx moves the used strokes too";
  EXPECT_TRUE(i.strokes[1].disc);
  // The last number of the D line is kept as the stroke's own pen, apart from the font's pen of
  // 30.
  EXPECT_EQ(i.strokes[1].pen, 40);
  // U+0020 is stored under the character itself. A glyph line with no strokes below it still makes
  // a glyph, which the space needs for its advance.
  EXPECT_EQ(f.glyphs.at(" ").strokes.size(), 0u);
  EXPECT_EQ(f.glyphs.at(" ").advance, 290);
}

TEST(Skeleton, CurvesAreFlattenedThroughTheirPoints) {
  FamilySkeleton f = parse("glyph o 500\n  M 0 0 K 100 100 200 0\n  O 250 250 100 100\n");
  const auto& strokes = f.glyphs.at("o").strokes;
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_GT(strokes[0].points.size(), 8u);
  EXPECT_DOUBLE_EQ(strokes[0].points.back().x, 200);
  bool passes = false;
  // The comparison is exact on purpose: it holds only if the flattening puts out the given point
  // itself and not one close to it.
  for (Point p : strokes[0].points) passes |= p.x == 100 && p.y == 100;
  EXPECT_TRUE(passes) << "the curve goes through the given point";
  EXPECT_TRUE(strokes[1].closed);
}

TEST(Skeleton, FaultsNameTheFileAndLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"glyph a 500\n  M 0 0 X 1 1\n", "test.txt:2: unknown stroke command \"X\""},
      {"glyph a 500\n  L 0 0\n", "test.txt:2: \"L\" needs a stroke begun by M"},
      {"glyph a 500\n  M 0 zero\n", "test.txt:2: not a number: \"zero\""},
      {"glyph a 500\nglyph a 400\n", "test.txt:2: glyph \"a\" is defined twice"},
      {"glyph a 500\n  use b\n", "test.txt:2: \"use\" of glyph \"b\", which is not defined above"},
      {"  M 0 0\n", "test.txt:1: a stroke line outside a glyph"},
      {"glyph a 500 left=3\n", "test.txt:1: unknown anchor \"left\""},
      {"width 3\n", "test.txt:1: unknown directive \"width\""},
      {"glyph a 500\ninherit other.txt\n", "test.txt:2: \"inherit\" must come before the glyphs"},
  };
  // Whole messages are compared, so the line number counts too: lines are numbered from 1, and a
  // fault in the glyph's second line has to say 2.
  for (const auto& [text, message] : cases) EXPECT_EQ(errorOf(text), message) << text;
}

TEST(Outline, AStrokeIsDrawnWithARoundPen) {
  Stroke line;
  line.points = {{100, 100}, {100, 500}};
  Outline o = strokeOutline({line}, 30);
  ASSERT_EQ(o.size(), 1u);
  // The extremes start the wrong way round, so the first point replaces all four.
  int xMin = 1000, xMax = -1000, yMin = 1000, yMax = -1000;
  // The sum of cross products is twice the signed area. With y pointing up it is negative when the
  // points run clockwise.
  long long area2 = 0;
  for (std::size_t i = 0; i < o[0].size(); ++i) {
    IntPoint a = o[0][i], b = o[0][(i + 1) % o[0].size()];
    area2 += static_cast<long long>(a.x) * b.y - static_cast<long long>(b.x) * a.y;
    xMin = std::min(xMin, a.x), xMax = std::max(xMax, a.x), yMin = std::min(yMin, a.y), yMax = std::max(yMax, a.y);
  }
  EXPECT_LT(area2, 0) << "outer contours run clockwise";
  // The pen's 30 units are a radius: the stem at x 100 reaches from 70 to 130, and the round ends
  // carry y from 100 - 30 = 70 to 500 + 30 = 530. One unit of slack allows for whole-number
  // points.
  EXPECT_NEAR(xMin, 70, 1);
  EXPECT_NEAR(xMax, 130, 1);
  EXPECT_NEAR(yMin, 70, 1);
  EXPECT_NEAR(yMax, 530, 1);
}

TEST(Outline, CrossingStrokesUniteAndARingKeepsItsHole) {
  Stroke a, b, ring;
  a.points = {{0, 0}, {400, 400}};
  b.points = {{0, 400}, {400, 0}};
  // Two separate strokes would give two contours; one contour shows that the crossing was united.
  EXPECT_EQ(strokeOutline({a, b}, 30).size(), 1u);
  ring.points = {{0, 0}, {0, 300}, {300, 300}, {300, 0}};
  ring.closed = true;
  // The closed stroke leaves its middle open, so it has an outer contour and a second one for the
  // hole.
  EXPECT_EQ(strokeOutline({ring}, 30).size(), 2u);
}

TEST(Outline, TheWobbleIsSeeded) {
  Stroke ring;
  ring.points = {{0, 0}, {0, 300}, {300, 300}, {300, 0}};
  ring.closed = true;
  Outline clean = strokeOutline({ring}, 30);
  Wobble w{6, 3};
  // A seed has to repeat its result exactly for builds to give the same bytes. Neighbouring seeds
  // have to differ, because cutOutline tries again with the next one.
  EXPECT_EQ(wobbleOutline(clean, w, 7), wobbleOutline(clean, w, 7));
  EXPECT_NE(wobbleOutline(clean, w, 7), wobbleOutline(clean, w, 8));
  EXPECT_NE(wobbleOutline(clean, w, 7), clean);
}

TEST(FontSet, TheGlyphOrderAndCharacterMap) {
  std::vector<AccentedLetter> accented = parseAccented("# code base mark\nU+00C0 A grave\nU+00E9 e acute\n", "a.txt");
  std::vector<char32_t> order = glyphOrder(accented);
  // 95 printable ASCII characters, 9 further punctuation marks and signs, then the 2 accented
  // letters parsed above. The indices below are where each group starts, such as 1 + 26 = 27 for
  // the small letters.
  ASSERT_EQ(order.size(), 95u + 9u + 2u);
  EXPECT_EQ(order[0], U' ');
  EXPECT_EQ(order[1], U'A');
  EXPECT_EQ(order[27], U'a');
  EXPECT_EQ(order[53], U'0');
  EXPECT_EQ(order[63], U'!');
  EXPECT_EQ(order[95], U'\u2013');
  EXPECT_EQ(order[103], U'\u00D7');
  EXPECT_EQ(order[104], U'\u00C0');
  CharacterMap map = characterMap(order);
  // The one extra entry is the no-break space, which has no glyph of its own. Both spaces give 1
  // and not 0, because glyph 0 is .notdef.
  EXPECT_EQ(map.size(), order.size() + 1);
  for (auto [code, glyph] : map)
    if (code == 0xA0 || code == 0x20) {
      EXPECT_EQ(glyph, 1) << "the no-break space shares the space's glyph";
    }
  // The first text breaks the code-point order, the second names a mark in neither set.
  EXPECT_THROW(parseAccented("U+00E9 e acute\nU+00C0 A grave\n", "a.txt"), std::runtime_error);
  EXPECT_THROW(parseAccented("U+00E9 e hook\n", "a.txt"), std::runtime_error);
  EXPECT_EQ(fontFileName("Quilora Fast Rough"), "QuiloraFastRough-Regular.ttf");
}

// Reads four bytes with the highest first, as TrueType stores its numbers. The caller keeps at + 3
// inside the data.
std::uint32_t wordAt(const std::vector<std::uint8_t>& d, std::size_t at) {
  return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}

TEST(TrueType, WritesTenTablesWithTheChecksumAdjustment) {
  std::vector<FontGlyph> glyphs(2);
  glyphs[0] = {".notdef", {{{0, 0}, {0, 700}, {500, 700}, {500, 0}}}, 520};
  glyphs[1] = {"space", {}, 290};
  FontNames names{"(c)", "Test", "Regular", "Test-1", "Version 1.000", "Test", "Me", "Free"};
  std::vector<std::uint8_t> font = writeTrueType(glyphs, {{U' ', 1}}, names, FontMetrics{});
  EXPECT_EQ(wordAt(font, 0), 0x00010000u);
  EXPECT_EQ(font[4] << 8 | font[5], 10);
  // The loop below reads whole words, so the length has to be a multiple of four.
  EXPECT_EQ(font.size() % 4, 0u);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < font.size(); i += 4) sum += wordAt(font, i);
  // TrueType sets this total for a whole font file once the adjustment in "head" is filled in. The
  // sum is meant to wrap at 32 bits.
  EXPECT_EQ(sum, 0xB1B0AFBAu);
  std::string tags;
  // The table directory starts at byte 12 with 16 bytes an entry, the tag first. Tags are sorted
  // by byte value, which puts the capitals of "OS/2" ahead of the small letters.
  for (int i = 0; i < 10; ++i) tags += std::string(reinterpret_cast<const char*>(&font[12 + 16 * i]), 4) + " ";
  EXPECT_EQ(tags, "OS/2 cmap glyf head hhea hmtx loca maxp name post ");
}

TEST(TrueType, RefusesWhatTheFormatCannotHold) {
  FontNames names{"(c)", "Test", "Regular", "Test-1", "Version 1.000", "Test", "Me", "Free"};
  std::vector<FontGlyph> first{{"space", {}, 290}};
  // Glyph 0 has to be .notdef, and here it is the space.
  EXPECT_THROW(writeTrueType(first, {}, names, FontMetrics{}), std::runtime_error);
  std::vector<FontGlyph> far{{".notdef", {{{0, 0}, {0, 40000}, {10, 0}}}, 520}};
  // Coordinates are signed 16-bit numbers, so 40000 is past the limit of 32767.
  EXPECT_THROW(writeTrueType(far, {}, names, FontMetrics{}), std::runtime_error);
  std::vector<FontGlyph> ok{{".notdef", {}, 520}};
  // The map points at glyph 3 in a font that has only glyph 0.
  EXPECT_THROW(writeTrueType(ok, {{U'a', 3}}, names, FontMetrics{}), std::runtime_error);
  FontNames accented = names;
  accented.family = "Tést";
  EXPECT_THROW(writeTrueType(ok, {}, accented, FontMetrics{}), std::runtime_error) << "Macintosh Roman names are ASCII here";
}

}  // namespace
}  // namespace fonts
