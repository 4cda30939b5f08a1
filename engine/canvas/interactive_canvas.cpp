/*
 * Keeps the ordered list of canvas elements, back to front, and turns pointer input into
 * selection, moving, scaling and turning of them. A press is matched against the handles and the
 * elements, a gesture starts from a snapshot, and each move is worked out from that snapshot and
 * written to the elements. Changes advance one scene version and, where possible, go into a log of
 * changed elements. The spatial index, the census lists and the content bounds compare their own
 * version with it and catch up when asked. Drawing and hit testing both search through that index.
 */
#include "canvas/interactive_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "canvas/group.h"
#include "canvas/hit.h"
#include "canvas/kept_record.h"
#include "common/numbers.h"

namespace qs {

namespace {

constexpr double kHandleSize = 10;       // drawn side, CSS pixels
// One pixel more than half the drawn side, so a press just outside the square still takes the
// handle.
constexpr double kHandleReach = 6;       // found within this of its centre
constexpr double kRotateOffset = 28;     // rotation handle above the top edge
// The sides are also raised to this before they are divided by, so a frame without width or height
// gives finite factors.
constexpr double kMinBox = 1e-6;         // smallest frame side kept while scaling
constexpr double kRotateStep = 15;       // degrees, with Shift
constexpr std::string_view kControlColour = "#8b5cf6";
constexpr std::string_view kBandFill = "rgba(139,92,246,0.12)";
constexpr std::string_view kBandStroke = "rgba(139,92,246,0.8)";

Point rotate(Point v, double degrees) {
  // Leaves an unturned vector exactly as it was, without rounding from sine and cosine. With y
  // pointing down, positive degrees turn clockwise: (1, 0) by 90 gives about (0, 1).
  if (degrees == 0) return v;
  const double t = degreesToRadians(degrees);
  const double c = std::cos(t), s = std::sin(t);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Point plus(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// Zero, and a value that is no number, give the fallback, so a pointer exactly on the anchor keeps
// the handle's own side.
double sign(double v, double fallback) { return v > 0 ? 1 : v < 0 ? -1 : fallback; }

// The mask drops the sign bits of a negative cy, which would otherwise flip the half that holds
// cx: (1, -1) gives 0x1ffffffff. Cells inside the grid's extent stay within about 3.9 million
// either way, so 32 bits hold each coordinate.
int64_t cellKey(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); }

bool boxesTouch(const Box& a, const Box& b) {
  // Shared edges count as touching, so a box of no size works as a point. A coordinate that is no
  // number fails the comparisons, and such a box touches nothing.
  return a.left <= b.right() && b.left <= a.right() && a.top <= b.bottom() && b.top <= a.bottom();
}

// Where the handles of a selection frame with these corners (canvas
// pixels, from the top-left clockwise) lie: the rotation handle above the
// top edge's midpoint, then the scale handles at the corners and at the
// midpoints of the top, right, bottom and left edges, each with its
// direction from the frame's centre.
struct HandleLayout {
  Point topMid;
  Point rotateAt;
  struct Scale {
    Point at;
    int dx, dy;
  };
  std::array<Scale, 8> scale;
};

HandleLayout handleLayout(const std::array<Point, 4>& c) {
  auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  HandleLayout out;
  out.topMid = mid(c[0], c[1]);
  const Point bottomMid = mid(c[3], c[2]);
  // The direction comes from the frame's own edges, so the rotation handle stays beyond the top
  // edge when the frame is turned. For corners (0,0), (100,0), (100,50), (0,50), up is (0,-1) and
  // the handle lies at (50,-28). A frame of no height has no such direction and uses straight up.
  Point up = sub(out.topMid, bottomMid);
  const double len = std::hypot(up.x, up.y);
  up = len > 0 ? Point{up.x / len, up.y / len} : Point{0, -1};
  out.rotateAt = plus(out.topMid, {up.x * kRotateOffset, up.y * kRotateOffset});
  // Corners come before edge midpoints because handleAt takes the first match: on a frame so small
  // that they overlap, the corner wins.
  out.scale = {{{c[0], -1, -1},
                {c[1], 1, -1},
                {c[2], 1, 1},
                {c[3], -1, 1},
                {out.topMid, 0, -1},
                {mid(c[1], c[2]), 1, 0},
                {bottomMid, 0, 1},
                {mid(c[0], c[3]), -1, 0}}};
  return out;
}


}  // namespace

// Splits a matrix into the angle, skew, scale and flip fields, measured from the length and
// direction of its x axis. A mirroring is expressed as flipY alone: a = -2, d = 3 becomes an angle
// of 180, scaleX 2, scaleY 3 and flipY set, which is the same mapping.
void applyDecomposedMatrix(CanvasObject& o, const Matrix& m) {
  const double denom = m.a * m.a + m.b * m.b;
  const double scaleX = std::sqrt(denom);
  // Written as a negation so that a length that is no number is refused too. The element then
  // stays as it was, since the divisions below need a positive length.
  if (!(scaleX > 0)) return;
  double scaleY = (m.a * m.d - m.c * m.b) / scaleX;
  o.angle = radiansToDegrees(std::atan2(m.b, m.a));
  o.skewX = radiansToDegrees(std::atan2(m.a * m.c + m.b * m.d, denom));
  o.skewY = 0;
  o.flipX = false;
  o.flipY = scaleY < 0;
  if (scaleY < 0) scaleY = -scaleY;
  o.scaleX = scaleX;
  // A scale of exactly zero could not be grown again by multiplying it, so a flattened element
  // keeps a tiny one.
  o.scaleY = scaleY == 0 ? 0.0001 : scaleY;
  o.setCenterPoint({m.e, m.f});
}

Matrix InteractiveCanvas::Frame::matrix() const {
  // Points are scaled first, then turned, then moved, so the frame's box is described around its
  // own centre and the turn does not skew it.
  Matrix m = Matrix::translation(center.x, center.y);
  if (angle != 0) m = multiply(m, Matrix::rotation(angle));
  return multiply(m, Matrix::scaling(scaleX, scaleY));
}

InteractiveCanvas::InteractiveCanvas(Platform* platform) : platform_(platform) {}

InteractiveCanvas::~InteractiveCanvas() {
  // Elements are shared and may outlive the canvas, so none may go on pointing to it as its list.
  for (const auto& o : objects_) unlisted(*o);
}

// When set, the census, the index and the bounds compare their incremental results with a pass
// over the elements and end the process at a difference.
bool InteractiveCanvas::checkToldChanges = false;

namespace {

[[noreturn]] void untoldChange(const char* what, size_t element) {
  std::fprintf(stderr, "%s of element %zu is not the one of element %zu as it stands\n", what, element, element);
  std::abort();
}

}  // namespace

// ---------------------------------------------------------------------------
// Content

void InteractiveCanvas::add(ObjectPtr object) {
  if (!object) return;
  // The mark has to stand before contentChanged runs, because elementChanged logs an element only
  // if it is listed on this canvas.
  listed(*object);
  objects_.push_back(std::move(object));
  contentChanged(objects_.back().get());
  // The told changes stay: each logged element is still on the list (the
  // places are numbered again when asked for).
  listVersion_ = sceneVersion_;
}

void InteractiveCanvas::insertAt(size_t index, ObjectPtr object) {
  if (!object) return;
  // A place past the end means appending.
  index = std::min(index, objects_.size());
  // The pointer is taken here because the move below empties the shared one.
  const CanvasObject* inserted = object.get();
  listed(*object);
  objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
  contentChanged(inserted);
  // Set after contentChanged, which advances the scene version: readers holding an older version
  // then see that the places have shifted.
  listVersion_ = sceneVersion_;
}

void InteractiveCanvas::remove(const CanvasObject* object) {
  if (!object) return;
  const size_t before = objects_.size();
  std::erase_if(objects_, [&](const ObjectPtr& o) {
    if (o.get() != object) return false;
    // Done while the list still holds the element. After the erase the pointer may refer to a
    // freed element, so below it is compared and not followed.
    unlisted(*o);
    return true;
  });
  if (objects_.size() == before) return;
  // The hovered element is a plain pointer and does not keep the element alive, so it is dropped
  // with it.
  if (hovered_ == object) hovered_ = nullptr;
  // The elements left are as they were; the told changes of the one that
  // left go with it. The list's version is the new one before a change of
  // the selection tells anyone, who may count the elements.
  contentChanged(nullptr);
  listVersion_ = sceneVersion_;
  // Log entries are plain pointers too, and told follows them.
  std::erase_if(toldLog_, [&](const ToldChange& c) { return c.element == object; });
  if (isSelected(object)) {
    std::vector<ObjectPtr> rest;
    for (const auto& m : members_) {
      if (m.get() != object) rest.push_back(m);
    }
    changeSelection(std::move(rest));
  }
}

void InteractiveCanvas::replaceAll(std::vector<ObjectPtr> objects) {
  // The gesture, the band and the hover refer to the old content, so they end before the list is
  // exchanged.
  transform_.reset();
  band_.reset();
  hovered_ = nullptr;
  if (!members_.empty()) changeSelection({});
  // Those the list did not hold may have changed while they were out of
  // it; those it keeps are as they were.
  std::vector<const CanvasObject*> joined;
  for (const auto& o : objects) {
    // Asked before the old list is unmarked, while the mark still separates newcomers from
    // elements that stay.
    if (o && o->listedOn != this) joined.push_back(o.get());
  }
  for (const auto& o : objects_) unlisted(*o);
  objects_ = std::move(objects);
  for (const auto& o : objects_) listed(*o);
  if (changesTold()) {
    // The log is forgotten below, but the change mark each newcomer gets here remains, and passes
    // over the whole list use it to spot them.
    for (const CanvasObject* o : joined) elementChanged(*o);
  }
  contentChanged(nullptr);
  listVersion_ = sceneVersion_;
  forgetTold();
}

void InteractiveCanvas::sendToBack(const CanvasObject* object) {
  const int i = indexOf(object);
  // Covers both an element not on the list and one already at the back.
  if (i <= 0) return;
  ObjectPtr o = objects_[static_cast<size_t>(i)];
  objects_.erase(objects_.begin() + i);
  // The front of the list is drawn first and so lies lowest: [A, B, C] with C sent back becomes
  // [C, A, B].
  objects_.insert(objects_.begin(), std::move(o));
  contentChanged(nullptr);
  listVersion_ = sceneVersion_;
  forgetTold();
}

// Returns the ascending places of the elements that pass the test, kept between calls and brought
// up to date by the cheapest route that is still sound. A first call, a change of the whole scene,
// or a list change the log cannot cover tests everything. Otherwise just the elements changed
// since the kept version are tested again. The reference is to the kept list, so a later call with
// the same census may change it.
const std::vector<size_t>& InteractiveCanvas::census(Census& kept, bool (*test)(const CanvasObject&)) const {
  if (kept.version == sceneVersion_) return kept.at;
  // With the list changed since and every change told, the elements found
  // before are found at their new places (those still listed), and only
  // those told changed since, the ones that joined among them, are tested.
  std::optional<std::vector<size_t>> acrossList;
  if (kept.version != 0 && wholeSceneChange_ <= kept.version && listVersion_ > kept.version) {
    // This call also renumbers listedAt after a list change, which the loop over the held elements
    // relies on.
    acrossList = told(kept.version, true);
  }
  if (kept.version == 0 || wholeSceneChange_ > kept.version || (listVersion_ > kept.version && !acrossList)) {
    kept.at.clear();
    for (size_t i = 0; i < objects_.size(); ++i) {
      if (test(*objects_[i])) kept.at.push_back(i);
    }
  } else {
    if (acrossList) {
      kept.at.clear();
      // The held pointers are shared, so an element that has left the list can still be asked
      // where it is listed. Comparing it with the element at its place rules out a stale number.
      for (const ObjectPtr& o : kept.held) {
        if (o->listedOn == this && o->listedAt < objects_.size() && objects_[o->listedAt] == o) kept.at.push_back(o->listedAt);
      }
      std::sort(kept.at.begin(), kept.at.end());
    }
    const auto again = [&](size_t i) {
      const CanvasObject& o = *objects_[i];
      // The kept places are sorted, so the lower bound is both the test for membership and the
      // spot to insert at. With {1, 4} kept and element 3 now passing, it points at 4 and the
      // result is {1, 3, 4}.
      const auto it = std::lower_bound(kept.at.begin(), kept.at.end(), i);
      const bool listed = it != kept.at.end() && *it == i;
      if (test(o) == listed) return;
      if (listed) {
        kept.at.erase(it);
      } else {
        kept.at.insert(it, i);
      }
    };
    if (acrossList) {
      for (size_t i : *acrossList) again(i);
    } else if (const auto changed = toldSince(kept.version)) {
      for (size_t i : *changed) again(i);
    } else {
      // The log no longer reaches back far enough, but the places are unchanged, so the change
      // marks show which elements to test again.
      for (size_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i]->changeMark > kept.version) again(i);
      }
    }
  }
  kept.version = sceneVersion_;
  // Held anew for the next list change, when the places alone would no longer identify the
  // elements.
  kept.held.clear();
  kept.held.reserve(kept.at.size());
  for (size_t i : kept.at) kept.held.push_back(objects_[i]);
  if (checkToldChanges) {
    for (size_t i = 0; i < objects_.size(); ++i) {
      if (test(*objects_[i]) != std::binary_search(kept.at.begin(), kept.at.end(), i)) untoldChange("the census entry", i);
    }
  }
  return kept.at;
}

