/*
 * Pins the paper table, the page and pixel arithmetic, the rectangle helpers and the lenient
 * reading of settings to worked numbers. Most page tests build their input through one helper and
 * compare whole results, using exact equality where the values are exact in binary and a tolerance
 * elsewhere.
 */
#include "export/paper.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// The resolution comes before the margin, so a test that varies the margin has to spell out the
// dpi too. The defaults repeat those of PrintSettings.
PrintSettings settings(std::string size, std::string orientation = "landscape", double dpi = 150, double margin = 0.25) {
  PrintSettings s;
  s.size = std::move(size);
  s.orientation = std::move(orientation);
  s.dpi = dpi;
  s.margin = margin;
  return s;
}

TEST(PaperTable, TenSheetsInDialogOrderPortrait) {
  ASSERT_EQ(paperSizes.size(), 10u);
  const char* ids[] = {"letter", "ledger", "arch-a", "arch-b", "arch-c", "arch-d", "arch-e", "ansi-c", "ansi-d", "ansi-e"};
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(paperSizes[i].id, ids[i]);
    EXPECT_LE(paperSizes[i].width, paperSizes[i].height) << ids[i];
  }
  EXPECT_EQ(paperSize("ledger").name, "Ledger / Tabloid");
  // An id that is not in the table falls back to the first sheet.
  EXPECT_EQ(paperSize("a4").id, "letter");
}

TEST(PageGeometry, OrientationMarginAndAspect) {
  const PageGeometry g = pageGeometry(settings("letter"));
  EXPECT_EQ(g.width, 11);
  EXPECT_EQ(g.height, 8.5);
  EXPECT_EQ(g.innerWidth, 10.5);
  EXPECT_EQ(g.innerHeight, 8);
  // 10.5 / 8, the sheet less a quarter inch on every side.
  EXPECT_DOUBLE_EQ(printableAspect(settings("letter")), 1.3125);
  EXPECT_NEAR(printableAspect(settings("letter", "portrait")), 8.0 / 10.5, 1e-15);
  // Anything other than "landscape" is portrait.
  EXPECT_EQ(pageGeometry(settings("letter", "sideways")).width, 8.5);
  // A margin of 5 is cut to a quarter of the shorter side, 8.5 / 4; a negative one rises to 0.
  EXPECT_EQ(pageGeometry(settings("letter", "landscape", 150, 5)).margin, 2.125);
  EXPECT_EQ(pageGeometry(settings("letter", "landscape", 150, -1)).margin, 0);
  EXPECT_EQ(pageGeometry(settings("a4")).width, 11);
}

TEST(PagePixelBudget, TellingRows) {
  struct Row {
    const char* size;
    double dpi;
    int width, height;
    bool limited;
    int shownDpi;  // rounded down, as the dialog shows it
  };
  // Rows marked true hit the pixel cap. ARCH C is 432 square inches, so its cap is sqrt(24e6 /
  // 432), about 235.7 dpi, giving 5657 x 4243. ARCH E is capped at about 117.9, so asking for 150
  // or 300 gives the same sheet.
  const Row rows[] = {
      {"letter", 96, 1056, 816, false, 96},    {"letter", 150, 1650, 1275, false, 150},
      {"letter", 300, 3300, 2550, false, 300}, {"arch-c", 96, 2304, 1728, false, 96},
      {"arch-c", 150, 3600, 2700, false, 150}, {"arch-c", 300, 5657, 4243, true, 235},
      {"arch-d", 96, 3456, 2304, false, 96},   {"arch-d", 150, 5400, 3600, false, 150},
      {"arch-d", 300, 6000, 4000, true, 166},  {"arch-e", 96, 4608, 3456, false, 96},
      {"arch-e", 150, 5657, 4243, true, 117},  {"arch-e", 300, 5657, 4243, true, 117},
      {"ansi-e", 96, 4224, 3264, false, 96},   {"ansi-e", 150, 5573, 4306, true, 126},
      {"ansi-e", 300, 5573, 4306, true, 126},  {"ansi-c", 300, 5573, 4306, true, 253},
      {"ansi-d", 300, 6090, 3941, true, 179},
  };
  for (const Row& r : rows) {
    const PixelBudget b = pagePixelBudget(settings(r.size, "landscape", r.dpi));
    EXPECT_EQ(b.width, r.width) << r.size << " " << r.dpi;
    EXPECT_EQ(b.height, r.height) << r.size << " " << r.dpi;
    EXPECT_EQ(b.limited, r.limited) << r.size << " " << r.dpi;
    EXPECT_EQ(static_cast<int>(std::floor(b.dpi)), r.shownDpi) << r.size << " " << r.dpi;
    // Each side is rounded on its own, which can push the product slightly over: 5657 x 4243 is
    // 24,002,651.
    EXPECT_LE(double(b.width) * b.height, kPagePixelCap * 1.001);
    // The cap does not depend on the orientation.
    const PixelBudget p = pagePixelBudget(settings(r.size, "portrait", r.dpi));
    // Swapping the sides leaves the area, and so the capped resolution, exactly the same.
    EXPECT_EQ(p.width, r.height);
    EXPECT_EQ(p.dpi, b.dpi);
  }
  // The largest of these, ARCH B, needs 3600 x 5400 = 19.44 million pixels at 300 dpi, still under
  // the cap.
  for (const char* small : {"letter", "ledger", "arch-a", "arch-b"}) {
    EXPECT_FALSE(pagePixelBudget(settings(small, "landscape", 300)).limited) << small;
  }
  EXPECT_FALSE(pagePixelBudget(settings("ansi-c", "landscape", 150)).limited);
  EXPECT_DOUBLE_EQ(pagePixelBudget(settings("arch-d", "landscape", 300)).dpi, std::sqrt(24e6 / (36.0 * 24)));
}

