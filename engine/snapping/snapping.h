// Snapping: anchors, node and connection snapping, angle constraints,
// alignment guides and the snap hint. The Snapping object of an engine owns
// the guides on the canvas and the hint shown at the point a press would
// snap to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/object.h"
#include "connectors/connectors.h"
#include "core/editor_context.h"

namespace qs {

// A named snap and binding point of an element, in scene coordinates.
struct Anchor {
  std::string id;
  std::string label;
  Point point;
};

struct SnapResult {
  Point pt;
  bool snapped = false;
};

class Snapping {
 public:
  explicit Snapping(EditorContext context) : ctx_(context) {}

  std::vector<Anchor> anchorsOf(const CanvasObject& element) const;
  SnapResult snapToNode(Point p);
  std::optional<ConnectionSnap> snapToConnection(Point p);
  // Pulls a moving element onto the anchors of the others and shows the
  // alignment guides.
  void smartSnap(CanvasObject* element);
  void clearSnapGuides();
  // With Shift held (and snapping not bypassed), p turned about origin to
  // the nearest multiple of 45 degrees.
  Point anglePoint(Point origin, Point p);
  // A ring marking a snapped point (not added to the canvas).
  ObjectPtr snapRing(Point p);
  // Shows the hint at its anchor through the platform, or hides it.
  void drawSnapHint();
  const std::optional<Anchor>& hint() const { return hint_; }
  void clearHint() { hint_.reset(); }

 private:
  EditorContext ctx_;
  std::optional<Anchor> hint_;
  std::vector<ObjectPtr> guides_;
};

}  // namespace qs
