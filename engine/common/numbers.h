// The two ways numbers become text, and the exact reading of number text.
//
// numberText writes the shortest decimal digits that read back as the same
// double, laid out as JavaScript's number-to-text does (plain notation from
// 1e-6 up to below 1e21, exponent notation outside, -0 as 0). fixedText
// writes a fixed count of decimals rounded from the exact binary value,
// exact ties away from zero. Every byte of stored drawings follows from
// these two rules.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

// Shortest round-trip text; "NaN", "Infinity" and "-Infinity" for values
// that are not finite.
std::string numberText(double x);
void appendNumberText(std::string& out, double x);

// Text with exactly `decimals` digits after the point (0 to 15).
std::string fixedText(double x, int decimals);

// The stored-number rounding: x rounded to 4 decimals by fixedText and read
// back as the nearest double. Values that are not finite are returned as
// they are (the writer turns them into null).
double roundTo4(double x);

// A double turned into an integer type without leaving the type's range:
// a value beyond it gives the nearest end, a value that is no number gives
// 0, and a fraction is cut off as a cast cuts it. Every conversion of a
// computed double to an integer in the engine goes through this.
template <typename Int>
Int clampedCast(double v) {
  static_assert(std::numeric_limits<Int>::is_integer);
  // Both ends are exact doubles or round up to the power of two just past
  // the top, so the comparisons below never let an out-of-range value by.
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (!(v == v)) return 0;
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

// Reads number text exactly (correctly rounded). The whole text must be a
// number in JSON/JavaScript decimal syntax (leading "+" and "." accepted);
// anything else gives nothing.
std::optional<double> parseNumberText(std::string_view text);

}  // namespace qs
