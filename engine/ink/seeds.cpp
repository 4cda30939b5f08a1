// The engine's source of seeds for new hand-drawn elements.
#include <cmath>
#include <cstdint>

#include "core/drawing_engine.h"
#include "ink/ink_random.h"

namespace qs {

double seedAfter(double counter) {
  const double p = counter * 1103515245.0;
  const double q = p + 12345.0;
  return static_cast<double>(seedWord(q) & 2147483647u);
}

double DrawingEngine::nextSeed() {
  seedCounter = seedAfter(seedCounter);
  return seedCounter;
}

}  // namespace qs
