// Snapping: anchors, node and connection snapping, angle constraints,
// alignment guides and the snap hint. The Snapping object of an engine owns
// the guides on the canvas and the hint shown at the point a press would
// snap to.
//
// Candidates are the visible top-level elements near the point or the moved
// element, found through the canvas's grid index, never by a walk over the
// whole scene: an element wholly outside the view is never snapped to.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/object.h"
#include "connectors/connectors.h"
#include "connectors/line_paths.h"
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

// The soft angle snap: the pointer projected onto the nearest 45-degree ray
// from the origin, and that ray's direction in whole degrees (0 to 315,
// scene y downwards, so 90 points down the screen).
struct OrthoSnap {
  Point point;
  int angle = 0;
};

// None when the segment from origin to p is shorter than 18 screen pixels,
// more than 6 degrees off a multiple of 45, or more than 14 screen pixels
// off that ray sideways (all three limits inclusive). Screen lengths are
// scene lengths times the zoom.
std::optional<OrthoSnap> orthoSnap(Point origin, Point p, double zoom = 1);

// Alignment and equal gaps reach this many screen pixels, whatever the snap
// reach.
constexpr double GUIDE_TOLERANCE = 8;

// A dragged end of a line snapped onto one of the line's own anchors (no
// binding: the end is free) or onto a connection (with its binding).
struct EndpointSnap {
  Point pt;
  std::optional<Binding> bind;
};

class Snapping {
 public:
  explicit Snapping(EditorContext context) : ctx_(context) {}

  std::vector<Anchor> anchorsOf(const CanvasObject& element) const;

  // The snap candidates, in stacking order, back to front: the visible
  // top-level elements whose box touches `near` (when given) and the
  // visible area, leaving out the moving elements, the connectors bound to
  // any of them, the gesture's preview and ghost, the connector whose end is
  // being dragged, guides, attached labels and hidden elements.
  std::vector<CanvasObject*> snapObjects(const std::vector<const CanvasObject*>& moving = {},
                                         const std::optional<Box>& near = std::nullopt) const;
  // The same candidates, each with its box.
  std::vector<std::pair<CanvasObject*, Box>> candidateBoxes(const std::vector<const CanvasObject*>& moving = {},
                                                            const std::optional<Box>& near = std::nullopt) const;
  // The part of the scene the view shows, in scene units.
  Box visibleArea() const;
  // The snap reach in scene units: the reach setting divided by the zoom.
  double reach() const;

  // The anchors of the line or spline being drawn, ids prefixed "draft:":
  // none for no points; "draft:start" for one; else those of the path
  // through the points. Node snapping takes them before the elements'.
  void setDraft(const std::vector<LinePoint>& points, double tension, std::string_view kind);
  void clearDraft() { draft_.clear(); }
  const std::vector<Anchor>& draftAnchors() const { return draft_; }

  SnapResult snapToNode(Point p);
  std::optional<ConnectionSnap> snapToConnection(Point p);
  // Pulls a moving element onto the anchors of the others, or aligns it
  // with their edges and centres, or repeats a gap they keep, and shows the
  // alignment guides.
  void smartSnap(CanvasObject* element);
  // The same for several elements moved as one (a multi-selection): their
  // common box and its anchors snap, and every member moves by the same
  // correction, which is returned.
  Point smartSnapGroup(const std::vector<CanvasObject*>& members);
  void clearSnapGuides();
  // Turns snapping on or off; off takes the guides and the hint away.
  // Gives the new state.
  bool toggleSnap();
  // A dashed guide line in scene units, not yet on the canvas.
  ObjectPtr guideLine(double x1, double y1, double x2, double y2) const;
  const std::vector<ObjectPtr>& guides() const { return guides_; }

  // With Shift held (and snapping not bypassed), p turned about origin to
  // the nearest multiple of 45 degrees; else, with snapping on, the soft
  // angle snap, which also sets the hint; else p.
  Point anglePoint(Point origin, Point p);
  // The fixed point a dragged end ("start" or "end") of a connector turns
  // about: an arrow's other end, a line's neighbouring point, else the
  // connector's centre.
  Point endpointOrigin(const CanvasObject& connector, std::string_view which) const;
  // A dragged end of a line or spline: onto the line's own anchors (other
  // than the dragged vertex and the segment midpoint beside it) when one is
  // at least as near as the nearest connection, else onto that connection.
  std::optional<EndpointSnap> snapEndpoint(const CanvasObject& line, std::string_view which, Point p);

  // A ring marking a snapped point (not added to the canvas).
  ObjectPtr snapRing(Point p);
  // Shows the hint at its anchor through the platform, or hides it.
  void drawSnapHint();
  const std::optional<Anchor>& hint() const { return hint_; }
  void clearHint() { hint_.reset(); }

 private:
  bool active() const;
  // The anchor-to-anchor step and the alignment of a box; `shift` moves
  // whatever is being snapped.
  template <typename Shift>
  Point snapBox(const std::vector<const CanvasObject*>& moving, const std::vector<Anchor>& sources, Box box,
                const Shift& shift);

  EditorContext ctx_;
  std::optional<Anchor> hint_;
  std::vector<ObjectPtr> guides_;
  std::vector<Anchor> draft_;
};

}  // namespace qs
