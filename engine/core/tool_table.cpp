// The tool table: every tool of the engine, its name, cursor, how a press
// over an element and a hover behave under it, and its class.
#include <array>

#include "connectors/connector_tools.h"
#include "content/text_tools.h"
#include "core/eraser_tool.h"
#include "core/select_tool.h"
#include "core/tool.h"
#include "shapes/bucket_tool.h"
#include "shapes/drag_shape_tool.h"
#include "shapes/pencil_tool.h"
#include "shapes/polygon_tool.h"

namespace qs {

namespace {

// In the order of ToolId.
constexpr std::array kTools{
    ToolInfo{ToolId::Select, "select", "default", false, false, makeToolOf<SelectTool>},
    ToolInfo{ToolId::Rect, "rect", "crosshair", true, true, makeToolOf<DragShapeTool>},
    ToolInfo{ToolId::Circle, "circle", "crosshair", true, true, makeToolOf<DragShapeTool>},
    ToolInfo{ToolId::Triangle, "triangle", "crosshair", true, true, makeToolOf<DragShapeTool>},
    ToolInfo{ToolId::Diamond, "diamond", "crosshair", true, true, makeToolOf<DragShapeTool>},
    ToolInfo{ToolId::Cloud, "cloud", "crosshair", true, true, makeToolOf<DragShapeTool>},
    ToolInfo{ToolId::BlockArrow, "blockarrow", "crosshair", true, true, makeToolOf<DragShapeTool>},
    ToolInfo{ToolId::Ribbon, "ribbon", "crosshair", true, true, makeToolOf<DragShapeTool>},
    ToolInfo{ToolId::Frame, "frame", "crosshair", true, true, makeToolOf<DragShapeTool>},
    ToolInfo{ToolId::Polygon, "polygon", "crosshair", true, true, makeToolOf<PolygonTool>},
    ToolInfo{ToolId::Ngon, "ngon", "crosshair", true, true, makeToolOf<NgonTool>},
    ToolInfo{ToolId::Line, "line", "crosshair", true, true, makeToolOf<LineTool>},
    ToolInfo{ToolId::Spline, "spline", "crosshair", true, true, makeToolOf<SplineTool>},
    ToolInfo{ToolId::Arrow, "arrow", "crosshair", true, true, makeToolOf<ArrowTool>},
    ToolInfo{ToolId::Callout, "callout", "crosshair", false, true, makeToolOf<CalloutTool>},
    ToolInfo{ToolId::Pencil, "pencil", "crosshair", true, false, makeToolOf<PencilTool>},
    ToolInfo{ToolId::Text, "text", "text", false, true, makeToolOf<TextTool>},
    ToolInfo{ToolId::Eraser, "eraser", "crosshair", false, false, makeToolOf<EraserTool>},
    ToolInfo{ToolId::Bucket, "bucket", "crosshair", false, true, makeToolOf<BucketTool>},
};

// Compares each row's id with its index: Select must be at 0, Rect at 1, and so on to Bucket at
// 18.
constexpr bool tableInOrder() {
  for (size_t i = 0; i < kTools.size(); ++i) {
    if (static_cast<size_t>(kTools[i].id) != i) return false;
  }
  return true;
}
// Evaluated at compile time, so two swapped rows stop the build instead of giving a tool another
// one's name, cursor and class.
static_assert(tableInOrder(), "the tool table lists the tools in the order of ToolId");

}  // namespace

// Indexes the table directly, without a search or a bounds check, so the id must be one that has a
// row. The reference is to static data and stays valid for the whole run.
const ToolInfo& toolInfo(ToolId id) {
  return kTools[static_cast<size_t>(id)];
}

std::string_view toolName(ToolId id) { return toolInfo(id).name; }

// Scans for an exact, case-sensitive match: "blockarrow" gives BlockArrow, while "BlockArrow"
// matches no row and gives nothing.
std::optional<ToolId> toolFromName(std::string_view name) {
  for (const ToolInfo& t : kTools) {
    if (t.name == name) return t.id;
  }
  return std::nullopt;
}

const std::vector<ToolId>& allTools() {
  // Built from the table on the first call and kept, so later calls return the same vector and
  // callers may hold the reference.
  static const std::vector<ToolId> all = [] {
    std::vector<ToolId> out;
    for (const ToolInfo& t : kTools) out.push_back(t.id);
    return out;
  }();
  return all;
}

// Calls the row's function, an instance of makeToolOf for the tool's class. The id goes along
// because one class can serve several rows: DragShapeTool covers Rect to Frame, and its objects
// differ by the id they are given. The tool keeps a reference to the engine, which must outlive
// it.
std::unique_ptr<Tool> makeTool(DrawingEngine& engine, ToolId id) {
  return toolInfo(id).make.fn(engine, id);
}

}  // namespace qs
