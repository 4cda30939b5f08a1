// Feeds arbitrary bytes to the path text parser and the path box.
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
  }
  const qs::Box box = qs::pathBox(simple);
  if (box.width < 0 || box.height < 0) std::abort();
  return 0;
}
