// The builders of the drag shape kinds, as the kind table names them: each
// makes a shape of w x h at the style's sloppiness level with the common
// options.
#pragma once

#include <string_view>

#include "canvas/object.h"

namespace qs {

class DrawingEngine;
struct DragOptions;

ObjectPtr buildRectShape(DrawingEngine& engine, std::string_view kind, double w, double h, const DragOptions& options);
ObjectPtr buildEllipseShape(DrawingEngine& engine, std::string_view kind, double w, double h, const DragOptions& options);
// Triangles and diamonds: polygons with rounded corners, or sketchy.
ObjectPtr buildCornerShape(DrawingEngine& engine, std::string_view kind, double w, double h, const DragOptions& options);
// Clouds, block arrows and ribbons, from the style's diagram options.
ObjectPtr buildDiagramShape(DrawingEngine& engine, std::string_view kind, double w, double h, const DragOptions& options);
ObjectPtr buildFrameShape(DrawingEngine& engine, std::string_view kind, double w, double h, const DragOptions& options);
// A new frame: named and numbered after the others, sent to the back.
void placeFrame(DrawingEngine& engine, const ObjectPtr& frame);

}  // namespace qs
