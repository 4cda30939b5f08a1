/*
 * Carries the engine's platform calls over to the page's JavaScript object and brings the answers
 * back as C++ values. The constructor notes once which optional methods that object has, and the
 * calls that depend on them then fall back to a base-class version, a plain default or nothing.
 * Texts for segmenting and measuring, and display lists, cross as views of WebAssembly memory, so
 * the page must read or fill them during the call. Picture decoding is the one exchange answered
 * later: a table shared by the whole module pairs each request number with its callback until
 * pictureDecoded or pictureDecodedWithMask delivers the result.
 */
#include "wasm/wasm_platform.h"

#include <algorithm>
#include <unordered_map>

namespace qs {

namespace {

// Callbacks waiting for the page, by request number. Numbers only count up, so a late answer can't
// reach the callback of a newer request.
struct PendingDecodes {
  int nextId = 1;
  std::unordered_map<int, std::function<void(std::optional<Picture>)>> waiting;
};

// One table for all platform objects, because the page's answer arrives through a free function
// that knows only the request number.
PendingDecodes& pending() {
  static PendingDecodes p;
  return p;
}

}  // namespace

// The methods are looked up once, so one added to the object afterwards is not noticed.
WasmPlatform::WasmPlatform(emscripten::val js) : js_(std::move(js)) {
  hasCursor_ = has("setCursor");
  hasHost_ = has("hostRect");
  hasRatio_ = has("devicePixelRatio");
  hasSnapHint_ = has("showSnapHint");
  hasGrid_ = has("paintGrid");
  hasRender_ = has("requestRender");
  hasRaster_ = has("rasterizePng");
  hasGraphemeLengths_ = has("graphemeLengths");
  hasMeasureGraphemes_ = has("measureGraphemes");
  // Parts are of use only to a later rasterizePng, so they need both methods. hasRaster_ must be
  // set before this line. The same flag guards dropRasterParts, which a page offering
  // rasterizePart must therefore have too.
  hasRasterPart_ = hasRaster_ && has("rasterizePart");
}

bool WasmPlatform::has(const char* method) const {
  return js_[method].typeOf().as<std::string>() == "function";
}

double WasmPlatform::now() { return js_.call<double>("now"); }

double WasmPlatform::monotonicMs() { return js_.call<double>("monotonicMs"); }

// The page must return at least count numbers, since each index below count is read.
void WasmPlatform::randomBytes(uint8_t* out, size_t count) {
  emscripten::val bytes = js_.call<emscripten::val>("randomBytes", static_cast<unsigned>(count));
  for (size_t i = 0; i < count; ++i) out[i] = bytes[static_cast<unsigned>(i)].as<uint8_t>();
}

double WasmPlatform::measureText(const FontSpec& font, std::string_view text) {
  return js_.call<double>("measureText", font.css(), std::string(text));
}

std::vector<std::string> WasmPlatform::graphemes(std::string_view text) {
  emscripten::val list = js_.call<emscripten::val>("graphemes", std::string(text));
  const unsigned n = list["length"].as<unsigned>();
  std::vector<std::string> out;
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) out.push_back(list[i].as<std::string>());
  return out;
}

