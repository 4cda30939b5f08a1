#include "ink/ink_random.h"

#include <chrono>
#include <cmath>

namespace qs {

namespace {

// The source of unseeded polygon draws: splitmix64 started from the clock
// and an address, advanced by every draw. Outlines drawn from it are meant
// to differ from call to call and from run to run.
uint64_t& unseededState() {
  thread_local uint64_t state = [] {
    const auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    int local = 0;
    return ticks ^ (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&local)) << 16) ^ 0x9E3779B97F4A7C15ull;
  }();
  return state;
}

double unseededDraw() {
  uint64_t z = (unseededState() += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) / 9007199254740992.0;
}

}  // namespace

uint32_t seedWord(double seed) {
  if (!std::isfinite(seed)) return 0;
  double m = std::fmod(std::trunc(seed), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<uint32_t>(m);
}

InkRandom InkRandom::seedOr17(std::optional<double> seed) {
  const uint32_t x = seed ? seedWord(*seed) : 0;
  return InkRandom(!seed || *seed == 0 ? 17u : x);
}

InkRandom InkRandom::plainSeed(std::optional<double> seed) { return InkRandom(seed ? seedWord(*seed) : 0u); }

InkRandom InkRandom::seventeenWhenAbsent(std::optional<double> seed) { return InkRandom(seed ? seedWord(*seed) : 17u); }

PolygonRandom::PolygonRandom(std::optional<double> seed) {
  if (seed) s_ = seedWord(*seed);
  seeded_ = s_ != 0;
}

double PolygonRandom::next() {
  if (!seeded_) return unseededDraw();
  s_ = 48271u * s_;
  return static_cast<double>(s_ & 2147483647u) / 2147483648.0;
}

}  // namespace qs