void InteractiveCanvas::listed(const CanvasObject& element) { element.listedOn = this; }

void InteractiveCanvas::unlisted(const CanvasObject& element) {
  // An element that has since been listed on another canvas keeps that canvas's mark.
  if (element.listedOn == this) element.listedOn = nullptr;
}

void InteractiveCanvas::forgetTold() {
  // Clearing the log must go with raising toldFrom_: readers with an older version are then
  // refused an answer instead of being told that nothing changed.
  toldLog_.clear();
  toldFrom_ = sceneVersion_;
}

std::optional<std::vector<size_t>> InteractiveCanvas::toldSince(uint64_t version) const { return told(version, false); }

std::optional<std::vector<size_t>> InteractiveCanvas::told(uint64_t version, bool acrossList) const {
  // No result means the log cannot answer and the caller must look at the elements itself, while
  // an empty list means nothing changed. A reader that holds places from before a list change is
  // refused unless it asks across the list.
  if (version < toldFrom_ || version < wholeSceneChange_ || (!acrossList && version < listVersion_)) return std::nullopt;
  // Numbering costs a pass over the list, so it waits until someone asks and is done once per list
  // version.
  if (numberedAt_ != listVersion_) {
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->listedAt = static_cast<uint32_t>(i);
    numberedAt_ = listVersion_;
  }
  std::vector<size_t> changed;
  // Entries are appended with rising versions, so a binary search finds the first one newer than
  // the reader's. With versions 5, 7 and 9 logged, a reader at 7 gets the entry of 9.
  const auto first = std::upper_bound(toldLog_.begin(), toldLog_.end(), version,
                                      [](uint64_t v, const ToldChange& c) { return v < c.version; });
  changed.reserve(static_cast<size_t>(toldLog_.end() - first));
  for (auto it = first; it != toldLog_.end(); ++it) {
    // Only elements on the list are logged, and an element leaving it
    // clears the log: each is alive and at the place numbered.
    const size_t at = it->element->listedAt;
    if (at >= objects_.size() || objects_[at].get() != it->element) return std::nullopt;
    changed.push_back(at);
  }
  // An element changed many times in a drag is logged each time but reported once, and callers
  // rely on ascending order.
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  return changed;
}

