#include "ink/path_text.h"

#include <cmath>

#include "common/numbers.h"

namespace qs {

bool finiteCommands(const PathCommands& commands) {
  // x * 0 is 0 for every finite x and NaN otherwise.
  double zero = 0;
  for (const PathCommand& c : commands) {
    for (int i = 0; i < c.argc; ++i) zero += c.args[static_cast<size_t>(i)] * 0;
  }
  return zero == 0;
}

namespace {

// The exact error of the product a x 100 rounded to p (Dekker's product,
// with 100 needing no split): a x 100 = p + error exactly.
double productError(double a, double p) {
  const double c = 134217729.0 * a;
  const double high = c - (c - a);
  const double low = a - high;
  return (high * 100 - p) + low * 100;
}

}  // namespace

double twoDecimalValue(double x) {
  const double magnitude = std::fabs(x);
  // Far beyond any drawing, and where hundredths are no longer exact in the
  // product, the text itself decides.
  if (!(magnitude < 1e13)) return parseNumberText(fixedText(x, 2)).value_or(x);
  const double p = magnitude * 100;
  const double error = productError(magnitude, p);
  const double whole = std::floor(p);
  // The sign of the exact fraction minus one half: (p - whole) - 0.5 is
  // exact here, and a rounded sum keeps the sign of the exact one.
  const double beyondHalf = ((p - whole) - 0.5) + error;
  const double n = beyondHalf >= 0 ? whole + 1 : whole;
  const double value = n / 100;
  return std::signbit(x) && x != 0 ? -value : value;
}

std::string sketchyText(const PathCommands& commands) {
  std::string out;
  out.reserve(commands.size() * 48);
  for (const PathCommand& c : commands) {
    switch (c.op) {
      case 'C':
        out += 'C';
        appendNumberText(out, c[0]);
        out += ' ';
        appendNumberText(out, c[1]);
        out += ", ";
        appendNumberText(out, c[2]);
        out += ' ';
        appendNumberText(out, c[3]);
        out += ", ";
        appendNumberText(out, c[4]);
        out += ' ';
        appendNumberText(out, c[5]);
        out += ' ';
        break;
      case 'Z':
        out += 'Z';
        break;
      default:
        out += c.op;
        appendNumberText(out, c[0]);
        out += ' ';
        appendNumberText(out, c[1]);
        out += ' ';
        break;
    }
  }
  return out;
}

std::string spacedText(const PathCommands& commands) {
  std::string out;
  out.reserve(commands.size() * 110);
  for (const PathCommand& c : commands) {
    if (!out.empty()) out += ' ';
    out += c.op;
    for (int i = 0; i < c.argc; ++i) {
      out += ' ';
      appendNumberText(out, c.args[static_cast<size_t>(i)]);
    }
  }
  return out;
}

}  // namespace qs
