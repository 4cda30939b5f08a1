// The pieces of the PNG format that the exports write themselves: the
// PNG standard's CRC-32, standard base64 and data URLs, and the pHYs chunk
// that states a picture's physical resolution.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

// CRC-32 of the PNG standard (reflected polynomial 0xEDB88320, register
// started at all ones, result inverted), continuing from `crc`.
uint32_t crc32(std::string_view bytes, uint32_t crc = 0);

std::string encodeBase64(std::string_view bytes);
// Decodes standard base64 (padding optional, no other characters);
// nothing for malformed text.
std::optional<std::string> decodeBase64Text(std::string_view text);

// The bytes of a base64 data URL; nothing when it is no base64 data URL.
std::optional<std::string> dataUrlBytes(std::string_view url);

// round(dpi / 0.0254), halves up, held to the unsigned 32-bit range.
uint32_t pixelsPerMetre(double dpi);

// The 21 bytes of the pHYs chunk for `dpi` (the unit is the metre).
std::array<uint8_t, 21> physChunk(double dpi);

// The PNG with the pHYs chunk for `dpi` right after IHDR and every other
// chunk kept in its order (any earlier pHYs chunk is dropped). Nothing for
// bytes that are no well-formed PNG or a resolution that is not a positive
// number.
std::optional<std::string> setPngDpi(std::string_view png, double dpi);
// The same for a PNG data URL; gives a PNG data URL.
std::optional<std::string> setPngDpiUrl(std::string_view url, double dpi);

}  // namespace qs
