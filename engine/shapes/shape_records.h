// Record values the shape code writes: point lists and diagram options.
// (Reading options back: diagramOptionsFrom, ink/diagram_outlines.h.)
#pragma once

#include <vector>

#include "common/constants.h"
#include "common/geometry.h"
#include "common/json.h"

namespace qs {

// [{x, y}, ...]
Json pointsJson(const std::vector<Point>& points);

// {variant, head, shaft, cloud}
Json diagramOptionsJson(const DiagramOptions& options);

}  // namespace qs
