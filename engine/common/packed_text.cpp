#include "common/packed_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qs {

namespace {

// The packed form is a stream of tokens, each starting with one byte:
//   0x00 n b1..bn     n bytes as they are (those below, 0x7F and above);
//   0x01 n p1..pk     n characters of the number alphabet, two to a byte,
//                     the first in the high half;
//   0x02 i            the entry 158 + i of the word list;
//   0x20..0x7E        that character itself;
//   the rest          one of the first 158 words of the list.
constexpr uint8_t kRaw = 0x00;
constexpr uint8_t kRun = 0x01;
constexpr uint8_t kFarWord = 0x02;

// Runs shorter than this are left as characters.
constexpr size_t kMinRun = 6;

constexpr std::string_view kAlphabet = "0123456789.-e+,]";

// The words of the records, the most frequent first: each a key with its
// colon, a value, or the start of a path command.
constexpr std::string_view kWords[] = {
    // The keys of every record and the values they mostly take.
    R"("type":)", R"("version":)", R"("originX":)", R"("originY":)", R"("left":)", R"("top":)", R"("width":)",
    R"("height":)", R"("fill":)", R"("stroke":)", R"("strokeWidth":)", R"("strokeDashArray":)",
    R"("strokeLineCap":)", R"("strokeDashOffset":)", R"("strokeLineJoin":)", R"("strokeUniform":)",
    R"("strokeMiterLimit":)", R"("scaleX":)", R"("scaleY":)", R"("angle":)", R"("flipX":)", R"("flipY":)",
    R"("opacity":)", R"("shadow":)", R"("visible":)", R"("backgroundColor":)", R"("fillRule":)",
    R"("paintFirst":)", R"("globalCompositeOperation":)", R"("skewX":)", R"("skewY":)", R"("path":)",
    R"("Path")", R"("7.4.0")", R"("left")", R"("top")", R"("center")", R"("right")", R"("bottom")",
    R"("round")", R"("butt")", R"("square")", R"("miter")", R"("bevel")", R"("nonzero")", R"("evenodd")",
    R"("fill")", R"("stroke")", R"("source-over")", R"("transparent")", R"("none")", R"("")", "null",
    "false", "true", R"(["M",)", R"(["L",)", R"(["C",)", R"(["Q",)", R"(["Z"])",
    // The application's keys.
    R"("qsTextBox":)", R"("qsCallout":)", R"("qsPaintRegion":)", R"("qsPencil":)", R"("qsLine":)",
    R"("qsInkVersion":)", R"("qsMedia":)", R"("qsLabel":)", R"("qsFillColor":)", R"("qsFillHatch":)",
    R"("qsTextFont":)", R"("qsTextRoughness":)", R"("qsId":)", R"("qsKind":)", R"("qsPoly":)",
    R"("qsRoundedPoly":)", R"("qsSloppy":)", R"("qsOrigin":)", R"("qsArrow":)", R"("qsStartBind":)",
    R"("qsEndBind":)", R"("qsFrameName":)", R"("qsFrameIndex":)", R"("qsCrop":)", R"("qsCloud":)",
    R"("qsDiagram":)", R"("_isGuide":)",
    // Within them.
    R"("seed":)", R"("level":)", R"("kind":)", R"("pts":)", R"("w":)", R"("h":)", R"("r":)", R"("x":)",
    R"("y":)", R"("rounded":)", R"("points":)", R"("options":)", R"("variant":)", R"("base":)",
    R"("sources":)", R"("targetId":)", R"("head":)", R"("shaft":)", R"("cloud":)", R"("widths":)",
    R"("sides":)", R"("rect")", R"("circle")", R"("ellipse")", R"("diamond")", R"("poly")", R"("line")",
    R"("spline")", R"("arrow")", R"("text")", R"("pencil")", R"("frame")", R"("polygon")", R"("ngon")",
    R"("triangle")", R"("solid")", R"("diagonal")", R"("crosshatch")",
    // The keys of the other record types.
    R"("rx":)", R"("ry":)", R"("radius":)", R"("startAngle":)", R"("endAngle":)", R"("counterClockwise":)",
    R"("x1":)", R"("x2":)", R"("y1":)", R"("y2":)", R"("fontSize":)", R"("fontWeight":)", R"("fontFamily":)",
    R"("fontStyle":)", R"("lineHeight":)", R"("text":)", R"("charSpacing":)", R"("textAlign":)",
    R"("styles":)", R"("start":)", R"("end":)", R"("style":)", R"("deltaY":)", R"("minWidth":)",
    R"("splitByGrapheme":)", R"("subTargetCheck":)", R"("interactive":)", R"("layoutManager":)",
    R"("strategy":)", R"("cropX":)", R"("cropY":)", R"("src":)", R"("crossOrigin":)", R"("filters":)",
    R"("source":)", R"("repeat":)", R"("offsetX":)", R"("offsetY":)", R"("patternTransform":)",
    R"("objects":)", R"("Rect")", R"("Ellipse")", R"("Circle")", R"("Triangle")", R"("Line")",
    R"("Polyline")", R"("Polygon")", R"("IText")", R"("Textbox")", R"("Group")", R"("Image")",
    R"("i-text")", R"("pattern")", R"("fit-content")", R"("fixed")", R"("clip-path")", R"("repeat")",
    R"("normal")", R"("bold")", R"("italic")", R"("anonymous")", R"("callout")", R"("note")",
    R"("image")", R"("group")", R"("paint-region")", R"("block")", R"("chevron")", R"("thought")",
    R"("blockarrow")", R"("ribbon")", R"("cloud")", R"("calloutBounds")",
};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// The bytes that stand for one word on their own, in the order of the
// list.
constexpr std::array<uint8_t, 158> nearCodes() {
  std::array<uint8_t, 158> codes{};
  size_t n = 0;
  for (int b = 0x03; b <= 0x1F; ++b) codes[n++] = static_cast<uint8_t>(b);
  codes[n++] = 0x7F;
  for (int b = 0x80; b <= 0xFF; ++b) codes[n++] = static_cast<uint8_t>(b);
  return codes;
}
constexpr std::array<uint8_t, 158> kNearCodes = nearCodes();
static_assert(kWordCount > kNearCodes.size() && kWordCount <= kNearCodes.size() + 256);

// An open table of the words by a hash of their bytes.
constexpr size_t kSlots = 1024;

constexpr uint32_t kHashStart = 2166136261u;
constexpr uint32_t hashStep(uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }

struct Tables {
  // The word of each slot plus one, or 0.
  std::array<uint16_t, kSlots> slots{};
  // The word each byte stands for, or -1.
  std::array<int16_t, 256> byCode{};
  // The symbol of each character in the alphabet, or -1.
  std::array<int8_t, 256> symbol{};

