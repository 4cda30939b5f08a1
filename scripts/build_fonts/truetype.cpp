/*
 * Writes outlines, a character map, names and metrics as the bytes of one TrueType font. Each
 * table is first built in a buffer of its own. The pass over the glyphs comes first, because it
 * fills the glyph data, locations and advances and also gathers the extremes that the header
 * tables record. The tables are then joined behind a directory of offsets and checksums, and a
 * checksum over the whole font is patched in last. Input that the format cannot hold, such as an
 * oversized coordinate, throws.
 */
#include "truetype.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace fonts {
namespace {

// A buffer written in big-endian order, as TrueType wants. u8 and u16 keep just the low bits of a
// value, while i16 throws when one does not fit.
class Bytes {
 public:
  void u8(unsigned v) { data.push_back(std::uint8_t(v)); }
  void u16(unsigned v) {
    u8(v >> 8);
    u8(v);
  }
  void i16(int v) {
    if (v < -32768 || v > 32767) throw std::runtime_error("a value outside the 16-bit range: " + std::to_string(v));
    u16(unsigned(v) & 0xFFFF);
  }
  void u32(std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  void i64(std::int64_t v) {
    u32(std::uint32_t(std::uint64_t(v) >> 32));
    u32(std::uint32_t(std::uint64_t(v)));
  }
  void tag(const char* t) {
    for (int i = 0; i < 4; ++i) u8(std::uint8_t(t[i]));
  }
  void append(const std::vector<std::uint8_t>& more) { data.insert(data.end(), more.begin(), more.end()); }
  void pad(std::size_t to) {
    while (data.size() % to) u8(0);
  }
  void put16(std::size_t at, unsigned v) {
    data[at] = std::uint8_t(v >> 8);
    data[at + 1] = std::uint8_t(v);
  }
  void put32(std::size_t at, std::uint32_t v) {
    put16(at, v >> 16);
    put16(at + 2, v & 0xFFFF);
  }
  std::vector<std::uint8_t> data;
};

// Sums big-endian 32-bit words modulo 2^32, filling a short last word with zeros: 00 01 00 02 03
// gives 0x00010002 + 0x03000000 = 0x03010002. Padding a table with zeros to four bytes therefore
// leaves its sum unchanged.
std::uint32_t checksum(const std::vector<std::uint8_t>& data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

// Starts inside out, so the first point sets all four sides and xMin > xMax marks a box without
// points. Adding an empty box must be skipped, or its INT_MAX and INT_MIN would count as
// coordinates.
struct Box {
  int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
  bool empty() const { return xMin > xMax; }
  void add(IntPoint p) {
    xMin = std::min(xMin, p.x);
    yMin = std::min(yMin, p.y);
    xMax = std::max(xMax, p.x);
    yMax = std::max(yMax, p.y);
  }
  void add(const Box& b) {
    if (b.empty()) return;
    add(IntPoint{b.xMin, b.yMin});
    add(IntPoint{b.xMax, b.yMax});
  }
};

Box boxOf(const Outline& outline) {
  Box box;
  for (const Contour& c : outline)
    for (IntPoint p : c) box.add(p);
  return box;
}

// One simple glyph: every point on the curve, coordinates as deltas in the
// smallest form, runs of equal flags folded.
std::vector<std::uint8_t> glyphData(const Outline& outline, const Box& box) {
  Bytes b;
  // A glyph without contours, such as a space, takes no bytes; its location then equals the next
  // glyph's.
  if (outline.empty()) return {};
  b.i16(int(outline.size()));
  b.i16(box.xMin);
  b.i16(box.yMin);
  b.i16(box.xMax);
  b.i16(box.yMax);
  // Points are numbered through the whole glyph: contours of 4 and 3 points end at 3 and 6.
  int end = -1;
  for (const Contour& c : outline) {
    end += int(c.size());
    b.u16(unsigned(end));
  }
  b.u16(0);  // no instructions
  std::vector<std::uint8_t> flags;
  Bytes xs, ys;
  // Not reset between contours: a contour's first point is relative to the last point of the one
  // before.
  IntPoint last{0, 0};
  for (const Contour& c : outline) {
    for (IntPoint p : c) {
      std::uint8_t flag = 0x01;  // on the curve
      int dx = p.x - last.x, dy = p.y - last.y;
      if (dx == 0) {
        flag |= 0x10;
      } else if (dx > -256 && dx < 256) {
        // With 0x02 the size of the step takes one byte and 0x10 means positive; without 0x02,
        // 0x10 means no step and no bytes. So -5 is stored as the byte 5, and 300 as 01 2C. For y
        // the bits are 0x04 and 0x20.
        flag |= 0x02;
        if (dx > 0) flag |= 0x10;
        xs.u8(unsigned(std::abs(dx)));
      } else {
        xs.i16(dx);
      }
      if (dy == 0) {
        flag |= 0x20;
      } else if (dy > -256 && dy < 256) {
        flag |= 0x04;
        if (dy > 0) flag |= 0x20;
        ys.u8(unsigned(std::abs(dy)));
      } else {
        ys.i16(dy);
      }
      flags.push_back(flag);
      last = p;
    }
  }
  for (std::size_t i = 0; i < flags.size();) {
    std::size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
    // A repeated flag costs two bytes, so folding a pair would save nothing. The count excludes
    // the first flag, so a run of 256 just fits its byte.
    if (run >= 3) {
      b.u8(flags[i] | 0x08);
      b.u8(unsigned(run - 1));
    } else {
      for (std::size_t k = 0; k < run; ++k) b.u8(flags[i]);
    }
    i += run;
  }
  b.append(xs.data);
  b.append(ys.data);
  // Short glyph locations store half the offset, so each glyph must start at an even one.
  b.pad(2);
  return b.data;
}

// UTF-8 to code points; the names are ours, so malformed text is a fault.
std::u32string decode(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + std::size_t(extra) >= text.size()) throw std::runtime_error("malformed UTF-8 in a name");
    // The mask keeps the lead byte's payload: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) code = code << 6 | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3F);
    out.push_back(code);
    i += std::size_t(extra) + 1;
  }
  return out;
}

std::vector<std::uint8_t> nameTable(const FontNames& names) {
  const std::pair<int, const std::string*> entries[] = {
      {0, &names.copyright}, {1, &names.family}, {2, &names.subfamily}, {3, &names.uniqueId}, {4, &names.family},
      {5, &names.version},   {6, &names.postScript}, {9, &names.designer}, {13, &names.license},
  };
  constexpr int kCount = int(std::size(entries));
  Bytes records, storage;
  // Macintosh Roman (1, 0, 0) first, then Windows Unicode BMP (3, 1, 1033).
  for (int platform : {1, 3}) {
    // The entries stand in rising id order because name records must be sorted by platform, then
    // by id. Each text is stored once per platform, one byte per character for the first and two
    // for the second.
    for (const auto& [id, text] : entries) {
      std::size_t offset = storage.data.size();
      for (char32_t code : decode(*text)) {
        if (platform == 1) {
          if (code >= 0x80) throw std::runtime_error("a name outside ASCII cannot be written as Macintosh Roman: " + *text);
          storage.u8(unsigned(code));
        } else {
          if (code > 0xFFFF) throw std::runtime_error("a name outside the basic plane: " + *text);
          storage.u16(unsigned(code));
        }
      }
      records.u16(unsigned(platform));
      records.u16(platform == 1 ? 0 : 1);
      records.u16(platform == 1 ? 0 : 1033);
      records.u16(unsigned(id));
      records.u16(unsigned(storage.data.size() - offset));
      records.u16(unsigned(offset));
    }
  }
  Bytes b;
  b.u16(0);
  b.u16(2 * kCount);
  b.u16(unsigned(6 + 12 * 2 * kCount));
  b.append(records.data);
  b.append(storage.data);
  return b.data;
}

std::vector<std::uint8_t> cmapTable(CharacterMap cmap) {
  std::sort(cmap.begin(), cmap.end());
  // Runs of consecutive code points that map to consecutive glyphs, each
  // one segment with a constant delta.
  struct Segment {
    unsigned start, end;
    int delta;
  };
  std::vector<Segment> segments;
  for (const auto& [code, glyph] : cmap) {
    if (code >= 0xFFFF) throw std::runtime_error("a code point outside the range of a format 4 character map");
    // With A to Z at glyphs 2 to 27, each letter has delta 2 - 65 = -63, so the 26 letters share
    // one segment.
    int delta = int(glyph) - int(code);
    if (!segments.empty() && segments.back().end + 1 == code && segments.back().delta == delta) {
      segments.back().end = unsigned(code);
    } else {
      segments.push_back({unsigned(code), unsigned(code), delta});
    }
  }
  // The format requires a last segment that ends at 0xFFFF. Delta 1 wraps it round to glyph 0, and
  // real characters must stay below it.
  segments.push_back({0xFFFF, 0xFFFF, 1});
  unsigned n = unsigned(segments.size());
  // The largest power of two not above n, and its exponent, for readers that search by halving: 5
  // segments give 4 and 2, written as 8, 2 and 2.
  unsigned power = 1, selector = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++selector;
  }
  Bytes sub;
  sub.u16(4);
  sub.u16(16 + 8 * n);
  sub.u16(0);
  sub.u16(2 * n);
  sub.u16(2 * power);
  sub.u16(selector);
  sub.u16(2 * n - 2 * power);
  for (const Segment& s : segments) sub.u16(s.end);
  sub.u16(0);
  for (const Segment& s : segments) sub.u16(s.start);
  for (const Segment& s : segments) sub.u16(unsigned(s.delta) & 0xFFFF);
  // A zero range offset means that the glyph is simply code plus delta, modulo 65536.
  for (std::size_t i = 0; i < segments.size(); ++i) sub.u16(0);
  Bytes b;
  b.u16(0);
  b.u16(2);
  // Both records name the one subtable.
  b.u16(0);
  b.u16(3);
  b.u32(20);
  b.u16(3);
  b.u16(1);
  b.u32(20);
  b.append(sub.data);
  return b.data;
}

