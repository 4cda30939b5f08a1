/*
 * Turns CSS-style colour text into red, green, blue and alpha, and judges how light the result is.
 * parseColour trims and lowercases its input, then tries hex digits, a colour function and the
 * name table in turn. Function arguments pass through readArgs and readArg as views into the
 * lowercased copy, and hsl values are then converted by hueToRgb. Text that fits none of these
 * gives nullopt instead of a fallback colour. The later functions take channels from 0 to 255 to
 * write hex, spot near-greys and compute contrast.
 */
#include "common/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/numbers.h"

namespace qs {

namespace {

// Names are lower case because the lookup key is lowercased first; rgb packs red in the high byte,
// as 0xRRGGBB.
struct Named {
  std::string_view name;
  uint32_t rgb;
};

// The named colours of CSS, sorted by name.
constexpr std::array<Named, 148> kNamed = {{
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff}, {"gold", 0xffd700},
    {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xadff2f},
    {"grey", 0x808080}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead}, {"navy", 0x000080}, {"oldlace", 0xfdf5e6},
    {"olive", 0x808000}, {"olivedrab", 0x6b8e23}, {"orange", 0xffa500}, {"orangered", 0xff4500},
    {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f},
    {"pink", 0xffc0cb}, {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee}, {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080},
    {"thistle", 0xd8bfd8}, {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee},
    {"wheat", 0xf5deb3}, {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
}};

// Takes lower case only, so callers must lowercase first; -1 marks anything that is not a hex
// digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r' || s.front() == '\f')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r' || s.back() == '\f')) s.remove_suffix(1);
  return s;
}

// One argument of a colour function: a number, optionally with "%" or an
// angle unit.
struct Arg {
  double value = 0;
  // A view into the text being parsed, so an Arg must not outlive that text.
  std::string_view unit;  // "", "%", "deg", "rad", "grad", "turn"
};

// Walks back over trailing letters and percent signs to find where the unit starts: "0.5turn"
// splits into "0.5" and "turn". Unknown units and numbers that are not finite are refused, so
// later arithmetic starts from finite values.
std::optional<Arg> readArg(std::string_view s) {
  Arg a;
  size_t end = s.size();
  while (end > 0 && ((s[end - 1] >= 'a' && s[end - 1] <= 'z') || s[end - 1] == '%')) --end;
  a.unit = s.substr(end);
  if (a.unit != "" && a.unit != "%" && a.unit != "deg" && a.unit != "rad" && a.unit != "grad" && a.unit != "turn") {
    return std::nullopt;
  }
  std::string_view number = s.substr(0, end);
  // Exponents are part of the number ("1e2"): put them back when the unit
  // swallowed an "e".
  const auto v = parseNumberText(number);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  a.value = *v;
  return a;
}

