// The engine's source of seeds for new hand-drawn elements.
#include <cmath>
#include <cstdint>

#include "core/drawing_engine.h"

namespace qs {

// (counter x 1103515245 + 12345) in double precision, each step rounded to
// the nearest double, then the low 31 bits.
double DrawingEngine::nextSeed() {
  const double p = seedCounter * 1103515245.0;
  const double q = p + 12345.0;
  const double low32 = std::fmod(q, 4294967296.0);
  seedCounter = static_cast<double>(static_cast<uint32_t>(low32) & 2147483647u);
  return seedCounter;
}

}  // namespace qs
