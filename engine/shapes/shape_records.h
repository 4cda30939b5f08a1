// Record values the shape code writes: point lists and diagram options.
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

// `base` with every key of `partial` of the right type laid over it.
DiagramOptions overlayDiagramOptions(DiagramOptions base, const Json& partial);

}  // namespace qs
