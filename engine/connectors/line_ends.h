// New outlines for a path element that keep its drawing in place, and the
// move of one end of a line or spline, which re-wobbles it from its stored
// unwobbled commands (qsLine) with the same level and seed.
#pragma once

#include <string_view>

#include "canvas/path.h"
#include "common/geometry.h"
#include "common/path_data.h"

namespace qs {

// Gives the path new commands; every path coordinate then maps to the same
// point of the parent plane as before (the element's position moves by
// what the new path box shifts). Angle, scale, flips and skews stay.
void setPathInPlace(Path& path, const PathCommands& commands);

// Moves the start (`which` "start": the first command) or the end ("end":
// the last L, C or Q) of a path that carries qsLine to the scene point,
// together with the neighbouring control point, then replaces qsLine with
// the moved base (same level and seed) and redraws the path in place from
// it. True when it changed; false, leaving everything alone, for a path
// without a readable qsLine, an end without such a command, a point that
// is not finite, or a move shorter than 1e-6.
bool moveLineEnd(Path& path, std::string_view which, Point scenePoint);

}  // namespace qs
