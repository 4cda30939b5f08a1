// The outlines of the diagram shapes: the corner points of block arrows,
// chevrons and ribbons, and the path text of clouds and thought bubbles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/constants.h"
#include "common/geometry.h"
#include "common/json.h"
#include "common/path_data.h"

namespace qs {

// The options of a stored record: the defaults with every key of the right
// type laid over them; no record (or one that is no object) gives the
// defaults.
DiagramOptions diagramOptionsFrom(const Json* record);

// `base` with every key of `partial` of the right type laid over it.
DiagramOptions overlayDiagramOptions(DiagramOptions base, const Json& partial);

// The corner points of the outline of options.variant ("ribbon",
// "chevron", anything else a block arrow) in the box (0, 0)-(w, h). `head`
// is used clamped to 0.1..0.45 and `shaft` to 0.2..0.9 (a value that is no
// number counts as the default).
std::vector<Point> diagramOutline(double w, double h, const DiagramOptions& options = defaultDiagramOptions);

// The cloud in the box (0, 0)-(w, h): seven lobes jittered per level (the
// generator seeded with the seed, 17 only when none is given), redrawn by
// hand at levels 1 and 2; any variant but "cloud" adds the two thought
// bubbles. "" for a size that is not finite.
std::string cloudPath(double w, double h, int level = 0, std::optional<double> seed = std::nullopt,
                      std::string_view variant = "cloud");

// The cloud as a command list: the numbers those of the text (the lobes of
// the clean cloud as their two-decimal texts read back, the arcs of the
// bubbles as written); empty where the text is.
PathCommands cloudCommands(double w, double h, int level = 0, std::optional<double> seed = std::nullopt,
                           std::string_view variant = "cloud");

// The points a cloud at level 1 or 2 is redrawn through, and how many came
// from each of its seven lobes.
struct CloudSamples {
  std::vector<Point> points;
  std::vector<int> perSegment;
};
CloudSamples cloudSamples(double w, double h, int level, std::optional<double> seed);

}  // namespace qs
