// The interactive canvas: the objects of a drawing in stacking order under
// a viewport transform, with the selection, the rubber band, the transform
// handles, the search for the object under the pointer, and the
// notifications the drawing engine listens to.
//
// Behaviour where editors differ, as chosen here:
// - A click on a selectable object selects it and a drag moves it; Shift+click
//   adds an object to the selection or takes it out again. A press inside the
//   frame of a multi-selection drags the whole selection.
// - The rubber band selects every selectable, visible object whose bounding
//   box touches the band.
// - Handles: four corners and four edge midpoints of the selection frame
//   (10 px squares, found within 6 px of their centre) and a rotation handle
//   28 px above the top edge. Corner handles scale freely; Shift keeps the
//   frame's proportions; Alt scales about the centre. Edge handles scale one
//   axis. Dragging a handle across the opposite side flips the object.
//   Rotation turns about the frame's centre; Shift turns in 15 degree steps.
// - A multi-selection has a frame of its own, first the upright box around
//   its members. Moving, scaling and rotating the frame carries every
//   member: each member's placement becomes the frame's change applied to
//   the member as it was when the transform began, decomposed into angle,
//   scale, skewX and flips (skewY 0, flipX false), so members hold their
//   scene placement at all times and a scene written during or after the
//   selection gives the same numbers.
// - The search for the object under the pointer visits evented objects
//   from the front and takes the first whose box contains the point and
//   that paints a pixel in the 9 x 9 screen-pixel square around it.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/object.h"

namespace qs {

// One pointer input, reduced to what the engine reads.
struct PointerInput {
  Point client;          // CSS pixels from the window's top-left corner
  Point local;           // CSS pixels from the canvas's top-left corner
  int button = 0;        // the button that changed: 0 left, 1 middle, 2 right
  int buttons = 0;       // held buttons: 1 left, 2 right, 4 middle
  bool shift = false;
  bool ctrl = false;
  bool meta = false;
  bool alt = false;
  std::string pointerType = "mouse";  // "mouse", "pen" or "touch"
  bool isPrimary = true;
  double pressure = 0.5;
  // Set by a handler that wants the page to cancel the event's default.
  mutable bool defaultPrevented = false;
};

enum class HandleKind : uint8_t { None, Body, Scale, Rotate };

// A handle of the selection frame: the local direction from the frame's
// centre (-1, 0 or +1 on each axis; (0, -1) with Rotate for the rotation
// handle).
struct Handle {
  HandleKind kind = HandleKind::None;
  int dx = 0;
  int dy = 0;
};

class InteractiveCanvas {
 public:
  explicit InteractiveCanvas(Platform* platform = nullptr);
  ~InteractiveCanvas();
  InteractiveCanvas(const InteractiveCanvas&) = delete;
  InteractiveCanvas& operator=(const InteractiveCanvas&) = delete;

  // --- content ---
  const std::vector<ObjectPtr>& objects() const { return objects_; }
  void add(ObjectPtr object);
  void insertAt(size_t index, ObjectPtr object);
  void remove(const CanvasObject* object);
  void replaceAll(std::vector<ObjectPtr> objects);
  void sendToBack(const CanvasObject* object);
  // Index in the stacking order, or -1.
  int indexOf(const CanvasObject* object) const;
  ObjectPtr shared(const CanvasObject* object) const;

  // --- size and viewport ---
  void setDimensions(double width, double height);
  double width() const { return width_; }
  double height() const { return height_; }
  const Matrix& viewportTransform() const { return viewport_; }
  void setViewportTransform(const Matrix& m);
  // Zooms about a point in canvas pixels so that the scene point under it
  // stays there.
  void zoomToPoint(Point local, double zoom);
  double zoom() const;
  Point sceneFromLocal(Point local) const;
  Point localFromScene(Point scene) const;

  // --- options ---
  bool selection = true;  // rubber band on
  std::string defaultCursor = "default";
  std::string hoverCursor = "move";
  double targetTolerance = 4;
  // Painted behind everything when a region is rendered into a picture.
  std::string backgroundColor = "transparent";

