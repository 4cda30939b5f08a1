// Editing the selection as a whole: delete, select all, group and ungroup,
// stacking order, align, distribute, nudge and flip; capture of the
// selection as element records, their insertion with fresh ids, duplicate
// and the internal clipboard; and style changes applied to the selected
// elements. Every command that changes the scene ends in one commit, so it
// is one undo step.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/object.h"
#include "common/geometry.h"
#include "common/json.h"
#include "core/editor_context.h"

namespace qs {

// What an offset function of a layout command moves each box by.
struct LayoutOffset {
  double x = 0;
  double y = 0;
  friend bool operator==(const LayoutOffset&, const LayoutOffset&) = default;
};

// One offset per box, in the same order. Modes: "left", "right",
// "centerH", "top", "bottom", "centerV"; only the named axis moves.
std::vector<LayoutOffset> alignOffsets(const std::vector<Box>& boxes, const std::string& mode);
// Equal gaps between the boxes along "horizontal" (any other axis works
// vertically); the first and the last box by start keep their place; the
// gap may be negative, and then the boxes overlap evenly.
std::vector<LayoutOffset> distributeOffsets(const std::vector<Box>& boxes, const std::string& axis);

// Where inserted elements go: shifted by an offset, or centred on the
// visible area.
struct InsertOffset {
  double x = 16;
  double y = 16;
  bool center = false;
  static InsertOffset centred() { return {0, 0, true}; }
};

// How an insertion ended: the inserted top-level elements, or why nothing
// was inserted (empty error and no elements: there was nothing to do).
struct InsertResult {
  std::vector<ObjectPtr> inserted;
  std::string error;
};
using InsertDone = std::function<void(InsertResult)>;

class Editing {
 public:
  explicit Editing(EditorContext context) : ctx_(context) {}

  // --- arrangement ---
  // The top-level elements, in stacking order, that are selected, or are
  // attached labels of a selected element (or of a member of a selected
  // group), or paint regions all of whose sources are such elements.
  std::vector<ObjectPtr> selectionClosure() const;
  // Removes the selection closure; connectors bound to what went keep
  // their geometry and lose that binding.
  void deleteSelection();
  // Selects every selectable, visible element; no commit.
  void selectAll();
  // Puts a multi-selection (with its labels and regions) into a new group
  // on top of the stacking order.
  void group();
  // Dissolves a selected group of kind "group": its members go on top,
  // keep their place and look, and are selected.
  void ungroup();
  // "front", "back", "forward" or "backward" (any other mode). The
  // selected elements keep their order among themselves, and a run of
  // adjacent selected elements moves by one place as a whole.
  void zorder(const std::string& mode);
  // The selected elements that are neither attached labels nor connectors
  // bound at either end.
  std::vector<ObjectPtr> layoutTargets() const;
  // Moves the layout targets by the offsets computed from their boxes,
  // when there are at least `minimum` of them.
  void layoutSelection(const std::function<std::vector<LayoutOffset>(const std::vector<Box>&)>& offsets,
                       size_t minimum);
  void align(const std::string& mode);
  void distribute(const std::string& axis);
  // Moves every selected element by (dx, dy) scene units.
  void nudge(double dx, double dy);
  // Mirrors every selected element about its own centre: "h" across,
  // anything else up and down.
  void flipSelection(const std::string& axis);

  // --- capture, clipboard and insertion ---
  // The element records of the selection closure in stacking order, in
  // scene coordinates, with their ids as they stand; an empty list when
  // nothing is selected.
  Json captureSelection();
  // A PNG data URL of the selection closure on a transparent ground,
  // padded by 16 and at most 480 pixels on its longest side; nothing when
  // nothing is selected.
  std::optional<std::string> selectionPreview();
  // Builds new elements from element records through the record table,
  // with fresh ids (bindings, labels and paint-region sources remapped
  // inside the set), places them and selects them; one commit. A record of
  // a type the table does not know fails the whole insertion; one that
  // cannot be built otherwise is left out. Picture sources other than data
  // URLs show nothing; keys of no format stay inert.
  void insertObjects(Json records, InsertOffset offset, InsertDone done = nullptr);
  void duplicateSelection(InsertDone done = nullptr);
  // The records of the selection into the internal clipboard.
  void copy();
  void cut();
  // The internal clipboard's records inserted 16 right and down, or in
  // place (Shift held when absent).
  void paste(std::optional<bool> inPlace = std::nullopt, InsertDone done = nullptr);

  // --- style ---
  // Lays the partial style over every selected element; one commit.
  void applyStyleToSelection(const Json& partial);

 private:
  // Takes `gone` off the canvas; what was bound to any of it loses that
  // binding, each such element told changed.
  void removeElements(const std::vector<ObjectPtr>& gone);

  EditorContext ctx_;
  // Expires with the engine, for insertions still reviving pictures.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qs
