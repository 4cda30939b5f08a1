// The move of one end of a line or spline: its stored unwobbled commands
// (qsLine's base) get the new end, and the path is drawn again from them
// with the same level and seed, so only the segment next to the moved end
// changes its wobble.
#pragma once

#include <optional>
#include <string_view>

#include "canvas/path.h"
#include "common/geometry.h"
#include "common/json.h"
#include "common/path_data.h"

namespace qs {

struct MovedLineEnd {
  Json line;            // the new qsLine: the moved base, the same level and seed
  PathCommands drawn;   // the wobbled commands to give the path in place
};

// Moves the start (`which` "start": the first command) or the end ("end":
// the last L, C or Q) of a path that carries qsLine to the scene point
// (mapped into path coordinates through the path's full transform and path
// offset), together with the neighbouring control point (the next command's
// first control point for the start, the moved command's last one for the
// end). Nothing for a path without a readable qsLine, an end without such a
// command, a point that is not finite, or a move shorter than 1e-6.
std::optional<MovedLineEnd> moveLineEndGeometry(const Path& path, std::string_view which, Point scenePoint);

}  // namespace qs
