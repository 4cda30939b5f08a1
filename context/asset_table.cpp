/*
 * Looks up embedded files by key and unpacks their Brotli streams. A lookup is a binary search
 * that returns a view of the stored stream, while decompression fills a new buffer. A missing key
 * and a stream that does not decompress both come back from the combined call as nothing, so its
 * caller cannot tell them apart.
 */
#include "asset_table.h"

#include <algorithm>
#include <array>

#include <brotli/decode.h>

namespace qs::context {

std::optional<std::span<const std::uint8_t>> AssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  // The search gives the first key not less than the wanted one, which may be another key or the
  // end.
  if (it == entries_.end() || it->key != key) return std::nullopt;
  return it->compressed;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  auto stream = find(key);
  if (!stream) return std::nullopt;
  return decompress(*stream);
}

std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(stream.size());
  std::array<std::uint8_t, 4096> chunk;
  // The stream is read through 4 KiB pieces as well, so that a damaged
  // stream fails where it breaks.
  std::size_t offset = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  std::size_t available_in = 0;
  const std::uint8_t* next_in = nullptr;
  for (;;) {
    // New input is handed over only when the decoder asks for it; when it merely needs room for
    // output, it goes on with the input it has.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      if (offset == stream.size()) break;
      available_in = std::min<std::size_t>(4096, stream.size() - offset);
      next_in = stream.data() + offset;
      offset += available_in;
    }
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.insert(out.end(), chunk.data(), next_out);
    if (result == BROTLI_DECODER_RESULT_ERROR || result == BROTLI_DECODER_RESULT_SUCCESS) break;
  }
  // Success alone is not enough: bytes left in the current piece or beyond it mean that something
  // follows the stream.
  const bool whole = result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0 && offset == stream.size();
  BrotliDecoderDestroyInstance(state);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace qs::context
