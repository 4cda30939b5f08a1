// Connectors: arrows, lines and splines, their ends and the bindings of
// those ends to anchors of other elements. The Connectors object of an
// engine owns the drag of a connector's end under way and the rebuilding of
// connectors after their targets move.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/object.h"
#include "common/json.h"
#include "core/editor_context.h"

namespace qs {

// A connector end bound to an anchor of another element.
struct Binding {
  std::string id;     // the target's qsId
  std::string point;  // the anchor id on it
};

// A point snapped onto an anchor, and the binding an end placed there gets.
struct ConnectionSnap {
  Point pt;
  Binding bind;
};

class Connectors {
 public:
  explicit Connectors(EditorContext context) : ctx_(context) {}

  // The drag of one end of a connector.
  struct EndpointDrag {
    ObjectPtr arrow;
    std::string which;
    std::optional<Binding> bind;
  };
  // The radius of a connector's end handle, in canvas pixels.
  static constexpr double ENDPOINT_R = 6;

  // The selected element when it is a connector.
  CanvasObject* selectedArrow() const;
  // The end handles of the selected connector.
  void drawArrowEndpoints(DisplayList& out) const;
  // "start" or "end" when p is on that end's handle.
  std::optional<std::string> hitArrowEndpoint(const CanvasObject& connector, Point p) const;
  // Starts the drag of an end of the selected connector when p is on one.
  void beginEndpointDrag(Point p);
  void dragEndpoint(Point p);
  void endEndpointDrag();
  bool draggingEndpoint() const { return endpointDrag_.has_value(); }
  const std::optional<EndpointDrag>& endpointDrag() const { return endpointDrag_; }
  void bakeArrowTransform(CanvasObject* element);
  // Brings every connector and label up to date with the elements they
  // follow.
  void updateConnectors();
  std::vector<Point> arrowRoutePoints(const CanvasObject& element) const;
  // The arrow built afresh at `level` from its ends, stored route and caps,
  // shaft stroke, width and dash, opacity and ink seed; nullptr without
  // ends or qsArrow.
  ObjectPtr rebuildArrowAtLevel(const CanvasObject& arrow, int level);
  // A line or spline path with its qsLine (made from its commands when it
  // has none); nullptr for anything else.
  CanvasObject* ensureLinePath(CanvasObject* element);

 private:
  EditorContext ctx_;
  std::optional<Binding> startBind_;
  std::optional<EndpointDrag> endpointDrag_;
  std::optional<Point> endpointSnap_;
  bool rebuilding_ = false;
};

// The path text of a line or spline's base commands (a list of command
// arrays such as ["M", 0, 0]) at a level, wobbled from the seed (or 17 when
// it is 0 or absent). Level 0 joins each command's items and the commands
// with spaces. Until lines are built it draws level 0 only and gives "" for
// levels 1 and 2 ("keep the stored outline"), so that loading keeps the
// wobble that was stored.
std::string wobblePathCommands(const Json& base, int level, std::optional<double> seed);

}  // namespace qs
