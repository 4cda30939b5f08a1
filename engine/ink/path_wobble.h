// The seeded hand-drawn wobble of connector paths (arrow shafts, lines and
// splines), and the stored form of a line's unwobbled commands.
//
// Only control points move: every L becomes a cubic whose two control
// points sit a third and two thirds along the chord, pushed along the
// chord's normal; the control points of C and Q are pushed the same way.
// End points, M and Z never change. Each call starts its own generator, so
// the same commands, level and seed always give the same path.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"
#include "common/path_data.h"

namespace qs {

// The wobbled commands. Level 0 gives the commands unchanged;
// level 1 pushes by at most 0.7, any higher level by at most 2.5, and never
// by more than 2.5 % of a segment's chord. The seed's generator is the ink
// one, a seed of 0 or none counting as 17. Commands with letters other than
// M, L, C, Q and Z pass through and draw nothing.
PathCommands wobblePathCommandsAt(const PathCommands& commands, int level, std::optional<double> seed);

// The same for a stored command list (qsLine's `base`: [["M", x, y],
// ["C", ...], ...]), as path text with letters and numbers separated by one
// space, every number in its shortest round-trip form. Gives "" when the
// list cannot be read (see readPathCommandList), so that a caller keeps the
// outline it has instead of writing one with holes or non-numbers.
std::string wobblePathCommandsAt(const Json& base, int level, std::optional<double> seed);

// Reads a stored command list: every item a list of a letter "M", "L", "C"
// or "Q" followed by exactly its count of finite numbers (2, 2, 6, 4), or
// ["Z"]. Anything else (another letter, a missing or extra number, a
// number that is not finite, an item that is no list) gives nothing.
std::optional<PathCommands> readPathCommandList(const Json& base);

// The stored form of a command list: [["M", x, y], ...].
Json pathCommandListJson(const PathCommands& commands);

}  // namespace qs
