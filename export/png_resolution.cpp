/*
 * Rewrites a PNG so that it states a chosen resolution, without touching its pixels. A data URL is
 * decoded to bytes, setPngDpi walks the chunks and puts the one from physChunk after IHDR, and the
 * result is encoded again. Failure at any step comes back as nullopt and is passed on, so no
 * half-written picture gets out.
 */
#include "export/png_resolution.h"

#include <cmath>

namespace qs {

namespace {

// Entry n is the remainder left by byte n after eight one-bit steps, which lets crc32 take a whole
// byte per lookup. Bits go lowest first, hence the right shifts.
constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Needs four bytes from `at`; callers check the size first. The cast through uint8_t stops a
// signed char of 0x80 or more from spreading ones over the higher bytes.
uint32_t readBig32(std::string_view s, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

void putBig32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
}

}  // namespace

// Inverting `crc` on entry undoes the inversion at the end of an earlier call, so pieces can be
// chained. The default 0 becomes the all-ones start.
uint32_t crc32(std::string_view bytes, uint32_t crc) {
  uint32_t c = ~crc;
  for (char ch : bytes) c = kCrcTable[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
  return ~c;
}

std::string encodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  // One or two bytes remain. They are padded with zero bits, and '=' fills the group to four: "fo"
  // gives "Zm8=".
  if (rest) {
    uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (rest == 2) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> decodeBase64Text(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // A lone last character carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = base64Value(c);
    if (v < 0) return std::nullopt;
    // Old bits run off the top of `acc` harmlessly, since only the lowest `bits` + 8 are read.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::optional<std::string> dataUrlBytes(std::string_view url) {
  const size_t comma = url.find(',');
  if (url.substr(0, 5) != "data:" || comma == std::string_view::npos) return std::nullopt;
  const std::string_view header = url.substr(0, comma);
  if (header.size() < 7 || header.substr(header.size() - 7) != ";base64") return std::nullopt;
  return decodeBase64Text(url.substr(comma + 1));
}

uint32_t pixelsPerMetre(double dpi) {
  // 96 dpi gives 3779.53, so 3780. The negated test below also catches NaN, and the cap comes
  // before the cast because converting a double out of range is undefined.
  const double v = std::floor(dpi / 0.0254 + 0.5);
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

std::array<uint8_t, 21> physChunk(double dpi) {
  std::array<uint8_t, 21> c{};
  // The length counts the data alone: two 4-byte densities and the unit byte. The CRC below covers
  // type and data, 4 + 9 = 13 bytes.
  putBig32(&c[0], 9);
  c[4] = 'p', c[5] = 'H', c[6] = 'Y', c[7] = 's';
  const uint32_t ppm = pixelsPerMetre(dpi);
  putBig32(&c[8], ppm);
  putBig32(&c[12], ppm);
  c[16] = 1;
  putBig32(&c[17], crc32(std::string_view(reinterpret_cast<const char*>(&c[4]), 13)));
  return c;
}

std::optional<std::string> setPngDpi(std::string_view png, double dpi) {
  if (!(dpi > 0) || !std::isfinite(dpi)) return std::nullopt;
  // IHDR takes 4 length, 4 type, 13 data and 4 CRC bytes.
  constexpr size_t kHead = 8 + 25;  // signature and IHDR
  if (png.size() < kHead || png.substr(0, 8) != kSignature || readBig32(png, 8) != 13 ||
      png.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  std::string out;
  out.reserve(png.size() + 21);
  out.append(png.substr(0, kHead));
  const auto chunk = physChunk(dpi);
  out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
  size_t at = kHead;
  bool ended = false;
  while (at < png.size()) {
    if (png.size() - at < 12) return std::nullopt;
    // Added in 64 bits, as a length near the 32-bit limit would wrap and pass the next test.
    const uint64_t size = uint64_t{readBig32(png, at)} + 12;
    if (size > png.size() - at) return std::nullopt;
    const std::string_view type = png.substr(at + 4, 4);
    // Chunks are copied whole, so their CRCs stay as they were. Bytes after IEND are not copied.
    if (type != "pHYs") out.append(png.substr(at, static_cast<size_t>(size)));
    at += static_cast<size_t>(size);
    if (type == "IEND") {
      ended = true;
      break;
    }
  }
  if (!ended) return std::nullopt;
  return out;
}

std::optional<std::string> setPngDpiUrl(std::string_view url, double dpi) {
  const auto bytes = dataUrlBytes(url);
  if (!bytes) return std::nullopt;
  auto out = setPngDpi(*bytes, dpi);
  if (!out) return std::nullopt;
  return "data:image/png;base64," + encodeBase64(*out);
}

}  // namespace qs
