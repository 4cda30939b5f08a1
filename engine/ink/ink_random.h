// The two seeded generators behind every hand-drawn look.
//
// InkRandom is xorshift32 on one 32-bit word; each routine makes its own
// from its seed under one of the seeding rules below and drops it when it
// is done. PolygonRandom is the sketchy polygon's own multiplicative
// generator; without a usable seed it draws from a source that is not
// reproducible. Seeds are doubles as element records store them: their
// integer value taken modulo 2^32.
#pragma once

#include <cstdint>
#include <optional>

namespace qs {

// The seed's integer value (towards zero) modulo 2^32; 0 for a value that
// is not finite.
uint32_t seedWord(double seed);

// The seed that follows `counter` in the engine's sequence of element
// seeds: (counter x 1103515245 + 12345) in double precision, each step
// rounded to the nearest double, then its low 31 bits.
double seedAfter(double counter);

class InkRandom {
 public:
  explicit InkRandom(uint32_t state) : x_(state) {}

  // Seeding rules. seedOr17: the seed, or 17 when it is 0 or absent.
  // plainSeed: the seed, 0 when absent. seventeenWhenAbsent: the seed when
  // one is given (0 included), 17 only when none is given.
  static InkRandom seedOr17(std::optional<double> seed);
  static InkRandom plainSeed(std::optional<double> seed);
  static InkRandom seventeenWhenAbsent(std::optional<double> seed);

  // One xorshift step: x ^= x << 13; x ^= x >> 17; x ^= x << 5.
  uint32_t step() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return x_;
  }
  // In [-1, 1]: (x / 4294967295) * 2 - 1.
  double next() { return static_cast<double>(step()) / 4294967295.0 * 2.0 - 1.0; }
  // In [-a/2, a/2]: (x / 4294967295 - 0.5) * a.
  double nextCentred(double amplitude) { return (static_cast<double>(step()) / 4294967295.0 - 0.5) * amplitude; }

  uint32_t state() const { return x_; }

 private:
  uint32_t x_;
};

class PolygonRandom {
 public:
  // Seeded when the seed is given and its 32-bit word is not 0; otherwise
  // every draw comes from the unseeded source.
  explicit PolygonRandom(std::optional<double> seed);

  // In [0, 1): s = low 32 bits of 48271 * s, then (s & 2^31 - 1) / 2^31.
  double next();
  bool seeded() const { return seeded_; }

 private:
  uint32_t s_ = 0;
  bool seeded_ = false;
};

}  // namespace qs
