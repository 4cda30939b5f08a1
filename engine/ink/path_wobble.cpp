/*
 * Pushes the control points of path segments sideways from their chords by seeded random amounts,
 * for command lists and for their stored JSON form. The JSON overload reads the list, hands it to
 * the command overload and writes text only if every resulting number is finite. The command
 * overload leaves that check to its caller.
 */
#include "ink/path_wobble.h"

#include <algorithm>
#include <cmath>

#include "ink/ink_random.h"
#include "ink/path_text.h"

namespace qs {

PathCommands wobblePathCommandsAt(const PathCommands& commands, int level, std::optional<double> seed) {
  if (level == 0) return commands;
  InkRandom random = InkRandom::seedOr17(seed);
  const double cap = level == 1 ? 0.7 : 2.5;
  PathCommands out;
  out.reserve(commands.size());
  // Without a leading M the first chord is measured from (0, 0).
  double cx = 0, cy = 0;
  for (const PathCommand& c : commands) {
    if (c.op == 'M' && c.argc == 2) {
      out.push_back(c);
      cx = c.args[0];
      cy = c.args[1];
      continue;
    }
    // Testing the count with the letter keeps the argc - 2 index below valid.
    const bool segment = (c.op == 'L' && c.argc == 2) || (c.op == 'C' && c.argc == 6) || (c.op == 'Q' && c.argc == 4);
    if (!segment) {
      out.push_back(c);
      continue;
    }
    const double ex = c.args[c.argc - 2];
    const double ey = c.args[c.argc - 1];
    const double dx = ex - cx, dy = ey - cy;
    double len = std::hypot(dx, dy);
    // With both ends equal the normal becomes (0, 0), so nothing moves, yet the draws are still
    // taken and later segments depend on them.
    if (len == 0) len = 1;
    // The cap takes over at a chord of 28 for level 1 and 100 for level 2.
    const double u = std::min(cap, len * 0.025);
    const double nx = -dy / len, ny = dx / len;
    if (c.op == 'L') {
      // Named draws fix their order, which function arguments would not. One draw scales both x
      // and y, keeping the push on the normal.
      const double r1 = random.next();
      const double r2 = random.next();
      out.push_back(curve(cx + dx / 3 + nx * (r1 * u), cy + dy / 3 + ny * (r1 * u), cx + dx * 2 / 3 + nx * (r2 * u),
                          cy + dy * 2 / 3 + ny * (r2 * u), ex, ey));
    } else {
      PathCommand moved = c;
      // The last pair of numbers is the end point, so the loop stops before it.
      const int controls = c.op == 'C' ? 2 : 1;
      for (int k = 0; k < controls; ++k) {
        const double r = random.next();
        moved.args[static_cast<size_t>(2 * k)] += nx * (r * u);
        moved.args[static_cast<size_t>(2 * k + 1)] += ny * (r * u);
      }
      out.push_back(moved);
    }
    cx = ex;
    cy = ey;
  }
  return out;
}

std::optional<PathCommands> readPathCommandList(const Json& base) {
  // An empty array is a valid, empty list, though its text is "" just as for an unreadable one.
  if (!base.isArray()) return std::nullopt;
  PathCommands out;
  out.reserve(base.asArray().size());
  for (const Json& item : base.asArray()) {
    if (!item.isArray() || item.asArray().empty()) return std::nullopt;
    const Json::Array& parts = item.asArray();
    if (!parts[0].isString() || parts[0].asString().size() != 1) return std::nullopt;
    const char op = parts[0].asString()[0];
    int count = -1;
    switch (op) {
      case 'M':
      case 'L': count = 2; break;
      case 'C': count = 6; break;
      case 'Q': count = 4; break;
      case 'Z': count = 0; break;
      default: return std::nullopt;
    }
    if (parts.size() != static_cast<size_t>(count) + 1) return std::nullopt;
    PathCommand c;
    c.op = op;
    c.argc = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
      const Json& n = parts[static_cast<size_t>(i) + 1];
      if (!n.isNumber() || !std::isfinite(n.asNumber())) return std::nullopt;
      c.args[static_cast<size_t>(i)] = n.asNumber();
    }
    out.push_back(c);
  }
  return out;
}

std::string wobblePathCommandsAt(const Json& base, int level, std::optional<double> seed) {
  const std::optional<PathCommands> commands = readPathCommandList(base);
  if (!commands) return {};
  const PathCommands wobbled = wobblePathCommandsAt(*commands, level, seed);
  // Huge coordinates can overflow in the push; such a path is not written.
  if (!finiteCommands(wobbled)) return {};
  return spacedText(wobbled);
}

// Letters are not checked here: an A command is written but readPathCommandList rejects it.
Json pathCommandListJson(const PathCommands& commands) {
  Json out;
  Json::Array& list = out.makeArray();
  list.reserve(commands.size());
  for (const PathCommand& c : commands) {
    Json::Array item;
    item.reserve(static_cast<size_t>(c.argc) + 1);
    item.emplace_back(std::string(1, c.op));
    for (int i = 0; i < c.argc; ++i) item.emplace_back(c.args[static_cast<size_t>(i)]);
    list.emplace_back(std::move(item));
  }
  return out;
}

}  // namespace qs
