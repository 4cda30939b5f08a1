// A fast 128-bit hash of a stream of values, for telling whether something
// that would be written has changed since it was last written. Not for
// adversarial input.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qs {

struct Hash128 {
  uint64_t lo = 0;
  uint64_t hi = 0;
  friend bool operator==(const Hash128&, const Hash128&) = default;
};

class Hasher {
 public:
  void addWord(uint64_t v) {
    // Two lanes of one multiply each; the digest mixes them thoroughly.
    a_ = rotl((a_ ^ v) * 0x9E3779B97F4A7C15ull, 29);
    b_ = (b_ + v) * 0xC2B2AE3D27D4EB4Full;
    b_ ^= b_ >> 31;
    ++count_;
  }
  void addNumber(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    addWord(bits);
  }
  void addText(std::string_view s) {
    addWord(static_cast<uint64_t>(s.size()) ^ 0x5bd1e995ull);
    const char* p = s.data();
    size_t n = s.size();
    while (n >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      addWord(w);
      p += 8;
      n -= 8;
    }
    if (n) {
      uint64_t w = 0;
      std::memcpy(&w, p, n);
      addWord(w);
    }
  }
  Hash128 digest() const { return {mix(a_ ^ count_, 0xFF51AFD7ED558CCDull), mix(b_ ^ a_, 0xC4CEB9FE1A85EC53ull)}; }

 private:
  static uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  static uint64_t mix(uint64_t x, uint64_t k) {
    x *= k;
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 29;
    return x;
  }
  uint64_t a_ = 0x243F6A8885A308D3ull;
  uint64_t b_ = 0x13198A2E03707344ull;
  uint64_t count_ = 0;
};

}  // namespace qs
