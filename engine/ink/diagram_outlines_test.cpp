/*
 * Pins the diagram outlines to exact numbers: corner lists for block arrows, chevrons and ribbons,
 * option reading from JSON, and the text and sample counts of clouds. The clean cloud is compared
 * with one fixed string, while the redrawn levels are checked by counting path commands and by
 * comparing seeds. Expected values are written out by hand, so a change to a ratio, a clamp or the
 * order of random draws shows up here.
 */
#include "ink/diagram_outlines.h"

#include <gtest/gtest.h>

#include "common/numbers.h"
#include "common/test_helpers.h"

namespace qs {
namespace {

using testing_support::countOf;

// The fallback head and shaft equal the defaults, so a case that names just a variant differs from
// the default arrow in its variant alone.
DiagramOptions with(std::string variant, double head = 0.24, double shaft = 0.48) {
  DiagramOptions o;
  o.variant = std::move(variant);
  o.head = head;
  o.shaft = shaft;
  return o;
}

TEST(DiagramOutline, ShapesOfEachVariant) {
  struct Case {
    double w, h;
    DiagramOptions options;
    std::vector<Point> points;
  };
  // For the default arrow at 200 x 100 the head takes 200 * 0.24 = 48, so it starts at x = 152,
  // and the shaft begins at y = 100 * (1 - 0.48) / 2 = 26. The 60 x 100 ribbon is widened to its
  // height, 100. Head 0.9 and shaft 0.05 clamp to 0.45 and 0.2, giving x = 110 and y = 40.
  const Case cases[] = {
      {200, 100, defaultDiagramOptions, {{0, 26}, {152, 26}, {152, 0}, {200, 50}, {152, 100}, {152, 74}, {0, 74}}},
      {200, 100, with("chevron"), {{0, 0}, {152, 0}, {200, 50}, {152, 100}, {0, 100}, {48, 50}}},
      {200, 100, with("ribbon"), {{0, 0}, {150, 0}, {200, 50}, {150, 100}, {0, 100}, {50, 50}}},
      {60, 100, with("ribbon"), {{0, 0}, {50, 0}, {100, 50}, {50, 100}, {0, 100}, {50, 50}}},
      {200, 100, with("block", 0.9, 0.05), {{0, 40}, {110, 40}, {110, 0}, {200, 50}, {110, 100}, {110, 60}, {0, 60}}},
      // Any other variant is a block arrow; a head or shaft that is no
      // number counts as the default.
      {200, 100, with("zigzag", std::nan(""), std::nan("")), {{0, 26}, {152, 26}, {152, 0}, {200, 50}, {152, 100}, {152, 74}, {0, 74}}},
      {200, 100, with("chevron", 0.01), {{0, 0}, {180, 0}, {200, 50}, {180, 100}, {0, 100}, {20, 50}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagramOutline(c.w, c.h, c.options), c.points) << c.options.variant << " " << c.w << " x " << c.h;
  }
}

TEST(DiagramOutline, OptionsFromARecordTakeOnlyKeysOfTheRightType) {
  const Json record = Json::object({{"variant", "chevron"}, {"head", "wide"}, {"shaft", 0.3}, {"cloud", 7}});
  const DiagramOptions o = diagramOptionsFrom(&record);
  EXPECT_EQ(o.variant, "chevron");
  // "wide" is a string and the 7 below is a number, so neither replaces its default.
  EXPECT_EQ(o.head, 0.24);
  EXPECT_EQ(o.shaft, 0.3);
  EXPECT_EQ(o.cloud, "cloud");
  EXPECT_EQ(diagramOptionsFrom(nullptr), defaultDiagramOptions);
  const Json notARecord("ribbon");
  EXPECT_EQ(diagramOptionsFrom(&notARecord), defaultDiagramOptions);
}

// The unit points scaled by 120 and 80: the start (0.2, 0.82) becomes 24.00 65.60, which also
// closes the seventh lobe.
const char* const kCleanCloud =
    "M 24.00 65.60 C 2.40 68.80 -3.60 46.40 12.00 38.40 C 2.40 20.00 24.00 8.00 40.80 18.40 C 45.60 -3.20 76.80 "
    "-2.40 82.80 15.20 C 102.00 3.20 123.60 20.00 110.40 36.00 C 132.00 48.80 117.60 70.40 96.00 64.00 C 93.60 "
    "81.60 61.20 84.80 51.60 70.40 C 40.80 80.80 18.00 79.20 24.00 65.60 Z";

TEST(CloudPath, CleanCloudAndThoughtBubbles) {
  EXPECT_EQ(cloudPath(120, 80), kCleanCloud);
  // The bubbles are written with full double precision, unlike the two-decimal lobes, hence the
  // long digits: (0.19 - 0.06) * 120 gives 15.600000000000001.
  EXPECT_EQ(cloudPath(120, 80, 0, 17.0, "thought"),
            std::string(kCleanCloud) +
                " M 15.600000000000001 84.80000000000001 a 7.199999999999999 4.8 0 1 0 14.399999999999999 0 a "
                "7.199999999999999 4.8 0 1 0 -14.399999999999999 0 Z M 8.16 96 a 3.84 2.56 0 1 0 7.68 0 a 3.84 2.56 "
                "0 1 0 -7.68 0 Z");
  // At level 0 the draws change nothing, whatever the seed.
  for (double seed : {0.0, 5.0, 1103527590.0}) EXPECT_EQ(cloudPath(120, 80, 0, seed), kCleanCloud);
  // Any variant but "cloud" is a thought bubble.
  EXPECT_EQ(cloudPath(120, 80, 0, 17.0, "bubbles"), cloudPath(120, 80, 0, 17.0, "thought"));
}

TEST(CloudPath, SketchyCloudsAreResampledPerLobe) {
  const CloudSamples small = cloudSamples(120, 80, 1, 17.0);
  // A lobe gets its control polygon's length / 15 rounded up, but at least 5; the clean first lobe
  // measures about 62, so it gets 5.
  EXPECT_EQ(small.perSegment, (std::vector<int>{5, 5, 5, 5, 5, 5, 5}));
  EXPECT_EQ(small.points.size(), 35u);
  EXPECT_EQ(cloudSamples(400, 300, 2, 17.0).perSegment, (std::vector<int>{15, 16, 17, 17, 17, 16, 13}));
  // The first sample is the jittered start point as the base outline wrote
  // it, with two decimals.
  EXPECT_EQ(parseNumberText(fixedText(small.points[0].x, 2)), small.points[0].x);
  EXPECT_NE(small.points[0].x, 24.0);
  const std::string one = cloudPath(120, 80, 1, 17.0);
  EXPECT_EQ(countOf(one, " C "), 35u);
  EXPECT_EQ(countOf(one, "M "), 1u);
  const std::string two = cloudPath(400, 300, 2, 17.0, "thought");
  // The lobe counts above add up to 111, and level 2 draws the loop twice. The four "M " are those
  // two passes and the two bubbles.
  EXPECT_EQ(countOf(two, " C "), 2u * 111);
  EXPECT_EQ(countOf(two, " a "), 4u);
  EXPECT_EQ(countOf(two, "M "), 4u);
}

TEST(CloudPath, SeedIsSeventeenOnlyWhenAbsent) {
  EXPECT_EQ(cloudPath(120, 80, 1), cloudPath(120, 80, 1, 17.0));
  // Seed 0 is a seed of its own and must not fall back to 17.
  EXPECT_NE(cloudPath(120, 80, 1, 0.0), cloudPath(120, 80, 1, 17.0));
  EXPECT_NE(cloudPath(120, 80, 2, 4.0), cloudPath(120, 80, 2, 5.0));
  // Other levels draw the base outline.
  EXPECT_EQ(cloudPath(120, 80, 5, 17.0), kCleanCloud);
}

}  // namespace
}  // namespace qs