  // --- selection ---
  // The one active object (nullptr with none or with a multi-selection).
  CanvasObject* activeObject() const { return members_.size() == 1 ? members_[0].get() : nullptr; }
  bool hasMultiSelection() const { return members_.size() > 1; }
  // The selected objects: the members of a multi-selection in order, the
  // active object alone, or nothing.
  const std::vector<ObjectPtr>& selectedObjects() const { return members_; }
  bool isSelected(const CanvasObject* object) const;
  // Replace the selection and report the change (created, updated or
  // cleared) to the listeners.
  void setActiveObject(ObjectPtr object);
  void setSelection(std::vector<ObjectPtr> objects);
  void discardActiveObject();
  // The selection frame's four corners in the scene, or nothing.
  std::optional<std::array<Point, 4>> selectionCorners() const;
  // The upright box around the selection in the scene, or nothing.
  std::optional<Box> selectionBounds() const;
  // Moves the frame of a multi-selection by d in the scene, after its
  // members were moved by as much (a correction during a move).
  void moveSelectionFrame(Point d);

  // --- input ---
  void pointerDown(const PointerInput& e);
  void pointerMove(const PointerInput& e);
  void pointerUp(const PointerInput& e);
  void doubleClick(const PointerInput& e);
  // Ends the move or transform the canvas began after a press.
  void endCurrentTransform();
  bool isTransforming() const { return transform_.has_value(); }
  bool isRubberBanding() const { return band_.has_value(); }

  // The evented object under a canvas-pixel point, or nullptr.
  CanvasObject* findTarget(Point local) const;
  // The handle of the selection frame under a canvas-pixel point.
  Handle handleAt(Point local) const;

  // --- notifications ---
  std::function<void(const PointerInput&, CanvasObject* target)> onMouseDown;
  std::function<void(const PointerInput&, CanvasObject* target, bool transforming)> onMouseMove;
  std::function<void(const PointerInput&, CanvasObject* target)> onMouseUp;
  std::function<void(const PointerInput&, CanvasObject* target)> onDoubleClick;
  std::function<void(const PointerInput&, CanvasObject* target)> onMouseOver;
  std::function<void(const PointerInput&, CanvasObject* target)> onMouseOut;
  std::function<void(CanvasObject* target)> onMoving;
  std::function<void(CanvasObject* target)> onScaling;
  std::function<void(CanvasObject* target)> onRotating;
  std::function<void(CanvasObject* target)> onModified;
  std::function<void()> onSelectionCreated;
  std::function<void()> onSelectionUpdated;
  std::function<void()> onSelectionCleared;

  // --- drawing ---
  // Asks for a render at the next frame. A change of the scene (not only of
  // the view, the selection or the overlays) raises sceneVersion so that
  // cached drawings of the scene are made again; such a change may be of
  // any element, so no kept record is taken as current after it until it
  // is written or found current again.
  void requestRender(bool sceneChanged = true);
  uint64_t sceneVersion() const { return sceneVersion_; }

  // --- changes told element by element ---
  // The scene changed in `element` alone (for a member of a group: in the
  // group it belongs to); raises sceneVersion and asks for a render. A
  // change told so leaves every other element's kept record current.
  void elementChanged(const CanvasObject& element);
  // While one of these lives, the code running tells every element it
  // changes with elementChanged: the canvas's own additions, insertions,
  // removals and reorderings are changes of the elements they move (and of
  // no other), and sceneMayHaveChanged only asks for a render. Outside one,
  // each of them may have changed any element. Nested scopes count as one.
  class ChangesTold {
   public:
    explicit ChangesTold(InteractiveCanvas& canvas) : canvas_(canvas) { ++canvas_.changesTold_; }
    ~ChangesTold() { --canvas_.changesTold_; }
    ChangesTold(const ChangesTold&) = delete;
    ChangesTold& operator=(const ChangesTold&) = delete;

   private:
    InteractiveCanvas& canvas_;
  };
  // The same scope let go while code that tells nothing runs (the
  // listeners of the engine's change notifications, the page's callbacks).
  class ChangesUntold {
   public:
    explicit ChangesUntold(InteractiveCanvas& canvas) : canvas_(canvas), told_(canvas.changesTold_) { canvas_.changesTold_ = 0; }
    ~ChangesUntold() { canvas_.changesTold_ = told_; }
    ChangesUntold(const ChangesUntold&) = delete;
    ChangesUntold& operator=(const ChangesUntold&) = delete;

