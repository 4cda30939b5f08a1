// Feeds arbitrary bytes to the path text parser and the path box: every
// command carries its count of numbers, all finite, and the box has a size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/path_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qs::PathCommands raw = qs::parsePath(text);
  for (const auto& c : raw) {
    if (c.argc != qs::pathCommandArity(c.op)) std::abort();
  }
  const qs::PathCommands simple = qs::makePathSimpler(raw);
  for (const auto& c : simple) {
    if (c.op != 'M' && c.op != 'L' && c.op != 'C' && c.op != 'Q' && c.op != 'Z') std::abort();
    for (int i = 0; i < c.argc; ++i) {
      if (!std::isfinite(c.args[static_cast<size_t>(i)])) std::abort();
    }
  }
  // Finite commands give a box of no negative or undefined size (its size
  // may still overflow to infinity for points near the largest doubles).
  const qs::Box box = qs::pathBox(simple);
  if (!(box.width >= 0) || !(box.height >= 0) || std::isnan(box.left) || std::isnan(box.top)) std::abort();
  return 0;
}