namespace {

// One character of UTF-8 text: its code point and its length in bytes. The
// text may hold a lone surrogate in the three-byte form the JSON reader
// keeps it in; a byte that starts no character counts as U+FFFD.
struct Character {
  uint32_t codePoint;
  size_t bytes;
};

// Needs i < s.size(). The result is at least one byte long, so loops that step by it end. Example:
// C3 A9 gives (3 << 6) | 0x29 = U+00E9, 2 bytes.
Character characterAt(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  // Tests the bounds first, so a character cut off at the end of the text is not read past it.
  const auto continuation = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  const unsigned char c = byte(i);
  if (c < 0x80) return {c, 1};
  if (c >= 0xC2 && c < 0xE0 && continuation(i + 1)) return {((c & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu), 2};
  if (c >= 0xE0 && c < 0xF0 && continuation(i + 1) && continuation(i + 2)) {
    return {((c & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu), 3};
  }
  if (c >= 0xF0 && c < 0xF5 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
    return {((c & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) | (byte(i + 3) & 0x3Fu), 4};
  }
  return {0xFFFD, 1};
}

// The text as the UTF-16 code units the page's strings hold.
void appendUtf16(std::string_view s, std::vector<uint16_t>& out) {
  for (size_t i = 0; i < s.size();) {
    const Character ch = characterAt(s, i);
    if (ch.codePoint >= 0x10000) {
      // Splits a code point above U+FFFF into a surrogate pair: U+1F600 leaves 0xF600, which gives
      // D83D and DE00.
      const uint32_t v = ch.codePoint - 0x10000;
      out.push_back(static_cast<uint16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      // A lone surrogate passes through unchanged as one unit.
      out.push_back(static_cast<uint16_t>(ch.codePoint));
    }
    i += ch.bytes;
  }
}

}  // namespace

// Has the page segment the text in UTF-16 and turns its lengths into byte lengths. The results add
// up to text.size(), whatever the page answers.
std::vector<uint32_t> WasmPlatform::graphemeLengths(std::string_view text) {
  if (!hasGraphemeLengths_) return Platform::graphemeLengths(text);
  if (text.empty()) return {};
  std::vector<uint16_t> units;
  units.reserve(text.size());
  appendUtf16(text, units);
  // A grapheme has at least one code unit, so one slot per unit is enough for the page to write
  // into.
  std::vector<uint32_t> lengths(units.size());
  const unsigned count = js_.call<unsigned>("graphemeLengths", emscripten::typed_memory_view(units.size(), units.data()),
                                            emscripten::typed_memory_view(lengths.size(), lengths.data()));
  // Gives the memory of the units back before the conversion, which reads only the text and the
  // lengths.
  units = std::vector<uint16_t>();
  // From code units back to bytes of the text, character by character, in
  // place: a grapheme's bytes are written where its length in code units
  // was, or before.
  const size_t given = std::min<size_t>(count, lengths.size());
  // written never passes k, so no length is overwritten before it is read. For "é😀" the page gives
  // 1 and 2 units, which become 2 and 4 bytes.
  size_t written = 0;
  size_t at = 0;
  for (size_t k = 0; k < given; ++k) {
    const uint32_t unitCount = lengths[k];
    size_t bytes = 0;
    size_t taken = 0;
    // Takes whole characters only: a length that ends inside a surrogate pair still takes all four
    // bytes.
    while (taken < unitCount && at + bytes < text.size()) {
      const Character ch = characterAt(text, at + bytes);
      taken += ch.codePoint >= 0x10000 ? 2 : 1;
      bytes += ch.bytes;
    }
    // A length of zero, or one after the end of the text, ends the page's part; the loop below
    // covers the rest.
    if (bytes == 0) break;
    lengths[written++] = static_cast<uint32_t>(bytes);
    at += bytes;
  }
  lengths.resize(written);
  // Whatever the page left over is one grapheme per character.
  while (at < text.size()) {
    const size_t n = characterAt(text, at).bytes;
    lengths.push_back(static_cast<uint32_t>(n));
    at += n;
  }
  lengths.shrink_to_fit();
  return lengths;
}

// Joins the graphemes into one run of code units with a length for each, so a single call measures
// them all. "a" and "😀" become three units with lengths 1 and 2, and the page writes the widths
// straight into out.
std::vector<double> WasmPlatform::measureGraphemes(const FontSpec& font, const std::vector<std::string_view>& graphemes) {
  if (!hasMeasureGraphemes_) return Platform::measureGraphemes(font, graphemes);
  std::vector<uint16_t> units;
  std::vector<uint32_t> lengths;
  lengths.reserve(graphemes.size());
  for (std::string_view g : graphemes) {
    const size_t before = units.size();
    appendUtf16(g, units);
    lengths.push_back(static_cast<uint32_t>(units.size() - before));
  }
  std::vector<double> out(graphemes.size(), 0);
  if (out.empty()) return out;
  js_.call<void>("measureGraphemes", font.css(), emscripten::typed_memory_view(units.size(), units.data()),
                 emscripten::typed_memory_view(lengths.size(), lengths.data()), emscripten::typed_memory_view(out.size(), out.data()));
  return out;
}

void WasmPlatform::decodePicture(const std::string& dataUrl, std::function<void(std::optional<Picture>)> done) {
  auto& p = pending();
  const int id = p.nextId++;
  // Stored before the page is called, so that an answer given during the call already finds its
  // callback.
  p.waiting.emplace(id, std::move(done));
  js_.call<void>("decodePicture", id, dataUrl);
}

void WasmPlatform::releasePicture(int handle) { js_.call<void>("releasePicture", handle); }

void WasmPlatform::requestRender() {
  if (hasRender_) js_.call<void>("requestRender");
}

void WasmPlatform::setCursor(const std::string& cursor) {
  if (hasCursor_) js_.call<void>("setCursor", cursor);
}

Platform::HostRect WasmPlatform::hostRect() {
  if (!hasHost_) return {};
  emscripten::val r = js_.call<emscripten::val>("hostRect");
  return {r["left"].as<double>(), r["top"].as<double>(), r["width"].as<double>(), r["height"].as<double>()};
}

double WasmPlatform::devicePixelRatio() { return hasRatio_ ? js_.call<double>("devicePixelRatio") : 1; }

void WasmPlatform::showSnapHint(bool visible, double x, double y, const std::string& label) {
  if (hasSnapHint_) js_.call<void>("showSnapHint", visible, x, y, label);
}

void WasmPlatform::paintGrid(const DisplayList& list) {
  if (hasGrid_) js_.call<void>("paintGrid", opsView(list), stringsArray(list));
}

std::string WasmPlatform::rasterizePng(const DisplayList& list, int width, int height) {
  // With no rasterizer the result is a PNG data URL without data, not an empty text.
  if (!hasRaster_) return "data:image/png;base64,";
  // The page joins the parts of the list it was handed to the rest.
  return js_.call<std::string>("rasterizePng", opsView(list), stringsArray(list), width, height, list.partsId());
}

void WasmPlatform::rasterizePart(const DisplayList& list) {
  if (hasRasterPart_) js_.call<void>("rasterizePart", opsView(list), list.partsId());
}

void WasmPlatform::dropRasterParts(const DisplayList& list) {
  if (hasRasterPart_) js_.call<void>("dropRasterParts", list.partsId());
}

// A view, not a copy: it holds only while the list is unchanged and the WebAssembly memory has not
// grown.
emscripten::val opsView(const DisplayList& list) {
  return emscripten::val(emscripten::typed_memory_view(list.ops().size(), list.ops().data()));
}

emscripten::val stringsArray(const DisplayList& list) {
  emscripten::val out = emscripten::val::array();
  for (const auto& s : list.strings()) out.call<void>("push", s);
  return out;
}

void pictureDecoded(int requestId, int handle, double width, double height) {
  pictureDecodedWithMask(requestId, handle, width, height, nullptr);
}

void pictureDecodedWithMask(int requestId, int handle, double width, double height,
                            std::shared_ptr<const AlphaMask> mask) {
  auto& p = pending();
  auto it = p.waiting.find(requestId);
  // An unknown number, or one already answered, is ignored, so a callback runs at most once.
  if (it == p.waiting.end()) return;
  // The callback is taken out and its entry erased before it runs, because it may request another
  // picture and so change the table.
  auto done = std::move(it->second);
  p.waiting.erase(it);
  if (handle < 0) {
    done(std::nullopt);
  } else {
    done(Picture{handle, width, height, std::move(mask)});
  }
}

}  // namespace qs
