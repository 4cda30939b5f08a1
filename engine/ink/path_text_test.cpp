#include "ink/path_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/numbers.h"
#include "ink/ink_random.h"

namespace qs {
namespace {

TEST(PathText, TheTwoForms) {
  const PathCommands c = {PathCommand{'M', {0, -0.5}}, PathCommand{'C', {1, 2, 3, 4, 5, 6}}, PathCommand{'L', {5, 6}},
                          PathCommand{'Z', {}}};
  EXPECT_EQ(sketchyText(c), "M0 -0.5 C1 2, 3 4, 5 6 L5 6 Z");
  EXPECT_EQ(spacedText(c), "M 0 -0.5 C 1 2 3 4 5 6 L 5 6 Z");
  EXPECT_EQ(spacedText({PathCommand{'a', {7.2, 4.8, 0, 1, 0, -14.4, 0}}}), "a 7.2 4.8 0 1 0 -14.4 0");
  EXPECT_TRUE(finiteCommands(c));
  EXPECT_FALSE(finiteCommands({PathCommand{'M', {0, std::numeric_limits<double>::infinity()}}}));
  EXPECT_FALSE(finiteCommands({PathCommand{'C', {1, 2, 3, 4, 5, std::nan("")}}}));
}

// The value of the two-decimal text without the text: the same double as
// reading fixedText back, sign of zero included, for ties, near-ties and
// values of every size.
TEST(PathText, TwoDecimalValueIsTheTextReadBack) {
  auto same = [](double x) {
    const double want = parseNumberText(fixedText(x, 2)).value();
    const double got = twoDecimalValue(x);
    return std::memcmp(&want, &got, sizeof got) == 0;
  };
  for (double x : {0.0, -0.0, 0.125, -0.125, 1.005, 2.675, 0.005, -0.005, -0.001, 0.015, 1e-300, 65.6, 123.455,
                   9.995, 99.995, 1e12 + 0.005, 9.999999999999e12, 1e13, 1e15 + 0.25, 1e300, -1e300, 5e-324}) {
    EXPECT_TRUE(same(x)) << fixedText(x, 2) << " from " << numberText(x);
  }
  InkRandom r(611429056);
  for (int i = 0; i < 200000; ++i) {
    // Values with three decimals sit next to the ties, eighths on them.
    const double scale = std::pow(10.0, std::floor((r.next() + 1) * 6));
    const double x = i % 3 == 0   ? std::round(r.next() * scale * 1000) / 1000
                     : i % 3 == 1 ? std::floor(r.next() * scale) + std::floor((r.next() + 1) * 4) / 8
                                  : r.next() * scale;
    ASSERT_TRUE(same(x)) << numberText(x);
  }
}

}  // namespace
}  // namespace qs