   private:
    InteractiveCanvas& canvas_;
    int told_;
  };
  bool changesTold() const { return changesTold_ > 0; }
  // Asks for a render after code that may have changed the scene: inside a
  // ChangesTold scope every change was told, outside one the whole scene
  // may have changed (requestRender()).
  void sceneMayHaveChanged();
  // Whether the record kept on a top-level element is its record: it was
  // written or found current after the element's last told change and
  // after the last change of the whole scene. recordConfirmed notes that it
  // was, at this version.
  bool recordCurrent(const CanvasObject& element) const {
    return element.record && element.recordMark >= wholeSceneChange_ && element.recordMark >= element.changeMark;
  }
  void recordConfirmed(const CanvasObject& element) const { element.recordMark = sceneVersion_; }
  // The version of the last change of the scene not told element by
  // element.
  uint64_t wholeSceneChange() const { return wholeSceneChange_; }
  // The indices of the top-level elements for which `test` holds, in
  // stacking order, kept in `kept` from one call to the next: while the
  // list of elements stays and every change since was told, only the
  // elements told of are tested again. `test` reads the element alone
  // (for a group, its members).
  struct Census {
    uint64_t version = 0;
    std::vector<size_t> at;
    // The elements at those places, found again at their new places when
    // the list changes.
    std::vector<ObjectPtr> held;
  };
  const std::vector<size_t>& census(Census& kept, bool (*test)(const CanvasObject&)) const;
  // The indices of the top-level elements told changed after `version`, in
  // stacking order, each once; nothing when the list of elements changed
  // or the whole scene may have changed after `version`, or when the
  // canvas no longer keeps the changes from that far back: the caller then
  // looks at every element.
  std::optional<std::vector<size_t>> toldSince(uint64_t version) const;
  // When set, every shortcut taken on the strength of told changes (the
  // index's update, the content's bounds, a census) is checked against the
  // same made from every element, and a difference ends the program with
  // the element's index: the tests and fuzz targets set it.
  static bool checkToldChanges;
  // The scene's objects under `base`, leaving out those whose bounding box
  // misses `cull` (scene units).
  void renderScene(DisplayList& out, const Matrix& base, const Box& cull) const;
  // The selection frame, its handles and the rubber band, in canvas pixels
  // under `base` (the device pixel ratio).
  void renderControls(DisplayList& out, const Matrix& base) const;
  // The cursor to show now.
  const std::string& cursor() const { return cursor_; }
  // The upright box around every object in the scene (guides left out),
  // or nothing.
  std::optional<Box> contentBounds() const;

  // The surface a top-level text stands on under the ink rule: the
  // topmost element below it whose box holds its centre and that makes
  // one; nothing for the paper.
  std::optional<bool> surfaceUnder(const CanvasObject& o, const InkRule& rule) const;
  // Every object whose bounding box may contain `p` (scene), front first.
  std::vector<CanvasObject*> candidatesAt(Point p) const;
  // The widest stroke of the top-level objects.
  double maxStrokeWidth() const;
  // Every object whose bounding box touches `box` (scene), in stacking order.
  std::vector<CanvasObject*> objectsTouching(const Box& box) const;
  // The same, each with its bounding box.
  std::vector<std::pair<CanvasObject*, Box>> boxesTouching(const Box& box) const;

  Platform* platform() const { return platform_; }

  // The bytes the grid index holds.
  size_t indexBytes() const;

 private:
  struct Frame {
    Point center;
    double angle = 0;   // degrees
    double width = 0;   // box size in scene units, before scale
    double height = 0;
    double scaleX = 1;  // signed: a negative scale is a flip
    double scaleY = 1;
    Matrix matrix() const;
  };
  struct MemberStart {
    CanvasObject* object;
    Matrix relative;  // the member's own matrix in the frame's plane
    double width, height;
  };
  struct TransformState {
    Handle handle;
    Point startScene;
    Frame startFrame;
    Frame frame;
    // The single object's state when the transform began.
    double left = 0, top = 0, scaleX = 1, scaleY = 1, angle = 0;
    bool flipX = false, flipY = false;
    std::vector<MemberStart> members;
    bool changed = false;
  };
  struct Band {
    Point start;  // canvas pixels
    Point end;
  };

