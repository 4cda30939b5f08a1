#include "common/numbers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <fast_float/fast_float.h>
#include <fmt/format.h>

namespace qs {
namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of v to the end of buf (which has room for
// 40 characters) and returns the position of the first digit. Two digits
// at a time, in 32-bit steps: a 64-bit division by a constant is a call of
// its own in WebAssembly.
char* writeDigits(char* end, uint32_t v) {
  char* p = end;
  while (v >= 100) {
    const uint32_t q = v / 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (v - q * 100), 2);
    v = q;
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return p;
}

char* writeDigits(char* end, uint64_t v) {
  if (v <= UINT32_MAX) return writeDigits(end, static_cast<uint32_t>(v));
  // The last eight digits, with their zeros, then the rest.
  const uint64_t q = v / 100000000;
  uint32_t low = static_cast<uint32_t>(v - q * 100000000);
  char* p = end;
  for (int i = 0; i < 4; ++i) {
    const uint32_t next = low / 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (low - next * 100), 2);
    low = next;
  }
  return writeDigits(p, q);
}

__extension__ typedef unsigned __int128 u128;

char* writeDigits(char* end, u128 v) {
  if (v <= UINT64_MAX) return writeDigits(end, static_cast<uint64_t>(v));
  char* p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  return p;
}

constexpr double kTwo53 = 9007199254740992.0;

void appendRange(std::string& out, const char* first, const char* last) {
  out.append(first, static_cast<size_t>(last - first));
}

}  // namespace

void appendNumberText(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-Infinity" : "Infinity";
    return;
  }
  if (x == 0) {
    out += '0';
    return;
  }
  if (x < 0) {
    out += '-';
    x = -x;
  }
  char buf[40];
  char* const end = buf + sizeof buf;
  // Whole numbers below 2^53 are written with all their digits, which is
  // also their shortest round-trip form.
  if (x < kTwo53 && x == std::floor(x)) {
    const char* p = writeDigits(end, static_cast<uint64_t>(x));
    appendRange(out, p, end);
    return;
  }
  // Values with a few decimals (most of a drawing's numbers): the smallest
  // count of decimals k whose text reads back exactly. The nearest whole
  // number r to x * 10^k is the only candidate with k decimals (below 2^50
  // the scaled value is off by far less than a half), r / 10^k is the
  // correctly rounded reading of that text, and a text with fewer digits
  // would have been found at a smaller k.
  static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  for (int k = 1; k <= 6; ++k) {
    const double y = x * kPowers[k];
    if (y >= 1125899906842624.0) break;  // 2^50
    const double r = std::nearbyint(y);
    if (r / kPowers[k] != x) continue;
    const char* p = writeDigits(end, static_cast<uint64_t>(r));
    const int digits = static_cast<int>(end - p);
    if (digits > k) {
      out.append(p, static_cast<size_t>(digits - k));
      out += '.';
      appendRange(out, end - k, end);
    } else {
      out += "0.";
      out.append(static_cast<size_t>(k - digits), '0');
      appendRange(out, p, end);
    }
    return;
  }
  // Shortest digits that read back exactly, nearest to the exact value
  // among the shortest.
  const auto dec = fmt::detail::dragonbox::to_decimal(x);
  uint64_t significand = dec.significand;
  int exponent = dec.exponent;
  while (significand % 10 == 0) {
    significand /= 10;
    ++exponent;
  }
  const char* digits = writeDigits(end, significand);
  const int k = static_cast<int>(end - digits);
  const int n = k + exponent;  // value = 0.d1...dk * 10^n
  if (k <= n && n <= 21) {
    appendRange(out, digits, end);
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, static_cast<size_t>(n));
    out += '.';
    appendRange(out, digits + n, end);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    appendRange(out, digits, end);
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      appendRange(out, digits + 1, end);
    }
    out += 'e';
    const int e = n - 1;
    out += e < 0 ? '-' : '+';
    const char* ep = writeDigits(end, static_cast<uint32_t>(e < 0 ? -e : e));
    appendRange(out, ep, end);
  }
}

std::string numberText(double x) {
  std::string out;
  appendNumberText(out, x);
  return out;
}

namespace {

// The integer n nearest to |x| * 10^decimals, computed on the exact binary
// value of x; exact ties give the larger n. Requires |x| < 2^53 and
// decimals <= 15, which keeps every intermediate below 2^103.
u128 scaledNearest(double magnitude, int decimals) {
  // Quick answer from the scaled double when it lies clearly away from a
  // half: its rounding error (at most 2^-52 of it) cannot change the side.
  static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double y = magnitude * kPowers[decimals];
  if (y < 4503599627370496.0) {  // 2^52
    const double whole = std::floor(y);
    const double fraction = y - whole;
    if (std::fabs(fraction - 0.5) > y * 0x1p-50 + 0x1p-60) {
      return static_cast<u128>(static_cast<uint64_t>(whole)) + (fraction > 0.5 ? 1 : 0);
    }
  }
  u128 scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  int exp2 = 0;
  const double fraction = std::frexp(magnitude, &exp2);  // magnitude = fraction * 2^exp2
  // magnitude = mantissa * 2^(exp2 - 53) with a 53-bit whole mantissa.
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  const int shift = exp2 - 53;
  const u128 product = static_cast<u128>(mantissa) * scale;
  if (shift >= 0) return product << shift;
  const int k = -shift;
  if (k > 110) return 0;  // far below one half
  const u128 quotient = product >> k;
  const u128 remainder = product - (quotient << k);
  const u128 half = static_cast<u128>(1) << (k - 1);
  return remainder >= half ? quotient + 1 : quotient;
}

}  // namespace

std::string fixedText(double x, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  std::string out;
  if (x < 0) {
    out += '-';
    x = -x;
  }
  if (x >= kTwo53) {
    // A whole number: its exact digits and a zero fraction.
    out += fmt::format("{:.{}f}", x, decimals);
    return out;
  }
  const u128 n = scaledNearest(x, decimals);
  char buf[48];
  char* const end = buf + sizeof buf;
  char* p = writeDigits(end, n);
  while (end - p < decimals + 1) *--p = '0';
  const size_t whole = static_cast<size_t>(end - p - decimals);
  out.append(p, whole);
  if (decimals > 0) {
    out += '.';
    appendRange(out, p + whole, end);
  }
  return out;
}

double roundTo4(double x) {
  if (!std::isfinite(x)) return x;
  const double magnitude = std::fabs(x);
  if (magnitude >= kTwo53 / 2) return x;  // no fraction left to round
  const u128 n = scaledNearest(magnitude, 4);
  double value;
  if (n < static_cast<u128>(kTwo53)) {
    // n and 10^4 are exact doubles, so one correctly rounded division gives
    // the double nearest to n / 10^4.
    value = static_cast<double>(static_cast<uint64_t>(n)) / 10000.0;
  } else {
    value = parseNumberText(fixedText(magnitude, 4)).value_or(magnitude);
  }
  return x < 0 ? -value : value;
}

std::optional<double> parseNumberText(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first == last) return std::nullopt;
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-' || *first == '+') return std::nullopt;
  }
  // fast_float also reads "inf" and "nan"; decimal syntax only here.
  const char lead = *first == '-' && first + 1 < last ? first[1] : *first;
  if (!((lead >= '0' && lead <= '9') || lead == '.')) return std::nullopt;
  double value = 0;
  const auto result = fast_float::from_chars(first, last, value);
  if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) return std::nullopt;
  if (result.ptr != last) return std::nullopt;
  return value;
}

}  // namespace qs
