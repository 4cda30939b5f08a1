#include "connectors/line_paths.h"

#include <gtest/gtest.h>

#include "common/path_data.h"

namespace qs {
namespace {

TEST(CatmullRomPath, ShortListsAndPolylines) {
  EXPECT_EQ(catmullRomPath({}, 0.5), "");
  EXPECT_EQ(catmullRomPath({{1, 2}}, 0.5), "");
  EXPECT_EQ(catmullRomPath({{0.1, 0.2}, {1e21, -3}}, 0.5), "M 0.1 0.2 L 1e+21 -3");
  EXPECT_EQ(catmullRomPath({{0, 0}, {10, 5}, {20.125, 0}}, 0), "M 0 0 L 10 5 L 20.125 0");
  EXPECT_EQ(catmullRomPath({{0, 0}, {10, 5}, {20.125, 0}}, -1), "M 0 0 L 10 5 L 20.125 0");
}

TEST(CatmullRomPath, UniformCurveThroughACorner) {
  EXPECT_EQ(catmullRomPath({{0, 0}, {100, 0}, {100, 100}}, 0.5),
            "M 0 0 C 16.67 0.00 83.33 -16.67 100.00 0.00 C 116.67 16.67 100.00 83.33 100.00 100.00");
}

TEST(CatmullRomPath, ExactBinaryHalvesRoundAwayFromZero) {
  // 0.125, 2.375 and -0.625 lie exactly halfway between two hundredths; a C
  // printf would give 0.12, 2.38 and -0.62.
  const std::string text = catmullRomPath({{0, 0}, {0.125, 2.375}, {-0.625, 0.875}}, 0.5);
  EXPECT_NE(text.find(" 0.13 2.38"), std::string::npos) << text;
  EXPECT_NE(text.find(" -0.63 0.88"), std::string::npos) << text;
}

TEST(MultiPointPath, HardCornersSplitTheCurve) {
  EXPECT_EQ(multiPointPath({{5, 5, false}}, 0.5), "");
  EXPECT_EQ(multiPointPath({{0, 0, true}, {10, 10, true}}, 1), "M 0 0 L 10 10");
  // Each run has two points, so the segments are straight whatever the
  // tension, and the corner is repeated as a zero-length segment.
  EXPECT_EQ(multiPointPath({{0, 0, false}, {50, 0, true}, {50, 50, false}}, 0.5), "M 0 0 L 50 0 L 50 0 L 50 50");
  // Hard flags on the first and last points change nothing.
  EXPECT_EQ(multiPointPath({{0, 0, true}, {100, 0, false}, {100, 100, true}}, 0.5),
            catmullRomPath({{0, 0}, {100, 0}, {100, 100}}, 0.5));
}

TEST(MultiPointPath, TensionZeroIsTheLineToolsPath) {
  const std::vector<LinePoint> pts{{0, 0, false}, {30, 40, false}, {60, 0, false}, {90, 40, false}};
  EXPECT_EQ(multiPointPath(pts, 0), "M 0 0 L 30 40 L 60 0 L 90 40");
}

TEST(MultiPointPath, TheTextReadsBackAsAbsoluteCommands) {
  const std::vector<LinePoint> pts{{0.1, 0.2, false}, {30, 40, false}, {60, 0, true}, {90, 40.5, false}, {120, 7, false}};
  const PathCommands commands = makePathSimpler(parsePath(multiPointPath(pts, 0.5)));
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[0], PathCommand('M', {0.1, 0.2}));
  EXPECT_EQ(commands[2].op, 'C');
  EXPECT_EQ(commands[3], PathCommand('L', {60, 0}));
  EXPECT_EQ(commands[5].op, 'C');
  EXPECT_EQ(commands[5][4], 120);
}

}  // namespace
}  // namespace qs
