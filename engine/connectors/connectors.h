// Free functions of the connector code that other subsystems call.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace qs {

// The path text of a line or spline's base commands (a list of command
// arrays such as ["M", 0, 0]) at a level, wobbled from the seed (or 17 when
// it is 0 or absent). Level 0 joins each command's items and the commands
// with spaces. Until lines are built it draws level 0 only and gives "" for
// levels 1 and 2 ("keep the stored outline"), so that loading keeps the
// wobble that was stored.
std::string wobblePathCommands(const Json& base, int level, std::optional<double> seed);

}  // namespace qs
