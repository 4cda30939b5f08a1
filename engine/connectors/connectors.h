// Connectors: arrows, lines and splines, their ends and the bindings of
// those ends to anchors of other elements. The Connectors object of an
// engine owns the drag of a connector's end under way and the rebuilding of
// connectors after their targets move.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/object.h"
#include "common/json.h"
#include "connectors/arrow_geometry.h"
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
  // The handle colours: a bound end, a free end, and the fill of both.
  static constexpr const char* kBoundHandle = "#22c55e";
  static constexpr const char* kFreeHandle = "#8b5cf6";
  static constexpr const char* kHandleFill = "#fff";

  // The selected element when it is a connector.
  CanvasObject* selectedArrow() const;
  // The start and end of a connector in scene coordinates: an arrow's tail
  // and head, else the first and last anchor labelled "Endpoint".
  std::optional<ArrowEnds> arrowEndpoints(const CanvasObject& element) const;
  // The end handles of the selected connector.
  void drawArrowEndpoints(DisplayList& out) const;
  // "start" or "end" when p is on that end's handle (the start wins when
  // both are in reach).
  std::optional<std::string> hitArrowEndpoint(const CanvasObject& connector, Point p) const;
  // Starts the drag of an end of the selected connector when p is on one.
  void beginEndpointDrag(Point p);
  void dragEndpoint(Point p);
  // Sets or removes the dragged end's binding and commits the whole drag.
  void endEndpointDrag();
  bool draggingEndpoint() const { return endpointDrag_.has_value(); }
  const std::optional<EndpointDrag>& endpointDrag() const { return endpointDrag_; }
  const std::optional<Point>& endpointSnap() const { return endpointSnap_; }
  // Drops the drag under way without a commit (a load or undo replaced
  // the scene).
  void cancelEndpointDrag();
  // An arrow moved, scaled or turned as a whole becomes an upright arrow
  // between its new ends.
  void bakeArrowTransform(CanvasObject* element);
  // Brings every bound connector up to date with the elements it follows,
  // then the labels and paint regions. While the user moves, scales or
  // turns elements (or drags one with a drawing tool) only the connectors
  // bound to them, and those bound to these in turn, are visited. Given
  // `changed`, every element changed since every connector was last fitted
  // (leftUnfitted false), only the connectors among them and those bound to
  // them (in turn) are: when the lookup of what is bound to what cannot
  // tell, every connector is.
  void updateConnectors(const std::vector<ObjectPtr>* changed = nullptr);
  // Whether the last pass left a connector as it was without fitting it:
  // one selected with others or dragged by its end, or a pass that followed
  // a move (whose moved connectors wait for the commit).
  bool leftUnfitted() const { return leftUnfitted_; }
  // After a scene was read or restored: bindings that cannot hold are
  // dropped, the labels and paint regions are laid out, connectors stay as
  // stored (the next commit fits them), and the lookup of what is bound to
  // what is made for the scene as it is.
  void sceneReplaced();
  std::vector<Point> arrowRoutePoints(const CanvasObject& element) const;
  // The arrow built afresh at `level` from its ends, stored route and caps,
  // shaft stroke, width and dash, opacity and ink seed; nullptr without
  // ends or qsArrow.
  ObjectPtr rebuildArrowAtLevel(const CanvasObject& arrow, int level);
  // The route of later arrows and of the selected ones, which are rebuilt
  // (ids, bindings, ends and ink kept) and selected again with the rest of
  // the selection; one commit, also when no arrow was selected. Nothing in
  // the read-only view.
  void setArrowRoute(const std::string& route);
  // The start cap ("start") or the end cap (any other `which`) of later
  // arrows and of the selected ones, which are rebuilt and stay selected
  // alone; one commit. Without a selected arrow only the style changes and
  // the listeners are told.
  void setArrowCap(const std::string& which, const std::string& kind);
  // A line or spline path with its qsLine (made from its commands when it
  // has none); a straight line object is swapped for such a path first.
  // nullptr for anything else.
  CanvasObject* ensureLinePath(CanvasObject* element);
  // Moves the start or end of a line path (with its neighbouring control
  // point) and draws its wobble again; false when nothing moved.
  bool moveLineEnd(CanvasObject& path, std::string_view which, Point p);
  // The tension lines are drawn with: the style's for the spline tool,
  // 0 for every other.
  double effectiveTension() const;
  // The anchor a connector end placed at p binds to: the connection snap's
  // hit, else, with snapping on and not bypassed, the nearest anchor within
  // the snap reach of a connectable element other than `exclude` (the
  // later of equally near ones).
  std::optional<ConnectionSnap> connectionAt(Point p, const CanvasObject* exclude = nullptr);
  // How many connectors the last pass rebuilt or moved (for tests and
  // benchmarks).
  int lastPassChanges() const { return lastPassChanges_; }
  // How many connectors the last pass looked at.
  int lastPassVisits() const { return lastPassVisits_; }

 private:
  struct Index;
  void fullPass();
  bool followMoved(const std::vector<CanvasObject*>& moved);
  bool followChanged(const std::vector<ObjectPtr>& changed);
  // Adds to `visit` the connectors bound to the elements of these ids and
  // those bound to these in turn (with their places when the index was
  // made), leaving out those already in it; false when one is gone.
  bool boundToThese(const std::unordered_set<std::string>& ids, std::vector<std::pair<size_t, ObjectPtr>>& visit) const;
  // Fits one connector to its targets; gives the element now in its place.
  void fitConnector(CanvasObject* element, const std::vector<CanvasObject*>& skip);
  CanvasObject* targetOf(const std::string& id) const;
  void rebuildIndex();
  void noteReplaced(CanvasObject* old, const ObjectPtr& replacement);
  // Swaps a rebuilt arrow in, with the bindings given.
  void swapArrow(CanvasObject* old, const ObjectPtr& rebuilt, const Json* startBind, const Json* endBind);
  // Rebuilds each arrow among `elements` with `adjust` applied to its
  // options, selects `elements` again (rebuilt arrows in place of the old)
  // and commits.
  void rebuildArrows(const std::vector<ObjectPtr>& elements, const std::function<void(ArrowOptions&)>& adjust);
  // The dragged connector, found again by its id when it was replaced.
  CanvasObject* draggedConnector();
  void showDragRing();
  void clearDragRing();

  EditorContext ctx_;
  std::optional<EndpointDrag> endpointDrag_;
  std::optional<Point> endpointSnap_;
  ObjectPtr dragRing_;
  bool rebuilding_ = false;
  std::shared_ptr<Index> index_;
  int lastPassChanges_ = 0;
  int lastPassVisits_ = 0;
  bool leftUnfitted_ = false;
};

// The path text of a line or spline's base commands (a list of command
// arrays such as ["M", 0, 0]) at a level, wobbled from the seed (or 17 when
// it is 0 or absent). Level 0 joins each command's items and the commands
// with spaces; levels 1 and 2 are the seeded wobble. "" when the list
// cannot be read (the caller keeps the outline it has).
std::string wobblePathCommands(const Json& base, int level, std::optional<double> seed);

}  // namespace qs