// Standard Macintosh glyph-name indices the font uses.
constexpr unsigned kMacNotdef = 0;
constexpr unsigned kMacSpace = 3;

std::vector<std::uint8_t> postTable(const std::vector<FontGlyph>& glyphs) {
  Bytes b;
  b.u32(0x00020000);
  b.u32(0);  // italic angle
  b.i16(0);  // underline position
  b.i16(0);  // underline thickness
  b.u32(0);  // proportional
  for (int i = 0; i < 4; ++i) b.u32(0);
  b.u16(unsigned(glyphs.size()));
  Bytes strings;
  // Indices below 258 are the standard Macintosh names; higher ones count the strings that follow,
  // so indices and strings must be written in the same order. `.notdef`, `space`, `A`, `B` give 0,
  // 3, 258, 259.
  unsigned next = 258;
  for (const FontGlyph& g : glyphs) {
    if (g.name == ".notdef") {
      b.u16(kMacNotdef);
    } else if (g.name == "space") {
      b.u16(kMacSpace);
    } else {
      if (g.name.empty() || g.name.size() > 63) throw std::runtime_error("a glyph name must have 1 to 63 characters: " + g.name);
      b.u16(next++);
      strings.u8(unsigned(g.name.size()));
      for (char c : g.name) strings.u8(static_cast<unsigned char>(c));
    }
  }
  b.append(strings.data);
  return b.data;
}

}  // namespace

