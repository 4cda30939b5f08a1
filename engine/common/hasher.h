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
    // Four lanes taken in turn, one multiply each: a word waits only for
    // the word four before it, so long streams hash at the multiplier's
    // rate rather than its latency. The digest mixes the lanes thoroughly.
    uint64_t& lane = lanes_[count_ & 3];
    lane = rotl((lane ^ v) * 0x9E3779B97F4A7C15ull, 29);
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
  Hash128 digest() const {
    const uint64_t a = mix(lanes_[0] ^ count_, 0xFF51AFD7ED558CCDull) ^ rotl(mix(lanes_[1], 0xC4CEB9FE1A85EC53ull), 23);
    const uint64_t b = mix(lanes_[2] ^ ~count_, 0xC4CEB9FE1A85EC53ull) ^ rotl(mix(lanes_[3], 0xFF51AFD7ED558CCDull), 41);
    return {mix(a ^ rotl(b, 13), 0xD6E8FEB86659FD93ull), mix(b ^ rotl(a, 31), 0x9E3779B97F4A7C15ull)};
  }

 private:
  static uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  static uint64_t mix(uint64_t x, uint64_t k) {
    x *= k;
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 29;
    return x;
  }
  uint64_t lanes_[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
  uint64_t count_ = 0;
};

}  // namespace qs
