// The element kinds (qsKind) and what each is: the one place that says
// which kinds close their outline, take a label, take the bucket's fill,
// are connectors, and how a drag shape kind is built.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "canvas/object.h"

namespace qs {

class DrawingEngine;
struct DragOptions;

// Builds a drag shape of w x h with the common options at the style's level.
using ShapeBuilder = ObjectPtr (*)(DrawingEngine& engine, std::string_view kind, double w, double h,
                                   const DragOptions& options);
// Runs once a drawn shape of the kind has joined the scene, before its commit.
using PlacedHook = void (*)(DrawingEngine& engine, const ObjectPtr& element);

struct ElementKind {
  std::string_view id;
  // Its outline closes back to its first point (hit testing).
  bool closed = false;
  // It takes an attached label.
  bool labelable = false;
  // The bucket fills it.
  bool fillable = false;
  // An arrow, line or spline: its ends can be dragged and bound.
  bool connector = false;
  // The drag shape tool of the kind builds it with this; nullptr for kinds
  // drawn otherwise.
  ShapeBuilder build = nullptr;
  // A drawn shape of the kind takes this opacity rather than the style's.
  std::optional<double> fixedOpacity;
  PlacedHook placed = nullptr;
};

// The kind's row; a row of nothing for a kind not in the table.
const ElementKind& elementKind(std::string_view id);
const std::vector<ElementKind>& elementKinds();
// The row of an element's qsKind.
const ElementKind& kindOf(const CanvasObject& element);

}  // namespace qs
