/*
 * Pins the exact text that numbers are written as, the rounding to four decimals, and the strict
 * reading of number text. The tables sit on the edges where the code changes its path: notation
 * limits, exact ties, 2^53 and values that are not finite.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qs {
namespace {

TEST(NumberText, WritesLikeJavaScript) {
  struct Case {
    double value;
    const char* text;
  };
  // The notation turns on where the point falls: 1e20 has 21 whole digits and stays plain, 1e21
  // has 22 and takes an exponent. 2.5e-6 has no exact match within six decimals, so it goes
  // through the shortest digits, 25, with five zeros put before them.
  const Case cases[] = {
      {100, "100"},
      {-0.0, "0"},
      {0, "0"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {1e-7, "1e-7"},
      {1e-6, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {9007199254740992.0, "9007199254740992"},
      {9007199254740993.0 * 2, "18014398509481984"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-1.5e300, "-1.5e+300"},
      {12.3457, "12.3457"},
      {0.000123, "0.000123"},
      {2.5e-6, "0.0000025"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.text;
}

TEST(FixedText, RoundsTheExactBinaryValueWithTiesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // 0.125 scales to 12.5, an exact half, and goes up to 13. For -0.001 the sign is written before
  // rounding, and the digit 0 is padded to 000, giving "-0.00"; -0.0 isn't below zero, so it gets
  // no sign.
  const Case cases[] = {
      {0.125, 2, "0.13"},   // an exact tie
      {2.675, 2, "2.67"},   // the double lies below 2.675
      {1.005, 2, "1.00"},   // the double lies below 1.005
      {-0.001, 2, "-0.00"}, // a small negative value keeps its sign
      {-0.0, 2, "0.00"},
      {0.5, 0, "1"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {12.34567, 4, "12.3457"},
      {0.03125, 4, "0.0313"},
      {-0.03125, 4, "-0.0313"},
      {0.00015, 4, "0.0001"},
      {7, 4, "7.0000"},
      {1e21, 2, "1000000000000000000000.00"},
      {123456789.987654321, 2, "123456789.99"},
      {5e-324, 4, "0.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixedText(c.value, c.decimals), c.text) << c.text;
}

TEST(RoundTo4, StoresFourDecimalsAsTheNearestDouble) {
  struct Case {
    double value;
    const char* written;
  };
  // 1e15 + 0.5 scaled by 10^4 passes 2^53, so it takes the route through fixedText and
  // parseNumberText; the other values are divided by 10^4 directly.
  const Case cases[] = {
      {12.34567, "12.3457"}, {0.00015, "0.0001"}, {0.03125, "0.0313"}, {-0.03125, "-0.0313"},
      {-0.00004, "0"},       {61.5, "61.5"},      {1e15 + 0.5, "1000000000000000.5"},
      {123456789012.34567, "123456789012.3457"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(roundTo4(c.value)), c.written) << c.written;
  EXPECT_TRUE(std::isnan(roundTo4(std::nan(""))));
  EXPECT_TRUE(std::isinf(roundTo4(INFINITY)));
  // Rounding is stable: a rounded value rounds to itself.
  for (double v : {0.1, 12.3457, -7.0001, 99999.9999}) EXPECT_EQ(roundTo4(roundTo4(v)), roundTo4(v));
}

TEST(ParseNumberText, ReadsDecimalTextExactly) {
  EXPECT_EQ(parseNumberText("0.30000000000000004"), 0.1 + 0.2);
  EXPECT_EQ(parseNumberText("-1e-7"), -1e-7);
  EXPECT_EQ(parseNumberText("+2"), 2);
  EXPECT_EQ(parseNumberText(".5"), 0.5);
  EXPECT_EQ(parseNumberText("2.2250738585072011e-308"), 2.2250738585072011e-308);
  // These fail at different checks: "inf" and " 1" on their first character, "+-1" on a second
  // sign, and "1.5x" because the reading stops before the end.
  for (const char* bad : {"", "abc", "inf", "nan", "1.5x", "--1", "+-1", " 1"}) {
    EXPECT_FALSE(parseNumberText(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace qs
