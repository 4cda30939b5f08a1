/*
 * Follows line styles and hatches from plain numbers to drawn output. The dash tests check the
 * arrays and the way back to a style name; the tile tests check the geometry, then the operations
 * it becomes, which decode() splits into codes and operands. The fill tests run an engine on a
 * test platform that records rasters and decodes, which shows when a tile is made, shared or still
 * awaited. Recorded sizes stand for the scale: units times pixels per unit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas/display_list.h"
#include "canvas/rect.h"
#include "core/drawing_engine.h"
#include "core/test_engine.h"
#include "ink/hatch_tiles.h"

namespace qs {
namespace {

using testing_support::EngineFixture;
using Dash = std::optional<std::vector<double>>;

TEST(LineDash, DashArraysScaleWithTheWidth) {
  struct Case {
    const char* style;
    double width;
    Dash dash;
  };
  // Width 3 is past most floors (3 * 3.5 = 10.5, 3 * 0.08 = 0.24), but a dotdash's long dash keeps
  // its floor of 16 because 3 * 5 is only 15. NaN and infinity count as width 0 and so give the
  // floors.
  const Case cases[] = {
      {"dashed", 3, std::vector<double>{15, 10.5}},
      {"dotted", 3, std::vector<double>{0.24, 10.5}},
      {"dotdash", 3, std::vector<double>{16, 10.5, 0.24, 10.5}},
      {"dashed", 1, std::vector<double>{14, 9}},
      {"dotted", 1, std::vector<double>{0.1, 9}},
      {"dotdash", 10, std::vector<double>{50, 35, 0.8, 35}},
      {"solid", 3, std::nullopt},
      {"wavy", 3, std::nullopt},
      {"dashed", std::numeric_limits<double>::quiet_NaN(), std::vector<double>{14, 9}},
      {"dotted", std::numeric_limits<double>::infinity(), std::vector<double>{0.1, 9}},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawingEngine::lineDash(c.style, c.width), c.dash) << c.style << " " << c.width;
}

TEST(LineDash, StyleReadBackFromDashArrays) {
  struct Case {
    Dash dash;
    const char* style;
  };
  // The limit between dotted and dashed is a fifth of the gap and is exclusive: with a gap of 10,
  // 1.999 is dotted and 2 is dashed. A single length reads as dashed, and three or more as
  // dotdash.
  const Case cases[] = {
      {std::vector<double>{0.24, 10.5}, "dotted"},     {std::vector<double>{15, 10.5}, "dashed"},
      {std::vector<double>{6, 4}, "dashed"},           {std::vector<double>{1, 2, 3, 4}, "dotdash"},
      {std::vector<double>{1, 2, 3}, "dotdash"},       {std::vector<double>{}, "solid"},
      {std::nullopt, "solid"},                         {std::vector<double>{5}, "dashed"},
      {std::vector<double>{1.999, 10}, "dotted"},      {std::vector<double>{2, 10}, "dashed"},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawingEngine::lineStyleFromDash(c.dash), c.style);
}

TEST(LineDash, EveryStyleReadsBackAsItselfAtEveryWidth) {
  for (const char* style : {"solid", "dashed", "dotted", "dotdash"}) {
    // 1.25 is where the dot leaves its floor (1.25 * 0.08 = 0.1), and 2.57 lies just under the
    // width where the gap does (2.57 * 3.5 = 8.995). Zero and negative widths stay on the floors.
    for (double w : {0.0, 0.1, 0.5, 1.0, 1.25, 2.57, 3.0, 4.0, 8.0, 12.0, 40.0, 250.0, -3.0}) {
      EXPECT_EQ(DrawingEngine::lineStyleFromDash(DrawingEngine::lineDash(style, w)), style) << style << " " << w;
    }
  }
}

TEST(HatchTiles, SizesWidthsAndMarks) {
  struct Case {
    const char* id;
    double units, lineWidth;
    size_t marks;
  };
  // An unknown id, like "none" and "solid", gets the 16-unit tile with no marks instead of an
  // error.
  const Case cases[] = {
      {"diagonal", 48, 3, 1}, {"crosshatch", 48, 3, 1}, {"earth", 48, 3, 3},
      {"concrete", 16, 1, 8}, {"brick", 16, 1, 1},      {"plaid", 16, 1, 0},
      {"none", 16, 1, 0},     {"solid", 16, 1, 0},
  };
  for (const Case& c : cases) {
    const HatchTileGeometry t = hatchTileGeometry(c.id);
    EXPECT_EQ(t.units, c.units) << c.id;
    EXPECT_EQ(t.lineWidth, c.lineWidth) << c.id;
    EXPECT_EQ(t.marks.size(), c.marks) << c.id;
  }
  // A mark of kind Lines holds many segments, so the mark counts above say nothing about these:
  // crosshatch is one mark with twice the lines of diagonal.
  EXPECT_EQ(hatchTileGeometry("diagonal").marks[0].lines.size(), 5u);
  EXPECT_EQ(hatchTileGeometry("crosshatch").marks[0].lines.size(), 10u);
  EXPECT_EQ(hatchTileGeometry("brick").marks[0].lines.size(), 6u);
  // Concrete: six dots first, then two triangles.
  const auto concrete = hatchTileGeometry("concrete").marks;
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(concrete[i].kind, HatchMark::Kind::Dot);
  EXPECT_EQ(concrete[6].kind, HatchMark::Kind::Triangle);
  // The top corner comes first, then the base, 1.6 to either side of x = 7. The order matters,
  // since the drawn path starts at the first corner.
  EXPECT_EQ(concrete[6].triangle(), (std::array<Point, 3>{{{7, 6.4}, {8.6, 9.6}, {5.4, 9.6}}}));
  const auto earth = hatchTileGeometry("earth").marks;
  EXPECT_EQ(earth[0].kind, HatchMark::Kind::Lines);
  EXPECT_EQ(earth[2].centre, (Point{36, 36}));
  EXPECT_EQ(earth[2].radius, 1.6);
  EXPECT_EQ(hatchPatterns[3].id, "crosshatch");
  EXPECT_EQ(hatchPatterns[3].label, "Cross");
}

// The operations of a display list with their operands.
std::vector<std::pair<DrawOp, std::vector<double>>> decode(const DisplayList& list) {
  // Operand counts for each code, which must agree with what DisplayList writes: one wrong count
  // makes the loop below read operands as codes from there on. Codes such as Save, BeginPath and
  // ClosePath take none and fall to the default.
  auto arity = [](DrawOp op) -> size_t {
    switch (op) {
      case DrawOp::Transform: case DrawOp::CurveTo: case DrawOp::FillText: return 6;
      case DrawOp::Alpha: case DrawOp::Composite: return 1;
      case DrawOp::MoveTo: case DrawOp::LineTo: case DrawOp::FillColour: return 2;
      case DrawOp::QuadTo: return 4;
      case DrawOp::Ellipse: case DrawOp::DotGrid: case DrawOp::LineGrid: return 7;
      case DrawOp::FillPattern: case DrawOp::DrawPicture: return 9;
      case DrawOp::FillRect: return 5;
      case DrawOp::Stroke: return 8;
      default: return 0;
    }
  };
  std::vector<std::pair<DrawOp, std::vector<double>>> out;
  const auto& ops = list.ops();
  for (size_t i = 0; i < ops.size();) {
    const auto op = static_cast<DrawOp>(static_cast<int>(ops[i++]));
    size_t n = arity(op);
    // A stroke varies in length: its eighth operand is the number of dash lengths that follow it.
    if (op == DrawOp::Stroke) n += static_cast<size_t>(ops[i + 7]);
    out.push_back({op, std::vector<double>(ops.begin() + static_cast<long>(i), ops.begin() + static_cast<long>(i + n))});
    i += n;
  }
  return out;
}

TEST(HatchTiles, DrawnInTheColourAtTheScale) {
  DisplayList list;
  drawHatchTile(list, hatchTileGeometry("earth"), "#ff0000", 2);
  const auto ops = decode(list);
  std::vector<DrawOp> codes;
  for (const auto& [op, args] : ops) codes.push_back(op);
  std::vector<DrawOp> want = {DrawOp::Save, DrawOp::Transform, DrawOp::BeginPath};
  // Earth's five lines share one path and one stroke, while each of its two dots is a path and a
  // fill of its own.
  for (int i = 0; i < 5; ++i) want.insert(want.end(), {DrawOp::MoveTo, DrawOp::LineTo});
  want.insert(want.end(), {DrawOp::Stroke, DrawOp::BeginPath, DrawOp::Ellipse, DrawOp::FillColour, DrawOp::BeginPath,
                           DrawOp::Ellipse, DrawOp::FillColour, DrawOp::Restore});
  EXPECT_EQ(codes, want);
  // The scale enters only through the transform; the operands after it stay in tile units, hence
  // -48 and 48 rather than doubled values.
  EXPECT_EQ(ops[1].second, (std::vector<double>{2, 0, 0, 2, 0, 0}));
  EXPECT_EQ(ops[3].second, (std::vector<double>{-48, 48}));
  EXPECT_EQ(ops[4].second, (std::vector<double>{0, 0}));
  // Colour 0, width 3, round caps, no dashes.
  const auto& stroke = ops[13].second;
  EXPECT_EQ(stroke[0], 0);
  EXPECT_EQ(stroke[1], 3);
  EXPECT_EQ(stroke[2], 1);
  EXPECT_EQ(stroke[7], 0);
  EXPECT_EQ(ops[15].second, (std::vector<double>{12, 12, 1.6, 1.6, 0, 2 * M_PI, 0}));
  // The stroke and both fills use the colour, yet it is listed once; operations refer to it by
  // index.
  EXPECT_EQ(list.strings(), std::vector<std::string>{"#ff0000"});

  DisplayList concrete;
  drawHatchTile(concrete, hatchTileGeometry("concrete"), "#00ff00", 3);
  // Read from the end: Restore, Stroke, ClosePath, two LineTo, then the MoveTo at the last
  // triangle's first corner.
  const auto c = decode(concrete);
  // Six filled dots, then two stroked triangles of width 1.
  EXPECT_EQ(c[c.size() - 2].first, DrawOp::Stroke);
  EXPECT_EQ(c[c.size() - 2].second[1], 1);
  EXPECT_EQ(c[c.size() - 3].first, DrawOp::ClosePath);
  EXPECT_EQ(c[c.size() - 6].second, (std::vector<double>{13, 10.7}));

  DisplayList empty;
  drawHatchTile(empty, hatchTileGeometry("plaid"), "#00ff00", 2);
  EXPECT_EQ(decode(empty).size(), 3u);  // save, transform, restore
}

TEST(HatchFill, SolidNoneAndTiles) {
  EngineFixture f;
  EXPECT_EQ(f.engine->hatchFill("solid", "#ff0000").kind, Paint::Kind::Text);
  EXPECT_EQ(f.engine->hatchFill("solid", "#ff0000").text, "#ff0000");
  EXPECT_EQ(f.engine->hatchFill("none", "#ff0000").text, "transparent");
  const Paint p = f.engine->hatchFill("diagonal", "#ff0000");
  ASSERT_EQ(p.kind, Paint::Kind::Pattern);
  EXPECT_EQ(p.pattern->source, "data:image/png;base64,test-96x96");
  EXPECT_EQ(p.pattern->repeat, "repeat");
  EXPECT_EQ(p.pattern->patternTransform, (Matrix{0.5, 0, 0, 0.5, 0, 0}));
  EXPECT_EQ(p.pattern->offsetX, 0);
  // One raster after four calls: solid and none return a plain colour without making a tile.
  // Diagonal is 48 units at 2 pixels each, hence 96.
  ASSERT_EQ(f.platform->rasters.size(), 1u);
  EXPECT_EQ(f.platform->rasters[0].width, 96);
  EXPECT_EQ(f.platform->rasters[0].height, 96);
  EXPECT_EQ(f.platform->rasters[0].strings, std::vector<std::string>{"#ff0000"});
  // An id without a tile still fills with an empty 16-unit tile.
  EXPECT_EQ(f.engine->hatchFill("plaid", "#ff0000").pattern->source, "data:image/png;base64,test-32x32");
}

// Either half of the key makes a new tile: the second brick differs only in colour, earth only in
// hatch. Rasters are recorded in call order, so index 1 is the 32-pixel brick and index 2 the
// 96-pixel earth.
TEST(HatchFill, TilesAreMadeOncePerHatchAndColour) {
  EngineFixture f;
  f.engine->hatchFill("brick", "#112233");
  f.engine->hatchFill("brick", "#112233");
  EXPECT_EQ(f.platform->rasters.size(), 1u);
  EXPECT_EQ(f.platform->decodedUrls.size(), 1u);
  f.engine->hatchFill("brick", "#445566");
  f.engine->hatchFill("earth", "#112233");
  EXPECT_EQ(f.platform->rasters.size(), 3u);
  EXPECT_EQ(f.platform->rasters[1].width, 32);
  EXPECT_EQ(f.platform->rasters[2].width, 96);
}

// A platform whose tiles are real PNG pictures, decoded when flushed.
class PngTiles : public TestPlatform {
 public:
  std::string rasterizePng(const DisplayList& list, int width, int height) override {
    // Called for the record it keeps of the raster; its text is replaced by one fixed picture,
    // whatever the list or size.
    TestPlatform::rasterizePng(list, width, height);
    return "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  }
};

// With decoding deferred, both patterns are made without a tile and wait on the same cache entry.
// The flush decodes one picture, and the callback gives its tile to both.
TEST(HatchFill, PatternsHandedOutBeforeDecodingGetTheTile) {
  auto platform = std::make_shared<PngTiles>();
  platform->deferDecoding = true;
  DrawingEngine engine(platform);
  const Paint first = engine.hatchFill("crosshatch", "#abcdef");
  const Paint second = engine.hatchFill("crosshatch", "#abcdef");
  EXPECT_FALSE(first.paints());
  EXPECT_EQ(platform->flushPictures(), 1u);
  EXPECT_TRUE(first.paints());
  EXPECT_TRUE(second.paints());
  EXPECT_EQ(first.pattern->tile, second.pattern->tile);
  // Made after decoding, so it takes the tile straight from the cache entry and never waits; the
  // decode count stays at 1.
  const Paint later = engine.hatchFill("crosshatch", "#abcdef");
  EXPECT_TRUE(later.paints());
  EXPECT_EQ(platform->decodedUrls.size(), 1u);

  // A rectangle filled with it draws the tile from its box corner.
  Rect r;
  r.width = 40;
  r.height = 20;
  r.fill = later;
  DisplayList out;
  r.render(out);
  size_t patterned = 0;
  for (const auto& [op, args] : decode(out)) {
    if (op != DrawOp::FillPattern) continue;
    ++patterned;
    EXPECT_EQ(args[0], later.pattern->tile->picture().handle);
    // The tile at half size from the box's top-left corner (-w/2, -h/2).
    EXPECT_EQ((std::vector<double>(args.begin() + 2, args.begin() + 8)), (std::vector<double>{0.5, 0, 0, 0.5, -20, -10}));
  }
  // Without this count the loop would also pass on a list that holds no pattern fill.
  EXPECT_EQ(patterned, 1u);
}

// The hatch turns the style's fill colour into a pattern: concrete is 16 units, so 32 pixels. The
// dash comes from the style's line style and width, with the long dash at its floor of 16.
TEST(HatchFill, TheEngineStyleUsesIt) {
  EngineFixture f;
  f.engine->style.fill = "#b4a1ed";
  f.engine->style.fillHatch = "concrete";
  const Paint p = f.engine->resolveFill();
  ASSERT_EQ(p.kind, Paint::Kind::Pattern);
  EXPECT_EQ(p.pattern->source, "data:image/png;base64,test-32x32");
  f.engine->style.lineStyle = "dotdash";
  f.engine->style.strokeWidth = 3;
  EXPECT_EQ(f.engine->dash(), (Dash{std::vector<double>{16, 10.5, 0.24, 10.5}}));
}

// Previews use 3 pixels per unit, so 48 units give 144 and 16 give 48. Called without a colour
// they draw in the default "#c8c8d0", and for none and solid they return before any raster is
// made.
TEST(HatchPreview, TilesAtThreeTimesAndNothingForPlainFills) {
  EngineFixture f;
  EXPECT_EQ(f.engine->hatchPreview("none"), "");
  EXPECT_EQ(f.engine->hatchPreview("solid"), "");
  EXPECT_TRUE(f.platform->rasters.empty());
  EXPECT_EQ(f.engine->hatchPreview("diagonal"), "data:image/png;base64,test-144x144");
  EXPECT_EQ(f.engine->hatchPreview("brick"), "data:image/png;base64,test-48x48");
  EXPECT_EQ(f.platform->rasters.back().strings, std::vector<std::string>{"#c8c8d0"});
  EXPECT_EQ(f.engine->hatchTile("diagonal", "#000000", 2), "data:image/png;base64,test-96x96");
}

}  // namespace
}  // namespace qs