int InteractiveCanvas::indexOf(const CanvasObject* object) const {
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i].get() == object) return static_cast<int>(i);
  }
  return -1;
}

// Turns the plain pointer of a search result into an owning one for the selection, or null if it
// is not on the list.
ObjectPtr InteractiveCanvas::shared(const CanvasObject* object) const {
  const int i = indexOf(object);
  return i < 0 ? nullptr : objects_[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------------------
// Viewport

void InteractiveCanvas::setDimensions(double width, double height) {
  // The order of the arguments matters for a width that is no number: the comparison fails and
  // zero is kept, as for a negative one.
  width_ = std::max(0.0, width);
  height_ = std::max(0.0, height);
  requestRender(false);
}

void InteractiveCanvas::setViewportTransform(const Matrix& m) {
  viewport_ = m;
  // A change of the view leaves the scene version alone, so the index and the other kept results
  // stay valid while panning and zooming.
  requestRender(false);
}

// Keeps the scene point under local where it is on the screen. From an identity view, (100, 50) at
// zoom 2 gives an offset of (-100, -50), and 2 * 100 - 100 is 100 again. A turn or skew of the
// view is dropped.
void InteractiveCanvas::zoomToPoint(Point local, double z) {
  const Point before = sceneFromLocal(local);
  Matrix m = viewport_;
  m.a = z;
  m.d = z;
  m.b = 0;
  m.c = 0;
  m.e = local.x - z * before.x;
  m.f = local.y - z * before.y;
  setViewportTransform(m);
}

// The length of the view's x axis, which a turned view does not alter.
double InteractiveCanvas::zoom() const { return std::sqrt(viewport_.a * viewport_.a + viewport_.b * viewport_.b); }

Point InteractiveCanvas::sceneFromLocal(Point local) const { return viewport_.inverted().apply(local); }

Point InteractiveCanvas::localFromScene(Point scene) const { return viewport_.apply(scene); }

// ---------------------------------------------------------------------------
// Selection

bool InteractiveCanvas::isSelected(const CanvasObject* object) const {
  return std::any_of(members_.begin(), members_.end(), [&](const ObjectPtr& m) { return m.get() == object; });
}

// The selection is replaced here and nowhere else in this code. Nulls are dropped, a running
// gesture ends and the frame is remade before any callback, so a callback sees the finished state.
// The same elements in the same order raise no callback, but a frame around several is still made
// upright again.
void InteractiveCanvas::changeSelection(std::vector<ObjectPtr> next) {
  std::erase_if(next, [](const ObjectPtr& o) { return !o; });
  const bool before = !members_.empty();
  const bool same = next == members_;
  members_ = std::move(next);
  transform_.reset();
  if (members_.size() > 1) selectionFrame_ = frameOfSelection();
  requestRender(false);
  if (same) return;
  if (!before && !members_.empty()) {
    if (onSelectionCreated) onSelectionCreated();
  } else if (before && members_.empty()) {
    if (onSelectionCleared) onSelectionCleared();
  } else if (before) {
    if (onSelectionUpdated) onSelectionUpdated();
  }
}

void InteractiveCanvas::setActiveObject(ObjectPtr object) {
  if (!object) {
    discardActiveObject();
    return;
  }
  // Selecting one object replaces the whole selection.
  changeSelection({std::move(object)});
}

void InteractiveCanvas::setSelection(std::vector<ObjectPtr> objects) { changeSelection(std::move(objects)); }

void InteractiveCanvas::discardActiveObject() {
  if (members_.empty()) return;
  changeSelection({});
}

InteractiveCanvas::Frame InteractiveCanvas::frameOfSelection() const {
  Frame f;
  // One element gives a frame turned with it, from its own box and scene centre. Several give an
  // upright box around their corners, with no turn of its own.
  if (members_.size() == 1) {
    const CanvasObject& o = *members_[0];
    const Matrix m = o.sceneMatrix();
    f.center = {m.e, m.f};
    const Point size = o.boxSize();
    f.width = size.x;
    f.height = size.y;
    f.angle = o.angle;
    return f;
  }
  BoundsBuilder b;
  for (const auto& m : members_) {
    for (Point c : sceneCorners(*m)) b.add(c);
  }
  const Box box = b.box();
  f.center = box.center();
  f.width = box.width;
  f.height = box.height;
  return f;
}

std::optional<std::array<Point, 4>> InteractiveCanvas::selectionCorners() const {
  if (members_.empty()) return std::nullopt;
  // A single element's frame is derived on each call and follows the element. The frame of several
  // is stored, since its turn cannot be recovered from the members' bounds.
  const Frame f = members_.size() == 1 ? frameOfSelection() : selectionFrame_;
  const double w = f.width / 2, h = f.height / 2;
  const Matrix m = f.matrix();
  // Clockwise from the top left, the order handleLayout expects. A frame 40 by 20 uses offsets of
  // 20 and 10 from the centre.
  return std::array<Point, 4>{m.apply({-w, -h}), m.apply({w, -h}), m.apply({w, h}), m.apply({-w, h})};
}

std::optional<Box> InteractiveCanvas::selectionBounds() const {
  const auto corners = selectionCorners();
  if (!corners) return std::nullopt;
  BoundsBuilder b;
  for (Point c : *corners) b.add(c);
  return b.box();
}

std::array<Point, 4> InteractiveCanvas::frameCornersLocal() const {
  // Requires a selection, as the result is read without a test: callers make sure of one. Working
  // in canvas pixels keeps handle sizes and reach the same at any zoom.
  auto corners = *selectionCorners();
  for (auto& c : corners) c = localFromScene(c);
  return corners;
}

// ---------------------------------------------------------------------------
// Finding objects

namespace {

// The grid covers this many scene units either side of the origin; an
// element whose box reaches beyond it, or covers many cells, goes into the
// one overflow list that every search looks through.
constexpr double kIndexExtent = 1e9;
constexpr double kIndexCell = 256;
// 8 by 8 cells still go into the grid, while 9 by 8 make 72 and go to the overflow list.
constexpr int64_t kMostCellsPerElement = 64;
// A search over more cells than this looks at every element instead.
constexpr double kMostCellsPerSearch = 4096;

struct CellRange {
  int64_t x0, y0, x1, y1;
};

// The cells a box within the grid's extent covers; nothing for a box that
// is not finite or reaches beyond the extent.
std::optional<CellRange> cellsOf(const Box& box) {
  const double l = box.left, t = box.top, r = box.right(), b = box.bottom();
  // A coordinate that is no number fails both comparisons and is refused with those outside.
  const auto within = [](double v) { return v >= -kIndexExtent && v <= kIndexExtent; };
  if (!within(l) || !within(t) || !within(r) || !within(b) || r < l || b < t) return std::nullopt;
  // Rounding down, not towards zero, keeps the cells left of the origin apart from those right of
  // it: a box from -10 to 300 covers cells -1 to 1.
  return CellRange{clampedCast<int64_t>(std::floor(l / kIndexCell)), clampedCast<int64_t>(std::floor(t / kIndexCell)),
                   clampedCast<int64_t>(std::floor(r / kIndexCell)), clampedCast<int64_t>(std::floor(b / kIndexCell))};
}

}  // namespace

namespace {

// Gives the entry i of a list, if there.
bool eraseEntry(std::vector<int>& list, int i) {
  // A linear search that keeps the order of the other entries. The lists are short as long as
  // elements are spread over the cells.
  const auto it = std::find(list.begin(), list.end(), i);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

// The box and the placement of i must be stored before this is called, as both are read here.
void InteractiveCanvas::indexInsert(int i) const {
  const Box& box = index_.boxes[static_cast<size_t>(i)];
  // A kept record has no place in the scene: no search ever finds it.
  if (index_.placements[static_cast<size_t>(i)].kept) return;
  const std::optional<CellRange> cells = cellsOf(box);
  if (!cells || (cells->x1 - cells->x0 + 1) * (cells->y1 - cells->y0 + 1) > kMostCellsPerElement) {
    index_.large.push_back(i);
    return;
  }
  for (int64_t cx = cells->x0; cx <= cells->x1; ++cx) {
    for (int64_t cy = cells->y0; cy <= cells->y1; ++cy) index_.cells[cellKey(cx, cy)].push_back(i);
  }
}

void InteractiveCanvas::indexErase(int i) const {
  if (index_.placements[static_cast<size_t>(i)].kept) return;
  // The cells are found again from the stored box by the same rule as in indexInsert. The entry
  // must therefore be taken out before its box is overwritten, or it would be looked for in the
  // wrong cells and stay behind.
  const std::optional<CellRange> cells = cellsOf(index_.boxes[static_cast<size_t>(i)]);
  if (!cells || (cells->x1 - cells->x0 + 1) * (cells->y1 - cells->y0 + 1) > kMostCellsPerElement) {
    eraseEntry(index_.large, i);
    return;
  }
  for (int64_t cx = cells->x0; cx <= cells->x1; ++cx) {
    for (int64_t cy = cells->y0; cy <= cells->y1; ++cy) {
      const auto it = index_.cells.find(cellKey(cx, cy));
      if (it != index_.cells.end()) eraseEntry(it->second, i);
    }
  }
}

// Brings boxes, cells, widest stroke and, where possible, content bounds up to the scene version.
// If the list is unchanged and the log reaches back, only the told elements and group members are
// visited. Otherwise the lists are compared from the start, the tail that differs is taken out,
// and the elements are walked once. The index is written from const methods, so a search may
// update it.
void InteractiveCanvas::ensureIndex() const {
  if (index_.version == sceneVersion_) return;
  const uint64_t since = index_.version;
  // Every change since the last update was told element by element: an
  // element not told of since is placed as it was.
  const bool told = since != 0 && wholeSceneChange_ <= since;
  index_.version = sceneVersion_;
  const auto placementOf = [](const CanvasObject& o) {
    return Placement{o.left,  o.top,   o.width, o.height, o.scaleX,        o.scaleY,         o.angle,
                     o.skewX, o.skewY, o.strokeWidth, o.originX, o.originY, o.flipX, o.flipY, o.strokeUniform,
                     isKeptRecord(o)};
  };
  // The same placement, a number that is none matching one that is none
  // (for the checks: such a placement is placed again at every change).
  const auto samePlace = [](const Placement& a, const Placement& b) {
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a.left, b.left) && same(a.top, b.top) && same(a.width, b.width) && same(a.height, b.height) &&
           same(a.scaleX, b.scaleX) && same(a.scaleY, b.scaleY) && same(a.angle, b.angle) && same(a.skewX, b.skewX) &&
           same(a.skewY, b.skewY) && same(a.strokeWidth, b.strokeWidth) && a.originX == b.originX &&
           a.originY == b.originY && a.flipX == b.flipX && a.flipY == b.flipY && a.strokeUniform == b.strokeUniform &&
           a.kept == b.kept;
  };
  const auto boxOf = [](const CanvasObject& o, const Placement& p) {
    // A corner that is no number makes boxesTouch fail, so a kept record is not found by the
    // search that looks at every box either.
    return p.kept ? Box{std::nan(""), std::nan(""), 0, 0} : o.boundingBox();
  };
  const auto countedIn = [](const CanvasObject& o, const Box& box) {
    return std::isfinite(box.width) && std::isfinite(box.height) && !o.props.has(SceneProp::isGuide);
  };
  // The content's bounds follow the update as long as no box that leaves
  // them lay on their edge (they could shrink): else contentBounds makes
  // them again.
  BoundsBuilder& bounds = bounds_.builder;
  // The bounds can be carried forward only if they were correct for the version the index is
  // coming from.
  bool boundsFollow = told && bounds_.version == since;
  const auto leave = [&](size_t i) {
    if (!boundsFollow || !index_.counted[i]) return;
    const Box& box = index_.boxes[i];
    // With bounds from 0 to 100, a box ending at 100 may have been what held the edge there,
    // whereas one from 20 to 40 cannot have mattered.
    if (box.left <= bounds.minX || box.top <= bounds.minY || box.right() >= bounds.maxX || box.bottom() >= bounds.maxY) {
      boundsFollow = false;
    }
  };
  const auto enter = [&](size_t i) {
    if (!boundsFollow || !index_.counted[i]) return;
    const Box& box = index_.boxes[i];
    bounds.add({box.left, box.top});
    bounds.add({box.right(), box.bottom()});
  };
  // An element placed as it was: only whether the bounds count it may
  // have changed (a guide no longer, or one now).
  const auto recount = [&](size_t i, const CanvasObject& o) {
    const bool counted = countedIn(o, index_.boxes[i]);
    if (counted != static_cast<bool>(index_.counted[i])) {
      index_.counted[i] = counted;
      boundsFollow = false;
    }
  };
  const auto unplace = [&](size_t i) {
    // Both steps read the old box, so this comes before place stores the new one.
    leave(i);
    indexErase(static_cast<int>(i));
  };
  const auto place = [&](size_t i, const CanvasObject& o, const Placement& p) {
    index_.owners[i] = &o;
    index_.placements[i] = p;
    index_.boxes[i] = boxOf(o, p);
    index_.counted[i] = countedIn(o, index_.boxes[i]);
    // After the stores above, because indexInsert reads the box and the placement of i.
    indexInsert(static_cast<int>(i));
    enter(i);
  };
  const size_t n = objects_.size(), before = index_.owners.size();
  // With the list as it was and the changes told, only the elements told
  // of (and members of groups, which follow theirs) are placed again.
  if (told && listVersion_ <= since && before == n) {
    if (std::optional<std::vector<size_t>> visit = toldSince(since)) {
      visit->insert(visit->end(), index_.grouped.begin(), index_.grouped.end());
      std::sort(visit->begin(), visit->end());
      visit->erase(std::unique(visit->begin(), visit->end()), visit->end());
      bool widestFollows = true;
      for (size_t i : *visit) {
        const CanvasObject& o = *objects_[i];
        const Placement p = placementOf(o);
        const Placement& was = index_.placements[i];
        // The widest stroke can shrink only if an element that reached it became thinner or a kept
        // record. With a widest of 8, a change from 8 to 3 calls for a new pass, one from 3 to 5
        // does not.
        if (!was.kept && was.strokeWidth >= index_.widestStroke && (p.kept || p.strokeWidth < was.strokeWidth)) {
          widestFollows = false;
        }
        if (!p.kept) index_.widestStroke = std::max(index_.widestStroke, p.strokeWidth);
        // Many changes, such as a new colour, leave the placement alone and need no work on the
        // cells. A group member is placed again regardless, since its box may move while its own
        // fields stand still.
        if (p == was && !o.group()) {
          recount(i, o);
          continue;
        }
        unplace(i);
        place(i, o, p);
      }
      if (!widestFollows) {
        index_.widestStroke = 0;
        for (const Placement& p : index_.placements) {
          if (!p.kept) index_.widestStroke = std::max(index_.widestStroke, p.strokeWidth);
        }
      }
      if (checkToldChanges) {
        // Every element not placed again is placed as it stands.
        for (size_t i = 0, k = 0; i < n; ++i) {
          if (k < visit->size() && (*visit)[k] == i) {
            ++k;
            continue;
          }
          const CanvasObject& o = *objects_[i];
          if (!samePlace(placementOf(o), index_.placements[i]) || countedIn(o, index_.boxes[i]) != index_.counted[i] ||
              index_.owners[i] != &o || o.group()) {
            untoldChange("the index's place", i);
          }
        }
      }
      if (boundsFollow) bounds_.version = index_.version;
      return;
    }
  }
  index_.grouped.clear();
  // The objects still at the place they had: the common start of the lists.
  size_t same = 0;
  while (same < n && same < before && objects_[same].get() == index_.owners[same]) ++same;
  // Must run before the lists are resized, as it reads the old boxes. Inserting at place 2 of 5
  // leaves two elements in common and takes out places 2 to 4. Appending takes out none.
  for (size_t i = same; i < before; ++i) unplace(i);
  // The lists take about 130 bytes an object: they grow by a sixteenth at a
  // time, not twice over, so that one object added to a large scene does
  // not leave room for as many again.
  if (n > index_.placements.capacity()) {
    const size_t room = n + n / 16 + 16;
    index_.owners.reserve(room);
    index_.placements.reserve(room);
    index_.boxes.reserve(room);
    index_.counted.reserve(room);
  }
  index_.owners.resize(n);
  index_.placements.resize(n);
  index_.boxes.resize(n);
  index_.counted.resize(n);
  index_.widestStroke = 0;
  for (size_t i = 0; i < n; ++i) {
    const CanvasObject& o = *objects_[i];
    if (o.group()) index_.grouped.push_back(i);
    // The box is a function of the placement, except for a member of a
    // group, which follows its group: such an object is placed anew every
    // time.
    if (i < same && told && o.changeMark <= since && !o.group()) {
      if (checkToldChanges && (!samePlace(placementOf(o), index_.placements[i]) || countedIn(o, index_.boxes[i]) != index_.counted[i])) {
        untoldChange("the index's place", i);
      }
      if (!index_.placements[i].kept) index_.widestStroke = std::max(index_.widestStroke, index_.placements[i].strokeWidth);
      continue;
    }
    const Placement p = placementOf(o);
    if (!p.kept) index_.widestStroke = std::max(index_.widestStroke, o.strokeWidth);
    // Places from the common start on were emptied above, so only those before it still have an
    // entry to take out.
    if (i < same) {
      if (p == index_.placements[i] && !o.group()) {
        recount(i, o);
        continue;
      }
      unplace(i);
    }
    place(i, o, p);
  }
  if (boundsFollow) bounds_.version = index_.version;
}

// An estimate, counted by reserved capacity and not by use, since the reserved room is what is
// occupied.
size_t InteractiveCanvas::indexBytes() const {
  // A node of the cell map holds its key, its list and the link.
  size_t bytes = index_.cells.bucket_count() * sizeof(void*);
  for (const auto& [key, list] : index_.cells) bytes += sizeof(void*) + sizeof(key) + sizeof(list) + list.capacity() * sizeof(int);
  return bytes + index_.large.capacity() * sizeof(int) + index_.boxes.capacity() * sizeof(Box) +
         index_.owners.capacity() * sizeof(const CanvasObject*) + index_.placements.capacity() * sizeof(Placement) + index_.counted.capacity();
}

std::vector<int> InteractiveCanvas::indicesTouching(const Box& box) const {
  ensureIndex();
  std::vector<int> hits;
  // The part of the search inside the grid's extent, in cells.
  const Box inside{std::max(box.left, -kIndexExtent), std::max(box.top, -kIndexExtent), 0, 0};
  const Box clipped{inside.left, inside.top, std::min(box.right(), kIndexExtent) - inside.left,
                    std::min(box.bottom(), kIndexExtent) - inside.top};
  const std::optional<CellRange> cells = cellsOf(clipped);
  // Counted in floating point, so a huge search area cannot overflow the product.
  const double cellCount =
      cells ? (static_cast<double>(cells->x1 - cells->x0) + 1) * (static_cast<double>(cells->y1 - cells->y0) + 1) : 0;
  // The negated test also sends a box with a side that is no number this way. The pass runs in
  // list order, so its result needs no sorting.
  if (!(box.left <= box.right() && box.top <= box.bottom()) || cellCount > kMostCellsPerSearch) {
    for (size_t i = 0; i < objects_.size(); ++i) {
      if (boxesTouch(index_.boxes[i], box)) hits.push_back(static_cast<int>(i));
    }
  } else {
    if (cells) {
      for (int64_t cx = cells->x0; cx <= cells->x1; ++cx) {
        for (int64_t cy = cells->y0; cy <= cells->y1; ++cy) {
          auto it = index_.cells.find(cellKey(cx, cy));
          if (it == index_.cells.end()) continue;
          for (int i : it->second) {
            if (boxesTouch(index_.boxes[static_cast<size_t>(i)], box)) hits.push_back(i);
          }
        }
      }
    }
    for (int i : index_.large) {
      // An element whose width is not finite cannot be ruled out by its box, so it is returned
      // here and the caller's finer tests decide.
      if (boxesTouch(index_.boxes[static_cast<size_t>(i)], box) || !std::isfinite(index_.boxes[static_cast<size_t>(i)].width)) {
        hits.push_back(i);
      }
    }
    // An element found in several cells must appear once, and ascending places are the drawing
    // order.
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  }
  return hits;
}

std::vector<CanvasObject*> InteractiveCanvas::objectsTouching(const Box& box) const {
  const std::vector<int> hits = indicesTouching(box);
  std::vector<CanvasObject*> out;
  out.reserve(hits.size());
  // Plain pointers, good as long as the elements stay alive.
  for (int i : hits) out.push_back(objects_[static_cast<size_t>(i)].get());
  return out;
}

std::vector<std::pair<CanvasObject*, Box>> InteractiveCanvas::boxesTouching(const Box& box) const {
  const std::vector<int> hits = indicesTouching(box);
  std::vector<std::pair<CanvasObject*, Box>> out;
  out.reserve(hits.size());
  // The boxes are those the search just compared, so callers need not work them out again.
  for (int i : hits) out.emplace_back(objects_[static_cast<size_t>(i)].get(), index_.boxes[static_cast<size_t>(i)]);
  return out;
}

double InteractiveCanvas::maxStrokeWidth() const {
  ensureIndex();
  // Kept records do not count, and an empty scene gives zero.
  return index_.widestStroke;
}

std::vector<CanvasObject*> InteractiveCanvas::candidatesAt(Point p) const {
  std::vector<CanvasObject*> out = objectsTouching({p.x, p.y, 0, 0});
  // Later elements are drawn over earlier ones, so the reversed order has the topmost first.
  std::reverse(out.begin(), out.end());
  return out;
}

// Tests narrow from the indexed box to the turned corners to what is actually painted near the
// pointer. An element that fails one is passed over, so a press through a gap reaches the element
// below.
CanvasObject* InteractiveCanvas::findTarget(Point local) const {
  const Point scene = sceneFromLocal(local);
  for (CanvasObject* o : candidatesAt(scene)) {
    if (!o->evented) continue;
    if (!insideQuad(sceneCorners(*o), scene)) continue;
    if (paintsNear(*o, viewport_, local, targetTolerance)) return o;
  }
  return nullptr;
}

Handle InteractiveCanvas::handleAt(Point local) const {
  if (members_.empty()) return {};
  for (const auto& m : members_) {
    // One member that may not be transformed takes the handles from the whole selection.
    // renderControls uses the same condition, so handles are not drawn where they cannot be taken.
    if (!m->selectable || !m->hasControls) return {};
  }
  const auto c = frameCornersLocal();
  const HandleLayout layout = handleLayout(c);
  // A square reach: for a handle at (50, -28), the pointer at (55, -23) is within it.
  auto near = [&](Point h) { return std::fabs(local.x - h.x) <= kHandleReach && std::fabs(local.y - h.y) <= kHandleReach; };
  if (near(layout.rotateAt)) return {HandleKind::Rotate, 0, -1};
  for (const auto& h : layout.scale) {
    if (near(h.at)) return {HandleKind::Scale, h.dx, h.dy};
  }
  if (insideQuad(c, local)) return {HandleKind::Body, 0, 0};
  return {};
}

// ---------------------------------------------------------------------------
// Transforms

void InteractiveCanvas::beginTransform(Handle handle, Point scene) {
  if (members_.empty()) return;
  TransformState t;
  t.handle = handle;
  t.startScene = scene;
  // Later steps start from this frame and not from the one before, so rounding does not pile up
  // over a long drag.
  t.startFrame = members_.size() == 1 ? frameOfSelection() : selectionFrame_;
  t.frame = t.startFrame;
  if (members_.size() == 1) {
    const CanvasObject& o = *members_[0];
    t.left = o.left;
    t.top = o.top;
    t.scaleX = o.scaleX;
    t.scaleY = o.scaleY;
    t.angle = o.angle;
    t.flipX = o.flipX;
    t.flipY = o.flipY;
  } else {
    const Matrix inverse = t.startFrame.matrix().inverted();
    // Each member is stored relative to the frame, so applying a new frame carries it along. The
    // plain pointers hold because the selection owns the members, and changing it ends the
    // gesture.
    for (const auto& m : members_) t.members.push_back({m.get(), multiply(inverse, m->ownMatrix()), m->width, m->height});
  }
  transform_ = std::move(t);
}

// Needs a running gesture. It works out a new frame from the starting one and the pointer, has
// applyFrame write it to the elements, then reports each member as changed.
void InteractiveCanvas::stepTransform(const PointerInput& e, Point p) {
  TransformState& t = *transform_;
  const Frame& f0 = t.startFrame;
  Frame f = f0;
  switch (t.handle.kind) {
    case HandleKind::Body: {
      const Point d = sub(p, t.startScene);
      f.center = plus(f0.center, d);
      break;
    }
    case HandleKind::Rotate: {
      const double a0 = std::atan2(t.startScene.y - f0.center.y, t.startScene.x - f0.center.x);
      const double a1 = std::atan2(p.y - f0.center.y, p.x - f0.center.x);
      // The turn is the change of the pointer's direction from the centre, so the frame does not
      // jump when the handle is taken off its middle. From 10 degrees, a turn of 30 gives 40, and
      // with Shift round(40 / 15) = 3 steps make 45.
      double angle = f0.angle + radiansToDegrees(a1 - a0);
      if (e.shift) angle = std::round(angle / kRotateStep) * kRotateStep;
      angle = std::fmod(angle, 360.0);
      // The remainder keeps its sign, so -30 becomes 330 and the angle stays from 0 up to 360.
      if (angle < 0) angle += 360;
      f.angle = angle;
      break;
    }
    case HandleKind::Scale: {
      const int dx = t.handle.dx, dy = t.handle.dy;
      const double w0 = std::max(std::fabs(f0.width * f0.scaleX), kMinBox);
      const double h0 = std::max(std::fabs(f0.height * f0.scaleY), kMinBox);
      const bool centred = e.alt;
      // The point that stays in place: the side or corner opposite the handle, or the centre with
      // Alt. For a frame 100 by 50 around the origin and the right handle, it is (-50, 0).
      const Point anchor = centred ? f0.center : plus(f0.center, rotate({-dx * w0 / 2, -dy * h0 / 2}, f0.angle));
      // Turned back into the frame's own axes, where width and height can be measured apart.
      const Point v = rotate(sub(p, anchor), -f0.angle);
      const double spanX = centred ? w0 / 2 : w0;
      const double spanY = centred ? h0 / 2 : h0;
      // In the example above, the pointer at x = 100 is 150 from the anchor, which gives a factor
      // of 1.5. An edge handle leaves the other direction at 1.
      double kx = dx != 0 ? std::fabs(v.x) / spanX : 1;
      double ky = dy != 0 ? std::fabs(v.y) / spanY : 1;
      // The larger factor goes to both sides, which keeps the proportions and lets the frame reach
      // the pointer.
      if (e.shift && dx != 0 && dy != 0) kx = ky = std::max(kx, ky);
      kx = std::max(kx, kMinBox / w0);
      ky = std::max(ky, kMinBox / h0);
      // Negative once the pointer has crossed the anchor, which mirrors the frame.
      const double sx = dx != 0 ? sign(v.x * dx, 1) : 1;
      const double sy = dy != 0 ? sign(v.y * dy, 1) : 1;
      f.scaleX = f0.scaleX * kx * sx;
      f.scaleY = f0.scaleY * ky * sy;
      if (!centred) {
        const double w = w0 * kx, h = h0 * ky;
        // The centre lies half the new size from the anchor, on the pointer's side. At x = 100 the
        // width is 150 and the centre x is 25. At x = -80 it is 30 and -65, so the frame runs from
        // -80 to -50 and still meets the anchor.
        const Point offset{dx != 0 ? sign(v.x, dx) * w / 2 : 0, dy != 0 ? sign(v.y, dy) * h / 2 : 0};
        f.center = plus(anchor, rotate(offset, f0.angle));
      }
      break;
    }
    case HandleKind::None:
      return;
  }
  t.frame = f;
  // A press without movement is no modification. Once set it stays, even if the pointer returns to
  // its start.
  if (p != t.startScene) t.changed = true;
  applyFrame(t);
  // After the fields are written, so anything that reads at the new version finds the new
  // placement.
  for (const auto& m : members_) elementChanged(*m);
}

void InteractiveCanvas::applyFrame(TransformState& t) {
  const Frame& f0 = t.startFrame;
  const Frame& f = t.frame;
  // A single element has its fields adjusted directly, which keeps its skew and stroke handling.
  // Members of a larger selection are rebuilt from matrices.
  if (members_.size() == 1 && t.members.empty()) {
    CanvasObject& o = *members_[0];
    switch (t.handle.kind) {
      case HandleKind::Body: {
        // Moves in the parent plane; a top-level object's parent is the scene.
        if (o.lockMovement) break;
        // Only the difference is added, so it does not matter which point of the element left and
        // top describe.
        o.left = t.left + (f.center.x - f0.center.x);
        o.top = t.top + (f.center.y - f0.center.y);
        break;
      }
      case HandleKind::Rotate: {
        o.angle = t.angle + (f.angle - f0.angle);
        o.angle = std::fmod(o.angle, 360.0);
        if (o.angle < 0) o.angle += 360;
        // The turn must go about the centre, so the element is put back on its starting centre
        // under the new angle.
        o.setCenterPoint(f0.center);
        break;
      }
      case HandleKind::Scale: {
        const double kx = f.scaleX / f0.scaleX;
        const double ky = f.scaleY / f0.scaleY;
        const double s = o.strokeWidth;
        // The box grows by |k|; the scale that gives the new box size.
        auto scaleFor = [&](double start, double own, double k) {
          // A uniform stroke keeps its width while the element scales. With width 100, scale 1 and
          // stroke 10 the box is 110, and doubling it needs (220 - 10) / 100 = 2.1. A stroke that
          // scales along needs 220 / 110 = 2.
          const double box = o.strokeUniform ? own * start + s : (own + s) * start;
          const double target = box * std::fabs(k);
          // With nothing to divide by, the starting scale is kept.
          double scale = o.strokeUniform ? (own > 0 ? (target - s) / own : start) : (own + s > 0 ? target / (own + s) : start);
          return std::max(scale, 0.0001);
        };
        o.scaleX = scaleFor(t.scaleX, o.width, kx);
        o.scaleY = scaleFor(t.scaleY, o.height, ky);
        // Compared with the state at the start, so crossing the anchor and coming back restores
        // the original flip.
        o.flipX = kx < 0 ? !t.flipX : t.flipX;
        o.flipY = ky < 0 ? !t.flipY : t.flipY;
        o.setCenterPoint(f.center);
        break;
      }
      case HandleKind::None:
        break;
    }
    return;
  }
  const Matrix frame = f.matrix();
  for (const MemberStart& m : t.members) applyDecomposedMatrix(*m.object, multiply(frame, m.relative));
  // Stored so that the drawn frame and the handles follow the members during the gesture.
  selectionFrame_ = f;
}

void InteractiveCanvas::moveSelectionFrame(Point d) {
  // A single element's frame is derived from the element, so there is nothing stored to shift.
  if (members_.size() < 2) return;
  selectionFrame_.center = plus(selectionFrame_.center, d);
  // The running gesture's current frame moves along, but its starting frame does not: the next
  // step works the frame out from the start again.
  if (transform_) transform_->frame.center = plus(transform_->frame.center, d);
  requestRender(false);
}

void InteractiveCanvas::endCurrentTransform() {
  if (!transform_) return;
  const bool changed = transform_->changed;
  // The target and the changed flag are read before the reset, and the callback runs after it, so
  // it sees the gesture as over.
  CanvasObject* target = activeObject();
  transform_.reset();
  // A width of 100 scaled by -1.5 becomes 150 at scale 1, so a mirrored frame has its top-left
  // corner at the top left again for the next gesture.
  if (members_.size() > 1) {
    // The frame keeps its turn; its scale becomes its size.
    selectionFrame_.width *= std::fabs(selectionFrame_.scaleX);
    selectionFrame_.height *= std::fabs(selectionFrame_.scaleY);
    selectionFrame_.scaleX = 1;
    selectionFrame_.scaleY = 1;
  }
  if (changed && onModified) onModified(target);
}

// ---------------------------------------------------------------------------
// Input

void InteractiveCanvas::pointerDown(const PointerInput& e) {
  CanvasObject* target = findTarget(e.local);
  if (e.button != 0) {
    // Right and middle presses are reported and never select.
    if (onMouseDown) onMouseDown(e, target);
    return;
  }
  const Point scene = sceneFromLocal(e.local);
  const Handle handle = handleAt(e.local);
  // Handles come before elements, so one that lies over another element can still be taken.
  if (handle.kind == HandleKind::Scale || handle.kind == HandleKind::Rotate) {
    beginTransform(handle, scene);
  } else if (target && target->selectable) {
    // Shift adds or removes the pressed element and starts no drag.
    if (e.shift && !members_.empty()) {
      std::vector<ObjectPtr> next = members_;
      const auto it = std::find_if(next.begin(), next.end(), [&](const ObjectPtr& m) { return m.get() == target; });
      if (it != next.end()) {
        next.erase(it);
      } else {
        next.push_back(shared(target));
      }
      changeSelection(std::move(next));
    } else {
      // Pressing a member keeps the whole selection, so several elements can be dragged by any of
      // them that may be selected.
      if (!isSelected(target)) setActiveObject(shared(target));
      beginTransform({HandleKind::Body, 0, 0}, scene);
    }
  } else if (handle.kind == HandleKind::Body && members_.size() > 1) {
    // A press in the space between the members drags them together.
    beginTransform(handle, scene);
  } else {
    discardActiveObject();
    // The band is kept in canvas pixels and becomes scene units on release.
    if (selection) band_ = Band{e.local, e.local};
  }
  updateCursor(e.local);
  // Called last, so the selection is already the new one, while the target is what lay under the
  // pointer at the press.
  if (onMouseDown) onMouseDown(e, target);
}

void InteractiveCanvas::pointerMove(const PointerInput& e) {
  const Point scene = sceneFromLocal(e.local);
  if (transform_) {
    stepTransform(e, scene);
    CanvasObject* target = activeObject();
    switch (transform_ ? transform_->handle.kind : HandleKind::None) {
      case HandleKind::Body:
        if (onMoving) onMoving(target);
        break;
      case HandleKind::Scale:
        if (onScaling) onScaling(target);
        break;
      case HandleKind::Rotate:
        if (onRotating) onRotating(target);
        break;
      case HandleKind::None:
        break;
    }
  } else if (band_) {
    band_->end = e.local;
    requestRender(false);
  }
  // Hover stands still during a gesture, so dragging across other elements raises no over or out
  // callbacks.
  if (!transform_) updateHover(e);
  updateCursor(e.local);
  if (onMouseMove) onMouseMove(e, hovered_, transform_.has_value());
}

void InteractiveCanvas::pointerUp(const PointerInput& e) {
  if (transform_) endCurrentTransform();
  if (band_) {
    const Point a = sceneFromLocal(band_->start);
    const Point b = sceneFromLocal(band_->end);
    // Cleared before the selection changes, so the callbacks find no band.
    band_.reset();
    // The band may be drawn in any direction, so the smaller coordinates become the corner.
    const Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
    std::vector<ObjectPtr> picked;
    // A plain click leaves a band of no size and picks nothing, where a search would have found
    // whatever lies under the point.
    if (box.width > 0 || box.height > 0) {
      for (CanvasObject* o : objectsTouching(box)) {
        if (o->selectable && o->visible) picked.push_back(shared(o));
      }
    }
    changeSelection(std::move(picked));
    requestRender(false);
  }
  CanvasObject* target = findTarget(e.local);
  updateCursor(e.local);
  if (onMouseUp) onMouseUp(e, target);
}

void InteractiveCanvas::doubleClick(const PointerInput& e) {
  if (onDoubleClick) onDoubleClick(e, findTarget(e.local));
}

void InteractiveCanvas::updateHover(const PointerInput& e) {
  CanvasObject* target = findTarget(e.local);
  if (target == hovered_) return;
  CanvasObject* previous = hovered_;
  // Stored before the callbacks, so they see the new state, and the element left is told before
  // the one entered.
  hovered_ = target;
  if (previous && onMouseOut) onMouseOut(e, previous);
  if (target && onMouseOver) onMouseOver(e, target);
}

void InteractiveCanvas::updateCursor(Point local) {
  std::string next = defaultCursor;
  const Handle h = transform_ ? transform_->handle : handleAt(local);
  if (h.kind == HandleKind::Rotate) {
    next = "crosshair";
  } else if (h.kind == HandleKind::Scale) {
    // The resize arrow nearest to the handle's direction on the screen.
    const auto c = frameCornersLocal();
    const Point centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    const Point at = transform_ ? centre : local;
    double angle = radiansToDegrees(std::atan2(at.y - centre.y, at.x - centre.x));
    if (transform_) {
      // During a gesture the handle's own direction decides, turned by the starting angle, so the
      // arrow does not change as the pointer wanders.
      const Point dir = rotate({static_cast<double>(h.dx), static_cast<double>(h.dy)}, transform_->startFrame.angle);
      angle = radiansToDegrees(std::atan2(dir.y, dir.x));
    }
    // Opposite directions share an arrow, hence the remainder by 4. With y pointing down, 135
    // degrees gives 3 and 315 gives 7, also 3: both nesw-resize. 350 rounds to 8 and wraps to 0.
    const int octant = static_cast<int>(std::lround(((angle < 0 ? angle + 360 : angle)) / 45.0)) % 4;
    static const char* kCursors[] = {"ew-resize", "nwse-resize", "ns-resize", "nesw-resize"};
    next = kCursors[octant];
  } else if (h.kind == HandleKind::Body || (hovered_ && hovered_->selectable)) {
    next = hoverCursor;
  }
  // The platform is told only of a real change, not at each pointer move.
  if (next != cursor_) {
    cursor_ = next;
    if (platform_) platform_->setCursor(cursor_);
  }
}

// ---------------------------------------------------------------------------
// Drawing

void InteractiveCanvas::requestRender(bool sceneChanged) {
  if (sceneChanged) {
    // Marks the change as possibly touching any element, so readers with an older version start
    // afresh.
    wholeSceneChange_ = ++sceneVersion_;
    forgetTold();
  }
  if (platform_) platform_->requestRender();
}

void InteractiveCanvas::elementChanged(const CanvasObject& element) {
  // The list, the index and the census know only top-level elements, so a change inside a group is
  // told as one of its outermost group. Both get the same mark.
  const CanvasObject* top = &element;
  while (top->group()) top = top->group();
  element.changeMark = top->changeMark = ++sceneVersion_;
  if (top->listedOn == this) {
    // Bounded: past it a pass over every element costs no more than
    // going through the log.
    if (toldLog_.size() >= 1024 + objects_.size() / 8) {
      forgetTold();
    } else {
      toldLog_.push_back({sceneVersion_, top});
    }
  }
  if (platform_) platform_->requestRender();
}

// If changes are told element by element, a vague hint needs just a redraw. Otherwise it has to
// count as a change of the whole scene.
void InteractiveCanvas::sceneMayHaveChanged() { requestRender(!changesTold()); }

void InteractiveCanvas::contentChanged(const CanvasObject* element) {
  if (!changesTold()) {
    requestRender();
  } else if (element) {
    elementChanged(*element);
  } else {
    // A change of the list in which no element changed: readers see a new version, and the callers
    // then set the list's version to it.
    ++sceneVersion_;
    if (platform_) platform_->requestRender();
  }
}

void InteractiveCanvas::renderScene(DisplayList& out, const Matrix& base, const Box& cull) const {
  out.save();
  out.transform(base);
  out.markBase();
  // Cull through the index: only objects whose box touches the region.
  // Guides are not the scene's: they cross the whole view, over the
  // scene, and the overlay draws them.
  for (CanvasObject* o : objectsTouching(cull)) {
    if (o->props.has(SceneProp::isGuide)) continue;
    // Looking for the surface costs a search per element, so it is skipped unless the ink rule is
    // on.
    renderOnSurface(*o, out, out.inkRule().on() ? surfaceUnder(*o, out.inkRule()) : std::nullopt);
  }
  out.restore();
}

std::optional<bool> InteractiveCanvas::surfaceUnder(const CanvasObject& o, const InkRule& rule) const {
  if (!standsOnSurface(o) || o.group()) return std::nullopt;
  const Point c = o.centerPoint();
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
  bool below = false;
  for (CanvasObject* under : candidatesAt(c)) {
    // Candidates come topmost first, so those up to and including the element itself are skipped.
    // For [T, O, A, B] and element O, A is tried first and B only if A offers no surface.
    if (!below) {
      below = under == &o;
      continue;
    }
    const auto light = surfaceOfElement(*under, rule);
    if (!light) continue;
    const Box box = under->boundingBox();
    // The candidates can include elements returned merely because their width is not finite, so
    // the centre is tested against the real box.
    if (c.x >= box.left && c.x <= box.right() && c.y >= box.top && c.y <= box.bottom()) return light;
  }
  return std::nullopt;
}

void InteractiveCanvas::renderControls(DisplayList& out, const Matrix& base) const {
  out.save();
  out.transform(base);
  DisplayList::StrokeStyle line;
  line.colour = kControlColour;
  line.width = 1;
  line.uniform = false;
  if (!members_.empty()) {
    // The corners are already in canvas pixels and base is the only transform set, so lines and
    // handles do not grow with the zoom.
    const auto c = frameCornersLocal();
    out.beginPath();
    out.moveTo(c[0].x, c[0].y);
    for (int i = 1; i < 4; ++i) out.lineTo(c[static_cast<size_t>(i)].x, c[static_cast<size_t>(i)].y);
    out.closePath();
    out.stroke(line);
    // While the selection is being moved its outline stays, and the handles are left out.
    const bool moving = transform_ && transform_->handle.kind == HandleKind::Body;
    const bool canTransform = std::all_of(members_.begin(), members_.end(), [](const ObjectPtr& m) { return m->selectable && m->hasControls; });
    if (!moving && canTransform) {
      const HandleLayout layout = handleLayout(c);
      const Point topMid = layout.topMid, rotateAt = layout.rotateAt;
      out.beginPath();
      out.moveTo(topMid.x, topMid.y);
      out.lineTo(rotateAt.x, rotateAt.y);
      out.stroke(line);
      out.beginPath();
      out.ellipse(rotateAt.x, rotateAt.y, kHandleSize / 2, kHandleSize / 2, 0, 2 * M_PI, false);
      out.fillColour("#ffffff", false);
      out.stroke(line);
      auto square = [&](Point at) {
        const double h = kHandleSize / 2;
        out.beginPath();
        out.moveTo(at.x - h, at.y - h);
        out.lineTo(at.x + h, at.y - h);
        out.lineTo(at.x + h, at.y + h);
        out.lineTo(at.x - h, at.y + h);
        out.closePath();
        out.fillColour("#ffffff", false);
        out.stroke(line);
      };
      for (const auto& h : layout.scale) square(h.at);
    }
  }
  if (band_) {
    const double x = std::min(band_->start.x, band_->end.x), y = std::min(band_->start.y, band_->end.y);
    const double w = std::fabs(band_->start.x - band_->end.x), h = std::fabs(band_->start.y - band_->end.y);
    out.fillRect(x, y, w, h, kBandFill);
    out.beginPath();
    // Half a pixel inwards keeps the one-pixel line inside the fill. With x = 10 and w = 100 it
    // runs from 10.5 to 109.5 and covers whole pixels.
    out.moveTo(x + 0.5, y + 0.5);
    out.lineTo(x + w - 0.5, y + 0.5);
    out.lineTo(x + w - 0.5, y + h - 0.5);
    out.lineTo(x + 0.5, y + h - 0.5);
    out.closePath();
    DisplayList::StrokeStyle bandLine = line;
    bandLine.colour = kBandStroke;
    out.stroke(bandLine);
  }
  out.restore();
}

std::optional<Box> InteractiveCanvas::contentBounds() const {
  if (objects_.empty()) return std::nullopt;
  ensureIndex();
  // Every frame asks: the bounds are made once per scene version, or
  // follow the update of the index.
  const auto made = [this] {
    BoundsBuilder b;
    for (size_t i = 0; i < index_.boxes.size(); ++i) {
      if (!index_.counted[i]) continue;
      const Box& box = index_.boxes[i];
      b.add({box.left, box.top});
      b.add({box.right(), box.bottom()});
    }
    return b;
  };
  // ensureIndex moves this version along when the bounds could follow. If it lags, a box on the
  // edge has left or the counting changed, and the bounds are built from the stored boxes.
  if (bounds_.version != index_.version) {
    bounds_.version = index_.version;
    bounds_.builder = made();
  } else if (checkToldChanges) {
    const BoundsBuilder b = made();
    const BoundsBuilder& kept = bounds_.builder;
    if (b.minX != kept.minX || b.minY != kept.minY || b.maxX != kept.maxX || b.maxY != kept.maxY) {
      std::fprintf(stderr, "the content's bounds are not those of the elements as they stand\n");
      std::abort();
    }
  }
  // Elements may exist without any being counted, for instance when they are all guides.
  if (bounds_.builder.empty()) return std::nullopt;
  return bounds_.builder.box();
}

}  // namespace qs
