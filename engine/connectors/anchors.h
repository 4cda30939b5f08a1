// Anchors: the named points of an element (corners, edge midpoints, compass
// points, line vertices, end points) that snapping pulls onto and that the
// ends of connectors bind to; and the bindings that connectors keep in
// qsStartBind and qsEndBind. Anchors are computed on demand from the
// element's present geometry, in scene coordinates through every enclosing
// group, and are never stored.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "canvas/object.h"
#include "common/json.h"
#include "connectors/connectors.h"  // Binding
#include "snapping/snapping.h"      // Anchor

namespace qs {

// The element's anchors in their fixed order (the order decides ties):
//   paint regions, attached labels       none
//   arrows                               start, end, center (route midpoint)
//   straight line objects                start, end, center
//   pencil strokes                       start, end, center of the centre line
//   line and spline paths                vertex:0, segment:0, ..., vertex:n
//   ellipses, circles, kind circle       center, top, right, bottom, left
//   texts                                left, center, right
//   outline points (qsPoly, qsSloppy pts, polygon objects)
//                                        center, then vertex:i and its edge
//                                        midpoint (top/right/bottom/left for
//                                        the first four of a rect, else edge:i)
//   everything else, a box               center, corners vertex:0..3 from the
//                                        top-left clockwise with top, right,
//                                        bottom, left between them
std::vector<Anchor> anchorsOf(const CanvasObject& element);

// The anchor with that id; else, for "top", "right", "bottom" or "left",
// the anchor other than "center" farthest that way (the first of equals);
// else nothing.
std::optional<Anchor> anchorById(const CanvasObject& element, std::string_view id);

// The anchor nearest the point within the radius (an anchor exactly at the
// radius counts; of equally near anchors the later one wins).
std::optional<Anchor> nearestAnchor(Point p, const std::vector<Anchor>& anchors, double radius);

// The source and target anchors nearest each other within the radius, and
// the move (dx, dy) that puts the source on the target. Ties go to the
// later pair.
struct AnchorPair {
  Anchor source;
  Anchor target;
  double dx = 0;
  double dy = 0;
};
std::optional<AnchorPair> nearestAnchorPair(const std::vector<Anchor>& sources, const std::vector<Anchor>& targets,
                                            double radius);

// True when the element's kind is neither arrow nor frame.
bool isConnectableElement(const CanvasObject& element);

// The point a connector end bound to the anchor id goes to: the anchor's
// point (anchorById), else the element's centre in the scene.
Point connectionPoint(const CanvasObject& element, std::string_view anchorId);

// True for the anchor ids an element can offer: "center", "top", "right",
// "bottom", "left", "start", "end", and "vertex:", "edge:" or "segment:"
// followed by a decimal index without sign or leading zeros.
bool isAnchorId(std::string_view id);

// A binding as stored: an object with exactly the text keys `id` and
// `point` (in either order). Anything else gives nothing.
std::optional<Binding> readBinding(const Json& value);

// The stored form {"id": ..., "point": ...}.
Json bindingJson(const Binding& binding);

// Whether a stored binding of the connector whose qsId is `connectorId`
// names that connector itself. Scenes, undo and redo keep every other
// binding as stored.
bool isSelfBinding(const Json& value, std::string_view connectorId);

}  // namespace qs