// Splits the arguments of a colour function: "a, b, c[, d]" or
// "a b c[ / d]".
std::optional<std::vector<Arg>> readArgs(std::string_view inner, bool& slashAlpha) {
  std::vector<std::string_view> parts;
  slashAlpha = false;
  inner = trim(inner);
  if (inner.find(',') != std::string_view::npos) {
    size_t start = 0;
    // Empty pieces are kept here, so that "1,2," yields a third, empty part and is refused below
    // instead of passing as a shorter list.
    for (;;) {
      const size_t comma = inner.find(',', start);
      parts.push_back(trim(inner.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else {
    std::string_view rest = inner;
    const size_t slash = rest.find('/');
    std::string_view alpha;
    // The alpha is cut off before splitting at blanks, so "1 2 3/0.5" and "1 2 3 / 0.5" read
    // alike.
    if (slash != std::string_view::npos) {
      alpha = trim(rest.substr(slash + 1));
      rest = trim(rest.substr(0, slash));
      slashAlpha = true;
    }
    size_t i = 0;
    while (i < rest.size()) {
      while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
      size_t j = i;
      while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
      if (j > i) parts.push_back(rest.substr(i, j - i));
      i = j;
    }
    if (slashAlpha) {
      // A slash must follow exactly three values; without this check, "1 2 / 3" would pass as
      // three arguments.
      if (parts.size() != 3) return std::nullopt;
      parts.push_back(alpha);
    }
  }
  std::vector<Arg> out;
  for (std::string_view p : parts) {
    if (p.empty()) return std::nullopt;
    auto a = readArg(p);
    if (!a) return std::nullopt;
    out.push_back(*a);
  }
  if (out.size() != 3 && out.size() != 4) return std::nullopt;
  return out;
}

// Clamps before rounding, so a huge value cannot overflow the integer conversion; halves round up,
// so 127.5 becomes 128.
int channel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

// Accepts a plain number or a percentage and limits it to 0..1: "50%" gives 0.5 and "2" gives 1.
// An angle unit makes the whole colour invalid.
std::optional<double> alphaOf(const Arg& a) {
  if (a.unit == "%") return std::clamp(a.value / 100, 0.0, 1.0);
  if (!a.unit.empty()) return std::nullopt;
  return std::clamp(a.value, 0.0, 1.0);
}

// One channel of an hsl colour at hue position t, in turns. It climbs from p to q over the first
// sixth, stays at q up to a half, falls back by two thirds and then rests at p. One wrap is enough
// because callers shift a hue between 0 and 1 by at most a third.
double hueToRgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

std::optional<Rgba> parseColour(std::string_view text) {
  std::string lower(trim(text));
  // The length limit turns away oversized input before any further parsing, and the empty check
  // makes reading the first character below valid.
  if (lower.empty() || lower.size() > 200) return std::nullopt;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "transparent") return Rgba{0, 0, 0, 0};
  if (lower[0] == '#') {
    const std::string_view h = std::string_view(lower).substr(1);
    // Checking every digit first means the hexDigit calls below cannot return -1 and spoil a
    // channel.
    for (char c : h) {
      if (hexDigit(c) < 0) return std::nullopt;
    }
    Rgba c;
    if (h.size() == 3 || h.size() == 4) {
      // Multiplying by 17 repeats the digit, as the short form requires: "a" is 10, and 10 * 17 =
      // 170, which is 0xaa.
      c.r = hexDigit(h[0]) * 17;
      c.g = hexDigit(h[1]) * 17;
      c.b = hexDigit(h[2]) * 17;
      if (h.size() == 4) c.a = hexDigit(h[3]) * 17 / 255.0;
      return c;
    }
    if (h.size() == 6 || h.size() == 8) {
      c.r = hexDigit(h[0]) * 16 + hexDigit(h[1]);
      c.g = hexDigit(h[2]) * 16 + hexDigit(h[3]);
      c.b = hexDigit(h[4]) * 16 + hexDigit(h[5]);
      if (h.size() == 8) c.a = (hexDigit(h[6]) * 16 + hexDigit(h[7])) / 255.0;
      return c;
    }
    return std::nullopt;
  }
  const size_t open = lower.find('(');
  if (open != std::string::npos) {
    if (lower.back() != ')') return std::nullopt;
    const std::string_view name = trim(std::string_view(lower).substr(0, open));
    // The text has an opening parenthesis at open and a closing one at its end, so it is at least
    // open + 2 long and the subtraction cannot wrap.
    const std::string_view inner = std::string_view(lower).substr(open + 1, lower.size() - open - 2);
    // Nested functions such as calc() are not evaluated, so any inner parenthesis refuses the
    // colour.
    if (inner.find_first_of("()") != std::string_view::npos) return std::nullopt;
    bool slash = false;
    const auto args = readArgs(inner, slash);
    if (!args) return std::nullopt;
    const auto& v = *args;
    Rgba c;
    if (v.size() == 4) {
      const auto a = alphaOf(v[3]);
      if (!a) return std::nullopt;
      c.a = *a;
    }
    if (name == "rgb" || name == "rgba") {
      // All three channels are numbers, or all three are percentages.
      const bool percent = v[0].unit == "%";
      for (int i = 0; i < 3; ++i) {
        if (v[i].unit != (percent ? "%" : "")) return std::nullopt;
      }
      // Percentages scale to 255 before clamping: 50% gives 127.5, stored as 128, while a plain
      // 300 is held at 255.
      c.r = channel(percent ? v[0].value * 255 / 100 : v[0].value);
      c.g = channel(percent ? v[1].value * 255 / 100 : v[1].value);
      c.b = channel(percent ? v[2].value * 255 / 100 : v[2].value);
      return c;
    }
    if (name == "hsl" || name == "hsla") {
      double hue = v[0].value;
      if (v[0].unit == "rad") hue = hue * 180 / M_PI;
      else if (v[0].unit == "grad") hue = hue * 0.9;
      else if (v[0].unit == "turn") hue = hue * 360;
      else if (v[0].unit != "" && v[0].unit != "deg") return std::nullopt;
      if (v[1].unit != "%" || v[2].unit != "%") return std::nullopt;
      // fmod keeps the sign of its input, so a full turn is added and the remainder taken again:
      // -30 becomes 330, then about 0.917 of a turn.
      const double h = std::fmod(std::fmod(hue, 360) + 360, 360) / 360;
      const double s = std::clamp(v[1].value / 100, 0.0, 1.0);
      const double l = std::clamp(v[2].value / 100, 0.0, 1.0);
      // q and p are the highest and lowest channel levels, with l midway between them. For
      // hsl(120, 100%, 50%), q is 1 and p is 0; green at t = 1/3 takes q, red and blue take p,
      // giving 0, 255, 0.
      const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
      const double p = 2 * l - q;
      c.r = channel(hueToRgb(p, q, h + 1.0 / 3) * 255);
      c.g = channel(hueToRgb(p, q, h) * 255);
      c.b = channel(hueToRgb(p, q, h - 1.0 / 3) * 255);
      return c;
    }
    return std::nullopt;
  }
  // The binary search relies on the table staying sorted by name; an entry added out of order
  // could make itself or others unfindable. It returns the first name not below the key, hence the
  // equality test that follows.
  const auto it = std::lower_bound(kNamed.begin(), kNamed.end(), lower,
                                   [](const Named& n, const std::string& key) { return n.name < key; });
  if (it == kNamed.end() || it->name != lower) return std::nullopt;
  return Rgba{static_cast<int>(it->rgb >> 16), static_cast<int>((it->rgb >> 8) & 0xFF),
              static_cast<int>(it->rgb & 0xFF), 1};
}

// Writes six lower-case digits and drops the alpha. Channels are expected within 0..255, since
// only their low eight bits are used: 171 gives "ab".
std::string hexOf(const Rgba& c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (int v : {c.r, c.g, c.b}) {
    out += kDigits[(v >> 4) & 15];
    out += kDigits[v & 15];
  }
  return out;
}

namespace {

// Near-grey means the largest and smallest channels differ by less than 45. Fully transparent
// colours are excluded, so they count as neither pale nor dark.
bool neutral(const Rgba& c) { return c.a > 0 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 45; }

// Undoes the sRGB transfer curve, giving light intensity from 0 to 1; luminance must be summed
// from these values, not from the stored channels.
double linear(int channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

// Each channel must pass the limit by itself: 200, 180, 160 is neutral with a spread of 40, but
// its blue of 160 keeps it from being pale.
bool isPaleNeutral(const Rgba& c) { return neutral(c) && c.r > 165 && c.g > 165 && c.b > 165; }

bool isDarkNeutral(const Rgba& c) { return neutral(c) && c.r < 90 && c.g < 90 && c.b < 90; }

// Replaces pale neutrals with a dark colour: "#ffffff" becomes "#24242b", while "#ff0000" stays.
// Text that does not parse is handed back unchanged, so a result is not proof of a valid colour.
std::string printableColour(std::string_view text) {
  if (text.empty() || text == "transparent") return std::string(text);
  const auto c = parseColour(text);
  if (c && isPaleNeutral(*c)) return "#24242b";
  return std::string(text);
}

// The weights add up to 1, so white gives 1 and black 0. Alpha is ignored; a translucent colour
// counts as if opaque.
double relativeLuminance(const Rgba& c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

// Argument order does not matter, because the lighter colour goes on top. Results run from 1 for
// equal luminance to 21 for black against white, 1.05 / 0.05; the added 0.05 also prevents
// division by zero.
double contrastRatio(const Rgba& a, const Rgba& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace qs