TEST(PagePixelBudget, RequestedResolutionIsClamped) {
  // 600 becomes 300 before the cap is applied, and Letter's cap is near 506 dpi, so the page is
  // not reported as limited.
  const PixelBudget high = pagePixelBudget(settings("letter", "landscape", 600));
  EXPECT_EQ(high.dpi, 300);
  EXPECT_FALSE(high.limited);
  EXPECT_EQ(pagePixelBudget(settings("letter", "landscape", 10)).dpi, 72);
  // A stored resolution that is no number takes the default.
  EXPECT_EQ(pagePixelBudget(settings("letter", "landscape", NAN)).dpi, 150);
}

TEST(ContainFit, GrowsShrinksAndCentres) {
  // The scale is min(1000 / 200, 1000 / 100) = 5; the 500 left over vertically is split evenly
  // above and below.
  FitResult f = containFit({0, 0, 200, 100}, 1000, 1000);
  EXPECT_EQ(f.width, 1000);
  EXPECT_EQ(f.height, 500);
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.y, 250);
  // Zero sides count as 1 for the scale only, so the result is an empty rectangle at the centre of
  // the box.
  f = containFit({0, 0, 0, 0}, 1000, 800);
  EXPECT_EQ(f.width, 0);
  EXPECT_EQ(f.height, 0);
  EXPECT_EQ(f.x, 500);
  EXPECT_EQ(f.y, 400);
  // Margin 0.5 on Letter landscape at 150 dpi: a square region is 1125 high.
  const PixelBudget b = pagePixelBudget(settings("letter", "landscape", 150, 0.5));
  const double margin = pageGeometry(settings("letter", "landscape", 150, 0.5)).margin * b.dpi;
  EXPECT_EQ(margin, 75);
  // The printable box is 1500 x 1125, so the height decides. The region's centre, margin included,
  // must fall on 825, half the 1650 pixel sheet.
  f = containFit({0, 0, 300, 300}, b.width - 2 * margin, b.height - 2 * margin);
  EXPECT_EQ(f.height, 1125);
  EXPECT_EQ(margin + f.x + f.width / 2, 825);
}

TEST(AspectLockedRect, OpensTowardsThePointer) {
  // Moving 60 left and 30 down matches aspect 2 exactly, and the start point becomes the top right
  // corner.
  Box r = aspectLockedRect({100, 100}, {40, 130}, 2);
  EXPECT_EQ(r, (Box{40, 100, 60, 30}));
  r = aspectLockedRect({100, 100}, {100, 100}, 2);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.height, 0);
  // Here the vertical move decides: 50 * 2 = 100 wide, opening upwards from the start.
  r = aspectLockedRect({0, 0}, {10, -50}, 2);
  EXPECT_EQ(r, (Box{0, -50, 100, 50}));
}

TEST(MapCanvasRect, BothWaysAreInverses) {
  const Matrix vp{2, 0, 0, 2, 50, 20};
  const Box client{10, 60, 800, 600};
  const Box screen = mapCanvasRect({0, 0, 100, 50}, vp, client, 800, 600, true);
  // Left is 0 * 2 + 50 + 10 = 60 and top is 0 * 2 + 20 + 60 = 80; the sizes only double, since
  // offsets do not affect them.
  EXPECT_EQ(screen, (Box{60, 80, 200, 100}));
  EXPECT_EQ(mapCanvasRect(screen, vp, client, 800, 600, false), (Box{0, 0, 100, 50}));
  // A display scale of 0.5 halves the client pixels.
  const Box half = mapCanvasRect({0, 0, 100, 50}, vp, {10, 60, 400, 300}, 800, 600, true);
  // The viewport offset shrinks with the display but the client box's corner does not: 50 * 0.5 +
  // 10 = 35 and 20 * 0.5 + 60 = 70.
  EXPECT_EQ(half, (Box{35, 70, 100, 50}));
}

TEST(PrintSettingsRecord, MissingOrWrongFieldsTakeTheDefaults) {
  // The margin is a string where a number is expected, so it alone reverts to its default while
  // its neighbours are kept.
  const auto parsed = parseJson(R"({"size":"arch-d","orientation":"portrait","margin":"wide","dpi":300})");
  ASSERT_TRUE(parsed.ok);
  const PrintSettings s = printSettingsFrom(parsed.value);
  EXPECT_EQ(s.size, "arch-d");
  EXPECT_EQ(s.orientation, "portrait");
  EXPECT_EQ(s.margin, 0.25);
  EXPECT_EQ(s.dpi, 300);
  EXPECT_EQ(s.background, "white");
  EXPECT_EQ(printSettingsFrom(Json()).size, "letter");
}

}  // namespace
}  // namespace qs