  void changeSelection(std::vector<ObjectPtr> next);
  Frame frameOfSelection() const;
  void beginTransform(Handle handle, Point scene);
  void stepTransform(const PointerInput& e, Point scene);
  void applyFrame(TransformState& t);
  void updateHover(const PointerInput& e);
  void updateCursor(Point local);
  void ensureIndex() const;
  std::array<Point, 4> frameCornersLocal() const;

  Platform* platform_;
  std::vector<ObjectPtr> objects_;
  double width_ = 0;
  double height_ = 0;
  Matrix viewport_;
  std::vector<ObjectPtr> members_;
  Frame selectionFrame_;
  std::optional<TransformState> transform_;
  std::optional<Band> band_;
  CanvasObject* hovered_ = nullptr;
  std::string cursor_ = "default";
  uint64_t sceneVersion_ = 1;
  // The version of the last change of the scene not told element by element.
  uint64_t wholeSceneChange_ = 1;
  // The version at which the list of top-level elements last changed.
  uint64_t listVersion_ = 1;
  int changesTold_ = 0;
  // The told changes of listed elements, in order, from `toldFrom_` on:
  // cleared when the list is replaced or reordered or the whole scene may
  // have changed, and when it grows past its bound; an element that leaves
  // the list takes its own with it.
  struct ToldChange {
    uint64_t version;
    const CanvasObject* element;
  };
  std::vector<ToldChange> toldLog_;
  uint64_t toldFrom_ = 1;
  mutable uint64_t numberedAt_ = 0;  // the list version `listedAt` was numbered for
  void forgetTold();
  // toldSince, also across changes of the list when `acrossList` is set
  // (the places are those of the list as it is now).
  std::optional<std::vector<size_t>> told(uint64_t version, bool acrossList) const;
  void listed(const CanvasObject& element);
  void unlisted(const CanvasObject& element);
  // A change of the content: told for `element` inside a ChangesTold
  // scope, else of the whole scene.
  void contentChanged(const CanvasObject* element);

  // What an object's box follows; while none of it changes, neither does
  // the box.
  struct Placement {
    double left, top, width, height, scaleX, scaleY, angle, skewX, skewY, strokeWidth;
    OriginX originX;
    OriginY originY;
    bool flipX, flipY, strokeUniform, kept;
    bool operator==(const Placement&) const = default;
  };
  // A grid of scene cells listing the objects whose box touches them,
  // brought up to date when the scene version moves on: only the objects
  // that were added, removed or placed anew since change their entries.
  // When every change since the last update was told, only the objects
  // told of are looked at again.
  struct Index {
    uint64_t version = 0;
    std::unordered_map<int64_t, std::vector<int>> cells;
    std::vector<int> large;  // objects too large for the grid
    std::vector<Box> boxes;
    // The objects and their placements as of the last update.
    std::vector<const CanvasObject*> owners;
    std::vector<Placement> placements;
    // Whether each box counts in the content's bounds: finite, not a guide.
    std::vector<char> counted;
    // The objects that are members of a group, placed anew every time.
    std::vector<size_t> grouped;
    double widestStroke = 0;
  };
  void indexInsert(int i) const;
  void indexErase(int i) const;
  // The indices of the objects whose box touches `box`, in stacking order.
  std::vector<int> indicesTouching(const Box& box) const;
  mutable Index index_;
  // contentBounds as of an index version: the corners of the counted
  // boxes.
  struct Bounds {
    uint64_t version = 0;
    BoundsBuilder builder;
  };
  mutable Bounds bounds_;
};

// Decomposes an affine matrix into a placement: angle = atan2(b, a),
// scaleX = |(a, b)|, scaleY = det / scaleX, skewX = atan2(a c + b d, a² + b²),
// skewY 0, flipX false; a negative scaleY becomes its magnitude with flipY
// set. The object's centre lands on (e, f).
void applyDecomposedMatrix(CanvasObject& object, const Matrix& m);

}  // namespace qs