// A glyph's place in the list is its glyph number, which the map, the locations, the advances and
// the names all rely on.
std::vector<std::uint8_t> writeTrueType(const std::vector<FontGlyph>& glyphs, const CharacterMap& cmap, const FontNames& names, const FontMetrics& m) {
  if (glyphs.empty() || glyphs[0].name != ".notdef") throw std::runtime_error("glyph 0 must be .notdef");
  if (glyphs.size() > 0xFFFF) throw std::runtime_error("too many glyphs");
  for (const auto& [code, glyph] : cmap)
    if (glyph >= glyphs.size()) throw std::runtime_error("the character map names a glyph that does not exist");

  // glyf, loca and the glyphs' measures.
  Bytes glyf, loca, hmtx;
  Box fontBox;
  unsigned maxPoints = 0, maxContours = 0, advanceMax = 0;
  int minLsb = INT_MAX, minRsb = INT_MAX, maxExtent = INT_MIN;
  long long widthSum = 0, widthCount = 0;
  for (const FontGlyph& g : glyphs) {
    Box box = boxOf(g.outline);
    std::vector<std::uint8_t> data = glyphData(g.outline, box);
    // Taken before the glyph is appended, so it marks the start. One more entry after the loop
    // marks the end of the last glyph, and the size check there catches offsets that would not
    // fit.
    loca.u16(unsigned(glyf.data.size() / 2));
    glyf.append(data);
    unsigned points = 0;
    for (const Contour& c : g.outline) points += unsigned(c.size());
    if (points > 0xFFFF) throw std::runtime_error("glyph " + g.name + " has too many points");
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, unsigned(g.outline.size()));
    if (g.advance < 0 || g.advance > 0xFFFF) throw std::runtime_error("glyph " + g.name + " has an advance out of range");
    advanceMax = std::max(advanceMax, unsigned(g.advance));
    // Glyphs without an advance stay out of the average: widths 500, 501 and 0 give (2 * 1001 + 2)
    // / 4 = 501.
    if (g.advance > 0) {
      widthSum += g.advance;
      ++widthCount;
    }
    int lsb = box.empty() ? 0 : box.xMin;
    hmtx.u16(unsigned(g.advance));
    hmtx.i16(lsb);
    if (!box.empty()) {
      fontBox.add(box);
      // Glyphs without an outline are left out, as their zero bearing would distort the minimums.
      // The extent is bearing plus width, which equals xMax because the bearing is xMin.
      minLsb = std::min(minLsb, box.xMin);
      minRsb = std::min(minRsb, g.advance - box.xMax);
      maxExtent = std::max(maxExtent, box.xMax);
    }
  }
  if (glyf.data.size() / 2 > 0xFFFF) throw std::runtime_error("the glyph table is too large for short glyph locations");
  loca.u16(unsigned(glyf.data.size() / 2));
  if (fontBox.empty()) fontBox = Box{0, 0, 0, 0};
  // With no outlines at all the starting values remain, and i16 would throw on them.
  if (minLsb == INT_MAX) minLsb = minRsb = maxExtent = 0;

  Bytes head;
  head.u32(0x00010000);
  head.u32(m.fontRevision);
  head.u32(0);  // checksum adjustment, set below
  head.u32(0x5F0F3CF5);
  head.u16(0x0003);  // baseline at y = 0, left side bearing at x = 0
  head.u16(unsigned(m.unitsPerEm));
  head.i64(m.created);
  head.i64(m.created);
  head.i16(fontBox.xMin);
  head.i16(fontBox.yMin);
  head.i16(fontBox.xMax);
  head.i16(fontBox.yMax);
  head.u16(0);  // mac style
  head.u16(8);  // smallest readable size in pixels
  head.i16(2);  // direction hint
  head.i16(0);  // short glyph locations
  head.i16(0);

  Bytes hhea;
  hhea.u32(0x00010000);
  hhea.i16(m.ascender);
  hhea.i16(m.descender);
  hhea.i16(m.lineGap);
  hhea.u16(advanceMax);
  hhea.i16(minLsb);
  hhea.i16(minRsb);
  hhea.i16(maxExtent);
  hhea.i16(1);  // upright caret
  hhea.i16(0);
  hhea.i16(0);
  for (int i = 0; i < 4; ++i) hhea.i16(0);
  hhea.i16(0);
  hhea.u16(unsigned(glyphs.size()));

  Bytes maxp;
  maxp.u32(0x00010000);
  maxp.u16(unsigned(glyphs.size()));
  maxp.u16(maxPoints);
  maxp.u16(maxContours);
  maxp.u16(0);  // composite points
  maxp.u16(0);  // composite contours
  maxp.u16(2);  // zones
  for (int i = 0; i < 8; ++i) maxp.u16(0);  // no hinting, no components

  unsigned firstChar = 0xFFFF, lastChar = 0;
  for (const auto& [code, glyph] : cmap) {
    firstChar = std::min(firstChar, unsigned(code));
    lastChar = std::max(lastChar, std::min(unsigned(code), 0xFFFFu));
  }
  Bytes os2;
  os2.u16(3);
  // The average over every glyph with an advance, rounded half up.
  os2.i16(widthCount ? int((2 * widthSum + widthCount) / (2 * widthCount)) : 0);
  os2.u16(unsigned(m.weightClass));
  os2.u16(unsigned(m.widthClass));
  os2.u16(0);  // installable embedding
  os2.i16(650);  // subscript size and offset
  os2.i16(600);
  os2.i16(0);
  os2.i16(75);
  os2.i16(650);  // superscript size and offset
  os2.i16(600);
  os2.i16(0);
  os2.i16(350);
  os2.i16(50);  // strikeout size and position
  os2.i16(m.xHeight / 2 + 25);
  os2.i16(0);  // family class
  for (int i = 0; i < 10; ++i) os2.u8(0);  // PANOSE
  for (std::uint32_t range : m.unicodeRange) os2.u32(range);
  os2.tag("????");
  os2.u16(0);  // selection flags
  os2.u16(firstChar);
  os2.u16(lastChar);
  os2.i16(m.ascender);
  os2.i16(m.descender);
  os2.i16(m.lineGap);
  os2.u16(unsigned(m.winAscent));
  os2.u16(unsigned(m.winDescent));
  os2.u32(0);  // code page ranges
  os2.u32(0);
  os2.i16(m.xHeight);
  os2.i16(m.capHeight);
  os2.u16(0);  // default character
  os2.u16(32);  // break character
  os2.u16(0);  // no layout tables

  struct Table {
    const char* tag;
    std::vector<std::uint8_t> data;
  };
  // The directory must be sorted by tag, and capitals come before small letters in ASCII. The map,
  // name and glyph-name tables are built here, so their errors surface at this point.
  std::vector<Table> tables = {
      {"OS/2", os2.data},         {"cmap", cmapTable(cmap)}, {"glyf", glyf.data}, {"head", head.data},
      {"hhea", hhea.data},        {"hmtx", hmtx.data},       {"loca", loca.data}, {"maxp", maxp.data},
      {"name", nameTable(names)}, {"post", postTable(glyphs)},
  };  // in the order of their tags

  Bytes font;
  unsigned n = unsigned(tables.size());
  unsigned power = 1, selector = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++selector;
  }
  font.u32(0x00010000);
  font.u16(n);
  font.u16(16 * power);
  font.u16(selector);
  font.u16(16 * n - 16 * power);
  std::size_t offset = 12 + 16 * tables.size();
  std::size_t headOffset = 0;
  for (const Table& t : tables) {
    font.tag(t.tag);
    font.u32(checksum(t.data));
    font.u32(std::uint32_t(offset));
    font.u32(std::uint32_t(t.data.size()));
    if (std::string(t.tag) == "head") headOffset = offset;
    // The directory records the true length, but the next table starts at a multiple of four: 5
    // bytes take up 8. The loop below must append in the same order with the same padding.
    offset += (t.data.size() + 3) / 4 * 4;
  }
  for (const Table& t : tables) {
    font.append(t.data);
    font.pad(4);
  }
  // The adjustment field, 8 bytes into `head`, was zero for both the table's checksum and this
  // sum. Filling it in brings the sum of the whole font to 0xB1B0AFBA, so nothing may change after
  // this step.
  font.put32(headOffset + 8, 0xB1B0AFBAu - checksum(font.data));
  return font.data;
}

}  // namespace fonts
