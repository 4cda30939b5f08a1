// Commands that act on the selection as a whole without restyling it:
// delete with dependents, select all, group and ungroup, stacking order,
// align, distribute, nudge and flip.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "canvas/group.h"
#include "canvas/kept_record.h"
#include "core/drawing_engine.h"
#include "document/element_sets.h"
#include "editing/editing.h"

namespace qs {

namespace {

std::string_view idOf(const CanvasObject& o) { return o.props.text(SceneProp::qsId); }

// Kept records are left out even when they are visible and selectable.
bool isVisibleSelectable(const CanvasObject& o) { return o.selectable && o.visible && !isKeptRecord(o); }

}  // namespace

// ---------------------------------------------------------------------------
// Offsets

std::vector<LayoutOffset> alignOffsets(const std::vector<Box>& boxes, const std::string& mode) {
  // Offsets match the boxes by index. A mode not named below sets none of them.
  std::vector<LayoutOffset> out(boxes.size());
  if (boxes.empty()) return out;
  // The bounds start from the first box, which is why the empty case has to return before this.
  double l = boxes[0].left, r = boxes[0].right(), t = boxes[0].top, b = boxes[0].bottom();
  for (const Box& box : boxes) {
    l = std::min(l, box.left);
    r = std::max(r, box.right());
    t = std::min(t, box.top);
    b = std::max(b, box.bottom());
  }
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& box = boxes[i];
    // For boxes at left 10, width 20 and left 40, width 60, the bounds are 10 and 100. "right"
    // moves the first by 100 - 10 - 20 = 70. "centerH" moves them by 45 - 10 = 35 and 25 - 40 =
    // -15, which puts both centres at 55.
    if (mode == "left") out[i].x = l - box.left;
    else if (mode == "right") out[i].x = r - box.left - box.width;
    else if (mode == "centerH") out[i].x = (l + r - box.width) / 2 - box.left;
    else if (mode == "top") out[i].y = t - box.top;
    else if (mode == "bottom") out[i].y = b - box.top - box.height;
    else if (mode == "centerV") out[i].y = (t + b - box.height) / 2 - box.top;
  }
  return out;
}

