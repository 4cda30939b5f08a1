// DXF of the drawing (AutoCAD 2007, "AC1021"), for CAD programs: outlines
// as polylines, ellipses as circles or ellipses, texts as single-line
// texts, each on a layer named after the element's kind. Scene units,
// unitless, y upward. Pictures, frames and paint regions are not written;
// fills, colours, widths and dashes are not carried.
//
// Every value stands on a line of its own: text of the drawing has its line
// breaks and control characters replaced, so it can never start a group
// code of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "canvas/object.h"

namespace qs {

struct DxfResult {
  std::string text;
  int exported = 0;  // elements written by one of the rules
  int skipped = 0;   // elements that could not be written
  std::string error;  // the sentence shown to the user when no file can be made
};

// The route of an arrow in scene coordinates, at least its two ends; an
// empty list when there is none.
using ArrowRoute = std::function<std::vector<Point>(const CanvasObject&)>;

// The route an arrow group stores (qsArrow.localRoute through the group's
// transform), else its shaft's two ends pushed outward by the inset of a
// closed or dot cap.
std::vector<Point> storedArrowRoute(const CanvasObject& arrow);

// The layer and its AutoCAD colour index for an element kind.
struct DxfLayer {
  std::string_view name;
  int aci;
};
DxfLayer dxfLayerOf(std::string_view kind);

inline constexpr size_t kMaxDxfBytes = size_t{256} << 20;
inline constexpr std::string_view kDxfTooLarge = "This drawing is too large to export as DXF.";

// The whole drawing; never fails (an element whose geometry cannot be
// taken counts as skipped), except for a file beyond kMaxDxfBytes.
DxfResult buildDxf(const std::vector<ObjectPtr>& objects, const ArrowRoute& route = storedArrowRoute);

}  // namespace qs