  Tables() {
    byCode.fill(-1);
    symbol.fill(-1);
    for (size_t i = 0; i < kWordCount; ++i) {
      uint32_t h = kHashStart;
      for (char c : kWords[i]) h = hashStep(h, static_cast<unsigned char>(c));
      size_t slot = h & (kSlots - 1);
      while (slots[slot] != 0) slot = (slot + 1) & (kSlots - 1);
      slots[slot] = static_cast<uint16_t>(i + 1);
      if (i < kNearCodes.size()) byCode[kNearCodes[i]] = static_cast<int16_t>(i);
    }
    for (size_t i = 0; i < kAlphabet.size(); ++i) symbol[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  }

  // The word that is `text`, given its hash, or -1.
  int find(std::string_view text, uint32_t h) const {
    for (size_t slot = h & (kSlots - 1); slots[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
      const int w = slots[slot] - 1;
      if (kWords[w] == text) return w;
    }
    return -1;
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

bool literal(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The word of the list at `at`, or -1: a key with its colon, a quoted
// value, a path command's start or a literal name.
int wordAt(const Tables& t, std::string_view text, size_t at) {
  const char c = text[at];
  if (c == '"') {
    // The quoted text up to the next quote; a word holds no escapes.
    const size_t limit = std::min(text.size(), at + 40);
    uint32_t h = hashStep(kHashStart, '"');
    for (size_t j = at + 1; j < limit; ++j) {
      const char d = text[j];
      if (d == '\\') return -1;
      h = hashStep(h, static_cast<unsigned char>(d));
      if (d != '"') continue;
      if (j + 1 < text.size() && text[j + 1] == ':') {
        if (const int w = t.find(text.substr(at, j + 2 - at), hashStep(h, ':')); w >= 0) return w;
      }
      return t.find(text.substr(at, j + 1 - at), h);
    }
    return -1;
  }
  if (c == '[' || c == 'n' || c == 't' || c == 'f') {
    uint32_t h = kHashStart;
    for (size_t j = at; j < text.size() && j < at + 5; ++j) {
      h = hashStep(h, static_cast<unsigned char>(text[j]));
      if (j - at >= 3) {
        if (const int w = t.find(text.substr(at, j + 1 - at), h); w >= 0) return w;
      }
    }
  }
  return -1;
}

}  // namespace

std::string packText(std::string_view text) {
  const Tables& t = tables();
  // Written through a pointer into a buffer kept for the next text, then
  // copied out at its size: no token takes more than three bytes for each
  // byte it stands for (a raw byte alone takes three).
  static std::string buffer;
  const size_t bound = 3 * text.size() + 8;
  if (buffer.size() < bound) buffer.resize(bound);
  char* const start = buffer.data();
  char* o = start;
  const char* const s = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (t.symbol[c] >= 0) {
      size_t end = i;
      while (end < n && end - i < 255 && t.symbol[static_cast<unsigned char>(s[end])] >= 0) ++end;
      if (end - i >= kMinRun) {
        *o++ = static_cast<char>(kRun);
        *o++ = static_cast<char>(end - i);
        for (size_t k = i; k < end; k += 2) {
          const int hi = t.symbol[static_cast<unsigned char>(s[k])];
          const int lo = k + 1 < end ? t.symbol[static_cast<unsigned char>(s[k + 1])] : 0;
          *o++ = static_cast<char>((hi << 4) | lo);
        }
        i = end;
        continue;
      }
      // A run too short to pack is its characters (none of them starts
      // a word).
      std::memcpy(o, s + i, end - i);
      o += end - i;
      i = end;
      continue;
    }
    if (const int w = wordAt(t, text, i); w >= 0) {
      if (static_cast<size_t>(w) < kNearCodes.size()) {
        *o++ = static_cast<char>(kNearCodes[static_cast<size_t>(w)]);
      } else {
        *o++ = static_cast<char>(kFarWord);
        *o++ = static_cast<char>(static_cast<size_t>(w) - kNearCodes.size());
      }
      i += kWords[w].size();
      continue;
    }
    if (literal(c)) {
      *o++ = static_cast<char>(c);
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && end - i < 255 && !literal(static_cast<unsigned char>(s[end]))) ++end;
    *o++ = static_cast<char>(kRaw);
    *o++ = static_cast<char>(end - i);
    std::memcpy(o, s + i, end - i);
    o += end - i;
    i = end;
  }
  std::string out(start, static_cast<size_t>(o - start));
  // A buffer grown for a long text (a picture's data) is not kept.
  if (buffer.size() > (size_t{1} << 20)) std::string().swap(buffer);
  return out;
}

void unpackText(std::string_view packed, std::string& out) {
  const Tables& t = tables();
  const auto* p = reinterpret_cast<const unsigned char*>(packed.data());
  const auto* end = p + packed.size();
  while (p < end) {
    const unsigned char c = *p;
    if (literal(c)) {
      const auto* run = p;
      while (p < end && literal(*p)) ++p;
      out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
      continue;
    }
    ++p;
    if (c == kRun) {
      const size_t n = *p++;
      const size_t at = out.size();
      out.resize(at + n);
      char* d = out.data() + at;
      for (size_t k = 0; k + 1 < n; k += 2) {
        const unsigned char b = *p++;
        d[k] = kAlphabet[b >> 4];
        d[k + 1] = kAlphabet[b & 15];
      }
      if (n & 1) d[n - 1] = kAlphabet[*p++ >> 4];
    } else if (c == kRaw) {
      const size_t n = *p++;
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    } else if (c == kFarWord) {
      out += kWords[kNearCodes.size() + *p++];
    } else {
      out += kWords[static_cast<size_t>(t.byCode[c])];
    }
  }
}

std::string unpackedText(std::string_view packed) {
  std::string out;
  unpackText(packed, out);
  return out;
}

}  // namespace qs