std::vector<LayoutOffset> distributeOffsets(const std::vector<Box>& boxes, const std::string& axis) {
  std::vector<LayoutOffset> out(boxes.size());
  // The outer two keep their place, so with fewer than three there is nothing to spread. The
  // return also keeps the division below from having a zero divisor.
  if (boxes.size() < 3) return out;
  const bool across = axis == "horizontal";
  auto start = [&](size_t i) { return across ? boxes[i].left : boxes[i].top; };
  auto size = [&](size_t i) { return across ? boxes[i].width : boxes[i].height; };
  std::vector<size_t> order(boxes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Indices are sorted, not boxes, so the offsets can be written back in the caller's order. The
  // stable sort keeps boxes with equal starts in the order given.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return start(a) < start(b); });
  double total = 0;
  for (size_t i = 0; i < boxes.size(); ++i) total += size(i);
  const size_t first = order.front();
  const size_t last = order.back();
  // Starts 0, 20, 90 with sizes 10, 30, 10 span 100 and fill 50, so the gap is 50 / 2 = 25. The
  // cursor then visits 0, 35 and 90: the middle box moves by 15 and the outer ones stay. Boxes
  // that fill more than the span give a negative gap and overlap evenly.
  const double gap = (start(last) + size(last) - start(first) - total) / static_cast<double>(boxes.size() - 1);
  double cursor = start(first);
  for (size_t i : order) {
    (across ? out[i].x : out[i].y) = cursor - start(i);
    cursor += size(i) + gap;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Selection closure and delete

std::vector<ObjectPtr> Editing::selectionClosure() const {
  // Gives the selection plus what depends on it: labels whose target is in it and paint regions
  // whose sources all are. `deleteSelection` and `group` both call this before they discard the
  // active object, since it reads the live selection.
  const std::vector<ObjectPtr> selected = ctx_.engine().getSelection();
  if (selected.empty()) return {};
  std::unordered_set<const CanvasObject*> chosen;
  std::unordered_set<std::string> ids;
  for (const auto& o : selected) chosen.insert(o.get());
  // Ids are also gathered from inside groups, so a label on a member goes along with its group.
  // Elements without an id are skipped, or an empty id in a record could match them.
  for (CanvasObject* o : flattenGroups(selected)) {
    if (!idOf(*o).empty()) ids.emplace(idOf(*o));
  }
  auto hasId = [&](const Json* v) { return v && v->isString() && ids.count(v->asString()) > 0; };
  std::vector<ObjectPtr> out;
  // Walking the canvas list gives the result in stacking order with no element twice. `ids` does
  // not grow during the walk, so what depends only on a label taken here is not followed.
  for (const auto& o : ctx_.canvas().objects()) {
    bool take = chosen.count(o.get()) > 0;
    if (!take) {
      if (const Json* label = o->props.get(SceneProp::qsLabel)) take = hasId(label->find("targetId"));
    }
    if (!take) {
      if (const Json* region = o->props.get(SceneProp::qsPaintRegion)) {
        const Json* sources = region->find("sources");
        // The test for empty is needed because `all_of` is true of an empty list, which would take
        // a region without sources. A region with even one source outside the selection stays.
        take = sources && sources->isArray() && !sources->asArray().empty() &&
               std::all_of(sources->asArray().begin(), sources->asArray().end(), [&](const Json& s) { return hasId(&s); });
      }
    }
    if (take) out.push_back(o);
  }
  return out;
}

void Editing::deleteSelection() {
  DrawingEngine& e = ctx_.engine();
  if (e.viewOnly) return;
  const std::vector<ObjectPtr> gone = selectionClosure();
  e.canvas.discardActiveObject();
  {
    // The elements left keep their records but for those that lose a
    // binding.
    InteractiveCanvas::ChangesTold told(e.canvas);
    // The closing brace ends the telling of changes before the gesture is committed.
    removeElements(gone);
    e.normalizeFrameIndices();
    e.canvas.sceneMayHaveChanged();
  }
  e.commitGesture();
}

// Removes the elements given and clears what refers to them, without committing: the caller does
// that. Dependents are not looked up here, so they have to be in `gone` already.
void Editing::removeElements(const std::vector<ObjectPtr>& gone) {
  DrawingEngine& e = ctx_.engine();
  if (!gone.empty()) {
    std::unordered_set<const CanvasObject*> out;
    std::unordered_set<std::string> ids;
    for (const auto& o : gone) out.insert(o.get());
    // A line may be bound to a member of a removed group, so the ids of members count too.
    for (CanvasObject* o : flattenGroups(gone)) {
      if (!idOf(*o).empty()) ids.emplace(idOf(*o));
    }
    // The engine must not go on holding an element that is leaving the list.
    if (e.grabbed && out.count(e.grabbed.get())) e.grabbed.reset();
    // What was bound to a removed element keeps its geometry and loses
    // only the binding.
    const auto unbind = [&](auto& self, CanvasObject& o) -> void {
      // The two ends are checked apart, so a line between a removed and a remaining element loses
      // just one binding.
      for (SceneProp bind : {SceneProp::qsStartBind, SceneProp::qsEndBind}) {
        const Json* b = o.props.get(bind);
        if (!b) continue;
        const Json* id = b->find("id");
        if (id && id->isString() && ids.count(id->asString())) {
          // `b` and `id` point into the record, so they must not be read after this erase.
          o.props.erase(bind);
          e.canvas.elementChanged(o);
        }
      }
      // A bound line can sit inside a group that stays. The lambda gets itself as `self` because
      // it cannot name itself in its own body.
      if (o.type() == ObjectType::Group) {
        for (const auto& m : static_cast<const Group&>(o).objects()) self(self, *m);
      }
    };
    for (const auto& o : e.canvas.objects()) {
      if (!out.count(o.get())) unbind(unbind, *o);
    }
    // A few leave the list one by one, which keeps what the canvas knows of
    // the changes told before; many leave it in one pass.
    constexpr size_t kOneByOne = 16;
    if (gone.size() <= kOneByOne) {
      for (const auto& o : gone) e.canvas.remove(o.get());
    } else {
      std::vector<ObjectPtr> kept;
      // The smaller of the two sizes is subtracted, since an unsigned difference below zero would
      // wrap to a huge reserve.
      kept.reserve(e.canvas.objects().size() - std::min(e.canvas.objects().size(), gone.size()));
      for (const auto& o : e.canvas.objects()) {
        if (!out.count(o.get())) kept.push_back(o);
      }
      e.canvas.replaceAll(std::move(kept));
    }
  }
}

// ---------------------------------------------------------------------------
// Select all

void Editing::selectAll() {
  DrawingEngine& e = ctx_.engine();
  std::vector<ObjectPtr> all;
  for (const auto& o : e.canvas.objects()) {
    if (isVisibleSelectable(*o) && !e.isTransient(o.get())) all.push_back(o);
  }
  // With nothing to select the present selection is left alone. Otherwise it is replaced and
  // listeners are told, but no gesture is committed, as no element changes.
  if (all.empty()) return;
  e.canvas.discardActiveObject();
  e.canvas.setSelection(std::move(all));
  e.canvas.requestRender(false);
  e.emit();
}

// ---------------------------------------------------------------------------
// Group and ungroup

void Editing::group() {
  DrawingEngine& e = ctx_.engine();
  if (!e.canvas.hasMultiSelection()) return;
  // Labels and paint regions that depend on the selection join the group with it. The closure is
  // in stacking order, so the members keep their order among themselves.
  std::vector<ObjectPtr> members = selectionClosure();
  e.canvas.discardActiveObject();
  // The group joins the list; its members leave it as they are.
  std::optional<InteractiveCanvas::ChangesTold> told(std::in_place, e.canvas);
  // Taken before `members` is moved into the group, which leaves that vector unusable for the test
  // below.
  std::unordered_set<const CanvasObject*> out;
  for (const auto& m : members) out.insert(m.get());
  std::vector<ObjectPtr> rest;
  for (const auto& o : e.canvas.objects()) {
    if (!out.count(o.get())) rest.push_back(o);
  }
  auto g = std::make_shared<Group>();
  // The group's plane starts as the scene's, so the members keep their
  // placement; fitting moves the frame onto them.
  g->originX = OriginX::Center;
  g->originY = OriginY::Center;
  g->addMembers(std::move(members));
  // Fitting has to follow adding, as the frame is worked out from the members.
  g->fitToMembers();
  e.tag(*g, "group");
  g->selectable = true;
  g->evented = true;
  // Added last, the group lands on top of the stack, wherever its members were.
  rest.push_back(g);
  e.canvas.replaceAll(std::move(rest));
  e.canvas.setActiveObject(g);
  e.canvas.sceneMayHaveChanged();
  // Ends the telling of changes before the commit; the optional makes that possible without a
  // nested scope.
  told.reset();
  e.commitGesture();
}

void Editing::ungroup() {
  DrawingEngine& e = ctx_.engine();
  CanvasObject* active = e.canvas.activeObject();
  // Only a Group whose kind is "group" is taken apart. Other elements built on the Group type are
  // left whole.
  if (!active || active->type() != ObjectType::Group || active->props.text(SceneProp::qsKind) != "group") return;
  // This reference keeps the group alive after the canvas lets it go; `g` is used until the last
  // member is out.
  const ObjectPtr keep = e.canvas.shared(active);
  auto& g = static_cast<Group&>(*keep);
  // The frame is read while the group is still whole, and the member list is copied because
  // `removeMember` changes the group's own list during the loop.
  const Matrix frame = g.ownMatrix();
  const std::vector<ObjectPtr> members = g.objects();
  e.canvas.discardActiveObject();
  // The members join the list, each told as it is added.
  std::optional<InteractiveCanvas::ChangesTold> told(std::in_place, e.canvas);
  e.canvas.remove(&g);
  for (const auto& m : members) {
    // A member's matrix is relative to the group, so its place in the scene is the frame times its
    // own. With a group moved by (100, 50) and a member at (10, 5), and no turn or scale, it lands
    // at (110, 55). This must be worked out before the member's own values are overwritten.
    const Matrix placed = multiply(frame, m->ownMatrix());
    g.removeMember(m.get());
    applyDecomposedMatrix(*m, placed);
    // Kept records do not get these flags set, so ungrouping does not make them selectable.
    if (!isKeptRecord(*m)) {
      m->selectable = e.canvas.selection;
      m->evented = true;
    }
    e.canvas.add(m);
  }
  e.selectObjects(members);
  e.canvas.sceneMayHaveChanged();
  told.reset();
  e.commitGesture();
}

// ---------------------------------------------------------------------------
// Stacking order

void Editing::zorder(const std::string& mode) {
  DrawingEngine& e = ctx_.engine();
  const std::vector<ObjectPtr> selected = e.getSelection();
  // A new order changes no element's record.
  std::optional<InteractiveCanvas::ChangesTold> told(std::in_place, e.canvas);
  if (!selected.empty()) {
    std::unordered_set<const CanvasObject*> chosen;
    for (const auto& o : selected) chosen.insert(o.get());
    std::vector<ObjectPtr> order = e.canvas.objects();
    auto isChosen = [&](size_t i) { return chosen.count(order[i].get()) > 0; };
    if (mode == "front" || mode == "back") {
      std::vector<ObjectPtr> picked, rest;
      // Both halves keep their order. With A B C D and A, C chosen, "front" gives B D A C and
      // "back" gives A C B D.
      for (const auto& o : order) (chosen.count(o.get()) ? picked : rest).push_back(o);
      if (mode == "front") {
        rest.insert(rest.end(), picked.begin(), picked.end());
        order = std::move(rest);
      } else {
        picked.insert(picked.end(), rest.begin(), rest.end());
        order = std::move(picked);
      }
    } else if (mode == "forward") {
      // From the top down, so that a run of selected elements moves up as
      // a whole and one already on top holds the run under it in place.
      for (size_t i = order.size(); i-- > 1;) {
        // With A B C D and A, B chosen, B first passes C and then A does, giving C A B D. Going
        // upwards instead, A would be blocked by B and only B would move.
        if (isChosen(i - 1) && !isChosen(i)) std::swap(order[i - 1], order[i]);
      }
    } else {
      // Any other mode means one step back, the mirror of the case above: from the bottom up, A B
      // C D with C, D chosen becomes A C D B. Writing the bound as `i + 1` keeps an empty list
      // from wrapping below zero.
      for (size_t i = 0; i + 1 < order.size(); ++i) {
        if (isChosen(i + 1) && !isChosen(i)) std::swap(order[i], order[i + 1]);
      }
    }
    // The selection stays as it was.
    std::vector<ObjectPtr> again = selected;
    e.canvas.replaceAll(std::move(order));
    e.canvas.setSelection(std::move(again));
  }
  e.canvas.sceneMayHaveChanged();
  told.reset();
  e.commitGesture();
}

// ---------------------------------------------------------------------------
// Align and distribute

std::vector<ObjectPtr> Editing::layoutTargets() const {
  std::vector<ObjectPtr> out;
  for (const auto& o : ctx_.engine().getSelection()) {
    // Labels and lines bound at either end are left out, so they count neither towards the minimum
    // nor in the bounds of the boxes.
    if (o->props.has(SceneProp::qsLabel) || o->props.has(SceneProp::qsStartBind) || o->props.has(SceneProp::qsEndBind)) continue;
    out.push_back(o);
  }
  return out;
}

// Shared by align and distribute: `offsets` gets the targets' boxes and gives one move per box, in
// the same order. Too few targets leave the selection and the scene untouched.
void Editing::layoutSelection(const std::function<std::vector<LayoutOffset>(const std::vector<Box>&)>& offsets,
                              size_t minimum) {
  DrawingEngine& e = ctx_.engine();
  if (e.viewOnly) return;
  const std::vector<ObjectPtr> targets = layoutTargets();
  if (targets.size() < minimum || targets.empty()) return;
  e.canvas.discardActiveObject();
  std::vector<Box> boxes;
  boxes.reserve(targets.size());
  for (const auto& t : targets) boxes.push_back(t->boundingBox());
  // All moves are worked out before any is applied, so no offset depends on an element already
  // shifted.
  const std::vector<LayoutOffset> moves = offsets(boxes);
  {
    InteractiveCanvas::ChangesTold told(e.canvas);
    for (size_t i = 0; i < targets.size() && i < moves.size(); ++i) {
      // Elements already in place are not told as changed.
      if (moves[i].x == 0 && moves[i].y == 0) continue;
      // The offset is added to the present place and not set from the box, so it holds whichever
      // point of the element `left` and `top` refer to.
      const double left = targets[i]->left + moves[i].x, top = targets[i]->top + moves[i].y;
      // Boxes near the largest numbers can give a place no number holds
      // (a spread over them overflows): such an element stays where it is.
      if (!std::isfinite(left) || !std::isfinite(top)) continue;
      targets[i]->left = left;
      targets[i]->top = top;
      e.canvas.elementChanged(*targets[i]);
    }
    e.canvas.sceneMayHaveChanged();
  }
  // Only the targets are selected again; a label or bound line that was selected before drops out.
  e.selectObjects(targets);
  e.commitGesture();
}

void Editing::align(const std::string& mode) {
  layoutSelection([&](const std::vector<Box>& boxes) { return alignOffsets(boxes, mode); }, 2);
}

// The minimum of three is the same one `distributeOffsets` keeps, so a smaller selection makes no
// commit.
void Editing::distribute(const std::string& axis) {
  layoutSelection([&](const std::vector<Box>& boxes) { return distributeOffsets(boxes, axis); }, 3);
}

// ---------------------------------------------------------------------------
// Nudge and flip

void Editing::nudge(double dx, double dy) {
  DrawingEngine& e = ctx_.engine();
  const std::vector<ObjectPtr> selected = e.getSelection();
  if (selected.empty() || e.viewOnly) return;
  {
    // Only the selected elements move; the commit follows what is bound
    // to them.
    InteractiveCanvas::ChangesTold told(e.canvas);
    for (const auto& o : selected) {
      // The step is added to what is there, so elements keep their distances from one another.
      o->left += dx;
      o->top += dy;
      e.canvas.elementChanged(*o);
    }
    e.canvas.sceneMayHaveChanged();
  }
  e.commitGesture();
}

// Each element is mirrored in its own place, not the selection as a whole, so two side by side do
// not trade places. "h" turns `flipX`, any other axis `flipY`, and flipping twice restores the
// element.
void Editing::flipSelection(const std::string& axis) {
  DrawingEngine& e = ctx_.engine();
  const std::vector<ObjectPtr> selected = e.getSelection();
  if (selected.empty() || e.viewOnly) return;
  {
    InteractiveCanvas::ChangesTold told(e.canvas);
    for (const auto& o : selected) {
      // The centre does not depend on the mirror, so it stays in place.
      if (axis == "h") o->flipX = !o->flipX;
      else o->flipY = !o->flipY;
      e.canvas.elementChanged(*o);
    }
    e.canvas.sceneMayHaveChanged();
  }
  e.commitGesture();
}

}  // namespace qs
