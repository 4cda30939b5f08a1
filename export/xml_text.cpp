/*
 * Appends text and numbers to an output string in a form that suits XML or a single line. Both
 * text functions walk the input alike: ASCII bytes are handled directly, and bytes from 0x80 up go
 * through one shared check whose result is both the verdict and the step to the next character.
 */
#include "export/xml_text.h"

#include <cmath>

#include "common/numbers.h"

namespace qs {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `s[i]` that XML allows,
// or 0.
size_t validSequence(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // The bound is tested before the byte is read, so a sequence cut off by the end of the text
  // gives 0.
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
    if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogates
    if (b0 == 0xEF && b1 == 0xBF) {
      const auto b2 = static_cast<unsigned char>(s[i + 2]);
      if (b2 == 0xBE || b2 == 0xBF) return 0;  // U+FFFE, U+FFFF
    }
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    // Below 0x90 the form is overlong; after 0xF4, 0x90 and up would pass U+10FFFF.
    if (b0 == 0xF0 && b1 < 0x90) return 0;
    if (b0 == 0xF4 && b1 >= 0x90) return 0;
    return 4;
  }
  // Stray continuation bytes, 0xC0, 0xC1 and 0xF5 to 0xFF end up here.
  return 0;
}

}  // namespace

void appendXmlEscaped(std::string& out, std::string_view text, bool attribute) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t':
        case '\n':
        case '\r':
          // Line breaks and tabs survive only in element content.
          out += attribute ? ' ' : c;
          break;
        default:
          out += (u < 0x20 || u == 0x7F) ? ' ' : c;
      }
      ++i;
      continue;
    }
    const size_t n = validSequence(text, i);
    if (n == 0) {
      out += kReplacement;
      // Only one byte is skipped, so E2 82 41 gives two replacement characters and then "A".
      ++i;
      continue;
    }
    // C1 control characters (U+0080..U+009F) are allowed but unwanted.
    if (n == 2 && u == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      out += ' ';
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
}

void appendRounded(std::string& out, double x, int decimals) {
  static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (!std::isfinite(x)) {
    out += '0';
    return;
  }
  const double s = kScale[decimals < 0 ? 0 : decimals > 9 ? 9 : decimals];
  // With one decimal, 1.26 becomes 12.6, then 13, then 1.3. From 1e15 up the value is passed on
  // unrounded.
  double r = std::fabs(x) < 1e15 ? std::round(x * s) / s : x;
  if (r == 0) r = 0;  // no "-0"
  appendNumberText(out, r);
}

}  // namespace qs

namespace qs {

// Markup characters pass through unescaped, unlike in appendXmlEscaped; tabs and line breaks
// become blanks.
void appendOneLine(std::string& out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x80) {
      out += (u < 0x20 || u == 0x7F) ? ' ' : text[i];
      ++i;
      continue;
    }
    const size_t n = validSequence(text, i);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else if (n == 2 && u == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      out += ' ';
      i += n;
    } else {
      // U+2028 and U+2029 end lines too.
      if (n == 3 && u == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
        out += ' ';
      } else {
        out.append(text.substr(i, n));
      }
      i += n;
    }
  }
}

}  // namespace qs
