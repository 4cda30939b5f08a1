/*
 * Checks the PNG helpers against fixed bytes, zlib and hand-built files. chunk() and png()
 * assemble tiny PNGs whose framing is right but whose IDAT data is dummy text, which is enough
 * because setPngDpi never decompresses pixels. chunk() takes its checksum from the crc32 under
 * test, so the comparison with zlib is what anchors it.
 */
#include "export/png_resolution.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>

namespace qs {
namespace {

std::string hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

// The braces build a string of exactly four characters, zero bytes included.
std::string big32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length field counts only the data, while the CRC covers type and data.
std::string chunk(std::string_view type, std::string_view data) {
  std::string body = std::string(type) + std::string(data);
  return big32(static_cast<uint32_t>(data.size())) + body + big32(crc32(body));
}

// A 1 x 1 PNG with the chunks given between IHDR and IEND.
std::string png(const std::string& middle) {
  // The explicit length 5 keeps the zero bytes, at which a plain literal would end. The values
  // mean 8 bits per sample, RGB.
  std::string ihdr = big32(1) + big32(1) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + middle + chunk("IEND", "");
}

TEST(PngResolution, ChunkBytesOfTheDialogResolutions) {
  struct Row {
    double dpi;
    uint32_t ppm;
    const char* bytes;
  };
  const Row rows[] = {
      {96, 3780, "00 00 00 09 70 48 59 73 00 00 0E C4 00 00 0E C4 01 95 2B 0E 1B"},
      {150, 5906, "00 00 00 09 70 48 59 73 00 00 17 12 00 00 17 12 01 67 9F D2 52"},
      {300, 11811, "00 00 00 09 70 48 59 73 00 00 2E 23 00 00 2E 23 01 78 A5 3F 76"},
  };
  for (const Row& r : rows) {
    // 300 / 0.0254 is 11811.02, so 11811, or 2E 23 in the bytes.
    EXPECT_EQ(pixelsPerMetre(r.dpi), r.ppm);
    const auto c = physChunk(r.dpi);
    EXPECT_EQ(hex(c.data(), c.size()), r.bytes) << r.dpi;
  }
  // A limited ARCH D sheet states its effective resolution.
  EXPECT_EQ(pixelsPerMetre(std::sqrt(24e6 / (36.0 * 24))), 6562u);
}

TEST(PngResolution, Crc32MatchesZlib) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  // The unqualified name finds the function in qs; the leading :: picks zlib's.
  EXPECT_EQ(crc32(text), ::crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  EXPECT_EQ(crc32(""), 0u);
}

TEST(PngResolution, OneNewChunkRightAfterIhdrAndTheRestInOrder) {
  // "Comment", a zero byte and "hi" make 10 bytes.
  const std::string text = chunk("tEXt", std::string("Comment\0hi", 10));
  const std::string oldPhys = chunk("pHYs", big32(100) + big32(100) + std::string("\x01", 1));
  const std::string idat = chunk("IDAT", "xyz");
  const std::string input = png(text + oldPhys + idat);
  const auto out = setPngDpi(input, 150);
  ASSERT_TRUE(out);
  const auto c = physChunk(150);
  // The first 33 bytes are the signature and IHDR. The old pHYs chunk, placed between text and
  // image data, must be gone.
  const std::string expected = input.substr(0, 33) + std::string(reinterpret_cast<const char*>(c.data()), 21) + text + idat +
                               chunk("IEND", "");
  EXPECT_EQ(*out, expected);
  // Once more: still exactly one pHYs chunk.
  const auto again = setPngDpi(*out, 96);
  ASSERT_TRUE(again);
  size_t count = 0;
  for (size_t at = again->find("pHYs"); at != std::string::npos; at = again->find("pHYs", at + 1)) ++count;
  EXPECT_EQ(count, 1u);
}

TEST(PngResolution, DataUrlsAndRefusals) {
  const std::string input = png(chunk("IDAT", "abc"));
  const auto url = setPngDpiUrl("data:image/png;base64," + encodeBase64(input), 300);
  ASSERT_TRUE(url);
  ASSERT_EQ(url->rfind("data:image/png;base64,", 0), 0u);
  const auto bytes = dataUrlBytes(*url);
  ASSERT_TRUE(bytes);
  // The new chunk starts at 33, and its type follows the 4-byte length.
  EXPECT_EQ(bytes->substr(33, 21).substr(4, 4), "pHYs");
  // Not a PNG, a chunk running past the end, no IEND, no resolution.
  EXPECT_FALSE(setPngDpi("GIF89a", 150));
  // Cuts into the 12-byte IEND, leaving 7 bytes, less than the smallest chunk.
  EXPECT_FALSE(setPngDpi(input.substr(0, input.size() - 5), 150));
  // Ends right after IHDR, so the chunk loop never runs and no IEND is seen.
  EXPECT_FALSE(setPngDpi(input.substr(0, 33), 150));
  EXPECT_FALSE(setPngDpi(input, 0));
  EXPECT_FALSE(setPngDpi(input, NAN));
  EXPECT_FALSE(setPngDpiUrl("data:image/png,plain", 150));
}

TEST(Base64, RoundTripsAndRefusesMalformedText) {
  // The lengths 0 to 3 cover each padding case, and the last string tests zero and high bytes.
  for (const std::string& s : {std::string(), std::string("f"), std::string("fo"), std::string("foo"), std::string("\0\xff\x10", 3)}) {
    EXPECT_EQ(decodeBase64Text(encodeBase64(s)), s);
  }
  EXPECT_EQ(encodeBase64("fo"), "Zm8=");
  EXPECT_FALSE(decodeBase64Text("Zm8*"));
  // A single character cannot make up a byte.
  EXPECT_FALSE(decodeBase64Text("Z"));
}

}  // namespace
}  // namespace qs
