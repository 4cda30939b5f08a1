// Writes a TrueType font of simple glyphs whose points all lie on the
// curve, with the ten tables a font needs to be drawn (OS/2, cmap, glyf,
// head, hhea, hmtx, loca, maxp, name, post) and nothing else: no hinting,
// kerning or layout tables.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "outline.h"

namespace fonts {

struct FontGlyph {
  std::string name;  // written to post (format 2)
  Outline outline;
  int advance = 0;
};

struct FontNames {
  std::string copyright;  // id 0
  std::string family;  // id 1, also the full name (id 4)
  std::string subfamily;  // id 2
  std::string uniqueId;  // id 3
  std::string version;  // id 5
  std::string postScript;  // id 6
  std::string designer;  // id 9
  std::string license;  // id 13
};

struct FontMetrics {
  int unitsPerEm = 1000;
  int ascender = 0;
  int descender = 0;
  int lineGap = 0;
  int winAscent = 0;
  int winDescent = 0;
  int xHeight = 0;
  int capHeight = 0;
  int weightClass = 400;
  int widthClass = 5;
  std::uint32_t fontRevision = 0x00010000;  // 16.16 fixed
  std::uint32_t unicodeRange[4] = {0, 0, 0, 0};
  std::int64_t created = 0;  // seconds since 1904-01-01
};

// Every mapped code point with its glyph index.
using CharacterMap = std::vector<std::pair<char32_t, std::uint16_t>>;

// The font file. Glyph 0 must be ".notdef" and glyph 3 of the standard
// Macintosh order is "space"; names other than ".notdef" and "space" are
// stored in post. Throws std::runtime_error when the glyphs do not fit the
// format (too many points, coordinates out of range, a glyph table too large
// for short glyph locations).
std::vector<std::uint8_t> writeTrueType(const std::vector<FontGlyph>& glyphs, const CharacterMap& cmap, const FontNames& names, const FontMetrics& metrics);

}  // namespace fonts
