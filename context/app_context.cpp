/*
 * Fills the program's configuration from the header's defaults, a parsed version, the built-in
 * icon and the given asset table.
 */
#include "app_context.h"

#include <charconv>
#include <stdexcept>

namespace qs::context {

Version parse_version(std::string_view text) {
  unsigned parts[3] = {};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') throw std::invalid_argument("version text");
      ++p;
    }
    auto [next, ec] = std::from_chars(p, end, parts[i]);
    // A number too large for unsigned fails here, as does a missing one: "1..0" stops at its
    // second dot.
    if (ec != std::errc() || next == p) throw std::invalid_argument("version text");
    p = next;
  }
  if (p != end) throw std::invalid_argument("version text");
  return {parts[0], parts[1], parts[2]};
}

AppContext build_context(const AssetTable& assets) {
  AppContext context;
  context.identity.version = parse_version("1.0.0");
  // Only the address is kept, so the table must outlive the context.
  context.assets = &assets;
  context.icon = builtin_window_icon();
  return context;
}

}  // namespace qs::context
