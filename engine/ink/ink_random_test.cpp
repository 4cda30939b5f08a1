/*
 * Holds the seeded draws to exact values, since a stored seed must give the same outline again:
 * raw words and doubles from fixed seeds, the state each seeding rule starts from, and the range
 * of the draws. Without a usable seed no value can be fixed, so there the range is checked and
 * that two generators differ.
 */
#include "ink/ink_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qs {
namespace {

// From 17 the first shift gives 139281, the second 139280 and the third 4596240; next() takes one
// step a draw, so d begins with 4596240 / 4294967295 * 2 - 1.
TEST(InkRandom, StepsAndDrawsFromSeventeen) {
  InkRandom r(17);
  EXPECT_EQ(r.step(), 4596240u);
  EXPECT_EQ(r.step(), 1150042706u);
  EXPECT_EQ(r.step(), 1409999377u);
  InkRandom d(17);
  EXPECT_EQ(d.next(), -0.9978597089643263);
  EXPECT_EQ(d.next(), -0.46446963294047616);
  EXPECT_EQ(d.next(), -0.34341787485019715);
  // The centred draw is (x / 4294967295 - 0.5) * a.
  InkRandom c(17);
  EXPECT_EQ(c.nextCentred(2), (4596240.0 / 4294967295.0 - 0.5) * 2);
}

TEST(InkRandom, SeedingRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* rule;
    std::optional<double> seed;
    uint32_t state;
  };
  // Fractions are cut towards zero before the modulo: -7.5 becomes -7, then 4294967296 - 7 =
  // 4294967289.
  const Case cases[] = {
      {"seedOr17", 0.0, 17},           {"seedOr17", std::nullopt, 17},   {"seedOr17", 5.0, 5},
      {"seedOr17", -1.0, 4294967295u}, {"seedOr17", 4294967299.0, 3},    {"seedOr17", 7.9, 7},
      {"plainSeed", std::nullopt, 0},  {"plainSeed", 0.0, 0},            {"plainSeed", 1103527590.0, 1103527590u},
      {"seventeenWhenAbsent", 0.0, 0}, {"seventeenWhenAbsent", std::nullopt, 17},
      {"seventeenWhenAbsent", -7.5, 4294967289u}, {"plainSeed", nan, 0},
  };
  for (const Case& c : cases) {
    const std::string rule = c.rule;
    const InkRandom r = rule == "seedOr17"    ? InkRandom::seedOr17(c.seed)
                        : rule == "plainSeed" ? InkRandom::plainSeed(c.seed)
                                              : InkRandom::seventeenWhenAbsent(c.seed);
    EXPECT_EQ(r.state(), c.state) << rule << " " << (c.seed ? std::to_string(*c.seed) : "absent");
  }
}

// Shifts and xors of 0 give 0 again, so every draw is the low end of its range.
TEST(InkRandom, AZeroStateStaysZero) {
  InkRandom r(0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.next(), -1);
    EXPECT_EQ(r.nextCentred(3), -1.5);
  }
}

TEST(InkRandom, DrawsStayInTheirRanges) {
  InkRandom r(611429056);
  for (int i = 0; i < 10000; ++i) {
    const double s = r.next();
    ASSERT_GE(s, -1);
    ASSERT_LE(s, 1);
    const double c = r.nextCentred(0.018);
    ASSERT_GE(c, -0.009);
    ASSERT_LE(c, 0.009);
  }
}

// 48271 * 12345 = 595905495 is below 2^31, so the mask leaves it whole and the first draw is
// 595905495 / 2147483648.
TEST(PolygonRandom, SeededDrawsFrom12345) {
  PolygonRandom r(12345.0);
  EXPECT_TRUE(r.seeded());
  EXPECT_EQ(r.next(), 0.2774901199154556);
  EXPECT_EQ(r.next(), 0.7255784389562905);
  EXPECT_EQ(r.next(), 0.3968268590979278);
}

TEST(PolygonRandom, ANegativeSeedIsItsTwosComplementWord) {
  PolygonRandom a(-1.0), b(4294967295.0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.next(), b.next());
}

// 4294967296 is 2^32, whose word is 0, so it counts as no seed. Both generators advance one
// thread-local state in turn.
TEST(PolygonRandom, ZeroOrNoSeedIsUnseededAndNotReproducible) {
  for (std::optional<double> seed : {std::optional<double>(0.0), std::optional<double>(), std::optional<double>(4294967296.0)}) {
    PolygonRandom a(seed), b(seed);
    EXPECT_FALSE(a.seeded());
    bool differ = false;
    for (int i = 0; i < 8; ++i) {
      const double x = a.next(), y = b.next();
      ASSERT_GE(x, 0);
      ASSERT_LT(x, 1);
      differ = differ || x != y;
    }
    EXPECT_TRUE(differ);
  }
}

}  // namespace
}  // namespace qs
