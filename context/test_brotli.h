// Brotli streams for the tests' own asset tables.
#pragma once

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace qs::context::testing_support {

inline std::vector<std::uint8_t> brotli(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  // `size` goes in as the buffer's capacity and comes back as the length written, which the resize
  // below relies on. EXPECT is used because ASSERT cannot return from a non-void function.
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

}  // namespace qs::context::testing_support
