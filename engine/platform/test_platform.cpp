/*
 * Implements a test platform whose answers can be worked out in advance, and which records what it
 * was asked for in public fields that tests read or set. Text calls all rest on one splitting of
 * UTF-8 into clusters, so lengths, strings and widths agree. Pictures are recognised from their
 * leading bytes as soon as they are asked for, and the answer is either delivered at once or
 * queued until flushPictures(). Raster parts collect under their list's number until
 * rasterizePng() joins them with the closing list.
 */
#include "platform/test_platform.h"

#include <algorithm>
#include <array>

namespace qs {

// One xorshift step per byte, keeping the top eight bits. The state carries over between calls, so
// the bytes depend on how many were drawn before; a state of zero would yield zeros for ever.
void TestPlatform::randomBytes(uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    out[i] = static_cast<uint8_t>(randomState >> 24);
  }
}

std::vector<uint32_t> TestPlatform::graphemeLengths(std::string_view text) {
  ++graphemeLengthCalls;
  std::vector<uint32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is shortened to what is left, so the lengths add
    // up to text.size() and text[i + 1] exists whenever n is 2.
    if (n > text.size() - i) n = text.size() - i;
    // Combining diacritical marks (U+0300 to U+036F) join the grapheme
    // before them.
    const bool combining = n == 2 && (c == 0xCC || (c == 0xCD && static_cast<unsigned char>(text[i + 1]) < 0xB0));
    // "e" followed by U+0301 gives one length of 3 (1 + 2). A mark that opens the text has nothing
    // to join and starts its own cluster.
    if (combining && !out.empty()) {
      out.back() += static_cast<uint32_t>(n);
    } else {
      out.push_back(static_cast<uint32_t>(n));
    }
    i += n;
  }
  return out;
}

std::vector<std::string> TestPlatform::graphemes(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (uint32_t n : graphemeLengths(text)) {
    out.emplace_back(text.substr(at, n));
    at += n;
  }
  // Takes back the count made inside graphemeLengths(), so the counter shows direct calls alone.
  --graphemeLengthCalls;
  return out;
}

std::vector<double> TestPlatform::measureGraphemes(const FontSpec& font, const std::vector<std::string_view>& graphemes) {
  ++measureCalls;
  return Platform::measureGraphemes(font, graphemes);
}

double TestPlatform::measureText(const FontSpec& font, std::string_view text) {
  // Three clusters at size 20 with the factor 0.5 measure 3 x 0.5 x 20 = 30.
  return static_cast<double>(graphemes(text).size()) * advanceFactor * font.size;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    // Once padding has begun, another data character makes the text malformed.
    if (padding) return std::nullopt;
    const int v = value(c);
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // "TWFu" starts with 19 and 22: twelve bits, of which the upper eight are 77, "M", and four
    // wait for the next character. Bits left at the end are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

namespace {

// Needs four bytes from `at` on. The casts through unsigned char keep bytes of 0x80 and above from
// being sign-extended.
uint32_t bigEndian32(std::string_view s, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

std::optional<Picture> sniffPicture(const std::string& url) {
  const size_t comma = url.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::string_view header(url.data(), comma);
  const std::string_view body(url.data() + comma + 1, url.size() - comma - 1);
  std::string bytes;
  if (header.size() >= 7 && header.substr(header.size() - 7) == ";base64") {
    auto decoded = decodeBase64(body);
    if (!decoded) return std::nullopt;
    bytes = std::move(*decoded);
  } else {
    bytes = std::string(body);
  }
  Picture p;
  // The 24 bytes are the 8-byte signature, the chunk's length and type (4 each), then width and
  // height (4 each), read at 16 and 20.
  if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && bytes.compare(12, 4, "IHDR") == 0) {
    p.width = bigEndian32(bytes, 16);
    p.height = bigEndian32(bytes, 20);
    return p;
  }
  const bool known = (bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) ||
                     (bytes.size() >= 6 && bytes.compare(0, 4, "GIF8") == 0) ||
                     (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) ||
                     (bytes.size() >= 12 && bytes.compare(4, 8, "ftypavif") == 0) ||
                     bytes.find("<svg") != std::string::npos;
  if (!known) return std::nullopt;
  // The size of the other formats is not read, so they report 1 by 1.
  p.width = 1;
  p.height = 1;
  return p;
}

}  // namespace

void TestPlatform::decodePicture(const std::string& dataUrl, std::function<void(std::optional<Picture>)> done) {
  decodedUrls.push_back(dataUrl);
  std::optional<Picture> picture = sniffPicture(dataUrl);
  if (picture) {
    // Only a recognised picture uses up a handle; the URL above is recorded either way.
    picture->handle = nextHandle_++;
    picture->mask = decodedMask;
  }
  if (deferDecoding) {
    // The result is settled here; only its delivery waits.
    deferred_.push_back([picture, done = std::move(done)] { done(picture); });
  } else {
    done(picture);
  }
}

void TestPlatform::paintGrid(const DisplayList& list) {
  gridOps = list.ops();
  gridStrings = list.strings();
  ++gridPaints;
}

void TestPlatform::rasterizePart(const DisplayList& list) {
  std::vector<double>& held = heldParts[list.partsId()];
  held.insert(held.end(), list.ops().begin(), list.ops().end());
  ++partsTaken;
  largestPart = std::max(largestPart, list.ops().size());
}

std::string TestPlatform::rasterizePng(const DisplayList& list, int width, int height) {
  std::vector<double> ops;
  // Number 0 means the list has no parts. Held parts go before the list's own operations and are
  // erased, so they are used once.
  if (const auto held = heldParts.find(list.partsId()); list.partsId() != 0 && held != heldParts.end()) {
    ops = std::move(held->second);
    heldParts.erase(held);
  }
  ops.insert(ops.end(), list.ops().begin(), list.ops().end());
  rasters.push_back({width, height, std::move(ops), list.strings()});
  return "data:image/png;base64,test-" + std::to_string(width) + "x" + std::to_string(height);
}

size_t TestPlatform::flushPictures() {
  // Emptied before the callbacks run, so a decode queued by one of them waits for the next flush
  // and leaves this loop undisturbed.
  auto pending = std::move(deferred_);
  deferred_.clear();
  for (auto& f : pending) f();
  return pending.size();
}

}  // namespace qs
