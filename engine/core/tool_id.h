// The engine's tools by id, and the one table of their names as the page
// gives them to setTool.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qs {

enum class ToolId {
  Select,
  Rect,
  Circle,
  Triangle,
  Diamond,
  Cloud,
  BlockArrow,
  Ribbon,
  Frame,
  Polygon,
  Ngon,
  Line,
  Spline,
  Arrow,
  Callout,
  Pencil,
  Text,
  Eraser,
  Bucket,
};

// The tool's name ("select", "rect", ...).
std::string_view toolName(ToolId id);
// The tool of a name; nothing for a name the engine has no tool of.
std::optional<ToolId> toolFromName(std::string_view name);
// Every tool, in the table's order.
const std::vector<ToolId>& allTools();

}  // namespace qs
