// The workspace's handwriting fonts: the three families and their cuts, the
// character set and glyph order, how an accented letter is put together
// from its base letter and mark, and the names and metrics of each file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outline.h"
#include "skeleton.h"
#include "truetype.h"

namespace fonts {

struct Cut {
  const char* suffix;  // "", " Sketch", " Rough"
  Wobble wobble;
};

inline constexpr Cut kCuts[] = {
    {"", {0, 0}},
    {" Sketch", {3.3, 1.7}},
    {" Rough", {8.0, 3.6}},
};

struct FamilyInfo {
  std::string name;  // "Quilora Field"
  std::string skeleton;  // its skeleton file
  std::string version;  // "Version 1.100"
  std::string idVersion;  // "1.1", for the unique id
  std::uint32_t revision;  // 16.16 fixed
  int maxContours;
};

const std::vector<FamilyInfo>& families();

// A letter drawn from a base letter and one mark ("acute", "ogonek", ...).
struct AccentedLetter {
  char32_t code;
  char32_t base;
  std::string mark;
};

// Reads lines of "U+00C1 A acute". Throws std::runtime_error on bad lines.
std::vector<AccentedLetter> parseAccented(std::string_view text, const std::string& name);

// The mapped characters in glyph order after ".notdef": space, A-Z, a-z,
// 0-9, the other printable ASCII characters, the typographic marks and the
// multiplication sign, then the accented letters in code-point order.
std::vector<char32_t> glyphOrder(const std::vector<AccentedLetter>& accented);

// Every mapped code point to its glyph; the no-break space shares the
// space's glyph.
CharacterMap characterMap(const std::vector<char32_t>& order);

struct DrawnGlyph {
  std::string name;
  int advance = 0;
  std::vector<Stroke> strokes;
};

// ".notdef" and one glyph per character of `order`, their strokes placed,
// tilted and slanted as the family draws them.
std::vector<DrawnGlyph> drawGlyphs(const FamilySkeleton& skeleton, const FamilyInfo& family, const std::vector<char32_t>& order,
                                   const std::vector<AccentedLetter>& accented);

// A glyph of the Sketch or Rough cut: the clean outline wobbled with a seed
// of its own; a seed whose wobble merges or splits contours is passed over.
Outline cutOutline(const Outline& clean, const Cut& cut, const FamilyInfo& family, std::size_t glyphIndex);

FontNames fontNames(const FamilyInfo& family, const Cut& cut);
FontMetrics fontMetrics(const FamilyInfo& family);

// "Quilora Field Sketch" → "QuiloraFieldSketch-Regular.ttf".
std::string fontFileName(const std::string& family);

std::uint64_t hashText(std::string_view text, std::uint64_t seed = 0xCBF29CE484222325ull);

}  // namespace fonts
