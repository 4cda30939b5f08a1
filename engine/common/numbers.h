// The two ways numbers become text, and the exact reading of number text.
//
// numberText writes the shortest decimal digits that read back as the same
// double, laid out as JavaScript's number-to-text does (plain notation from
// 1e-6 up to below 1e21, exponent notation outside, -0 as 0). fixedText
// writes a fixed count of decimals rounded from the exact binary value,
// exact ties away from zero. Every byte of stored drawings follows from
// these two rules.
#pragma once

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

// Reads number text exactly (correctly rounded). The whole text must be a
// number in JSON/JavaScript decimal syntax (leading "+" and "." accepted);
// anything else gives nothing.
std::optional<double> parseNumberText(std::string_view text);

}  // namespace qs
