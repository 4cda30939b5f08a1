// The drawing engine: the one object a workspace draws with. It owns the
// interactive canvas and its elements, the viewport, paper and grid, the
// active tool (which holds the state of its gesture under way) and the
// drawing style, the undo history and the internal clipboard, and it routes
// every pointer, wheel, touch and key input of the drawing area. It keeps
// what the page shows of it as one state value and says with every change
// notification which of its fields changed.
//
// The engine makes no browser calls: what it needs of the page (host size,
// device pixel ratio, cursor, render requests, the snap hint, the grid
// canvas, clocks, random bytes, text measuring, picture decoding) goes
// through its Platform. Snapping, connectors, content and editing are
// objects of their own (engine/snapping, connectors, content, editing) that
// reach the engine through an EditorContext; the engine's members of the
// same names hand off to them. The shape and ink operations are members of
// this class defined in their own modules (engine/shapes, ink).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/interactive_canvas.h"
#include "common/constants.h"
#include "common/json.h"
#include "connectors/connectors.h"
#include "content/content.h"
#include "content/media.h"
#include "core/editor_context.h"
#include "core/engine_settings.h"
#include "core/engine_state.h"
#include "core/tool.h"
#include "core/tool_id.h"
#include "document/history_queue.h"
#include "document/scene_json.h"
#include "editing/editing.h"
#include "platform/platform.h"
#include "snapping/snapping.h"

namespace qs {

// Real-world units per scene unit, across and down.
struct ScaleReference {
  double rx = 0;
  double ry = 0;
  friend bool operator==(const ScaleReference&, const ScaleReference&) = default;
};

// The options a rebuilt element starts from (cloneCommon).
struct CommonOptions {
  double left = 0, top = 0;
  Paint stroke;
  double strokeWidth = 1;
  std::optional<std::vector<double>> strokeDashArray;
  Paint fill;
  double opacity = 1, angle = 0;
  bool flipX = false, flipY = false;
  double skewX = 0, skewY = 0;
  bool strokeUniform = false;
  // Sets these on an element, with origin left/top and round joins and caps.
  void applyTo(CanvasObject& o) const;
};

// The common options of every drag shape.
struct DragOptions {
  double left = 0, top = 0;
  std::string stroke;
  double strokeWidth = 1;
  std::optional<std::vector<double>> strokeDashArray;
  Paint fill;
  std::string fillColor = "none";  // qsFillColor
  std::string fillHatch = "none";  // qsFillHatch
  double opacity = 1;
  bool preview = false;
  // Origin left/top at (left, top), round joins and caps, the fills, the
  // opacity; a preview is left out of exports.
  void applyTo(CanvasObject& o) const;
};

struct WheelInput {
  double deltaY = 0;
  Point local;  // canvas pixels
};

struct KeyInput {
  std::string key;
  bool ctrl = false;
  bool meta = false;
  bool shift = false;
  bool alt = false;
  // The key went to a field, an editable element or a dialog (the page's
  // key-target filter).
  bool inField = false;
};

struct TouchInput {
  std::vector<Point> touches;  // client positions of the touches down
  Point hostOrigin;            // the host element's top-left in client pixels
};

// The box of the selection in the window's client pixels.
struct ScreenBounds {
  double left = 0, right = 0, top = 0, bottom = 0;
};

// What an asynchronous engine task reports when it ends: the empty text, or
// the sentence saying why it failed.
using TaskDone = std::function<void(const std::string& error)>;

class SceneReader;

class DrawingEngine {
 public:
  explicit DrawingEngine(std::shared_ptr<Platform> platform);
  ~DrawingEngine();
  DrawingEngine(const DrawingEngine&) = delete;
  DrawingEngine& operator=(const DrawingEngine&) = delete;

  Platform& platform() const { return *platform_; }

  // --- fields ---
  InteractiveCanvas canvas;
  // The subsystems, each owning its own state.
  Snapping snapping{EditorContext(*this)};
  Connectors connectors{EditorContext(*this)};
  Content content{EditorContext(*this)};
  Editing editing{EditorContext(*this)};
  DrawingStyle style = defaultStyle;
  EngineSettings settings;
  std::string gridMode = "dot";
  double gridSize = 10;
  std::string background = "quilora";
  bool viewOnly = false;
  std::optional<ScaleReference> scale;
  std::vector<SceneSnapshot> history;
  int hpos = -1;
  bool suppressHistory = false;
  int sceneRevision = 0;
  bool replacingObject = false;
  bool committing = false;
  TaskQueue historyQueue;
  // What writtenScene gives, and the scene version it holds for.
  SceneSnapshot writtenScene_;
  uint64_t writtenVersion_ = 0;
  void keepWritten(SceneSnapshot snapshot);
  bool isPanning = false;
  std::optional<Point> lastPan;
  bool spaceDown = false;
  bool shiftDown = false;
  bool altDown = false;
  bool snapBypassed = false;
  ObjectPtr grabbed;
  std::optional<Point> grabLast;
  bool grabMoved = false;
  // Where the grab began: the pointer's scene point and the element's
  // position (left, top) then. Each step places the element from them.
  Point grabStart;
  Point grabStartPosition;
  struct Pinch {
    double dist = 0, cx = 0, cy = 0;
  };
  std::optional<Pinch> pinch;
  double seedCounter = 1;
  std::optional<std::string> clip;

  // --- callbacks (skipped when unset) ---
  std::function<void(CanvasObject* note)> onEditNote;
  std::function<void()> onSaveBlock;
  std::function<void(double x, double y)> onCursor;
  std::function<void()> onGeom;
  std::function<void(double clientX, double clientY, CanvasObject* element)> onContextMenu;
  std::function<void(const std::optional<std::string>& label, double clientX, double clientY)> onHoverDims;
  std::function<void(const std::string& colour)> onColorUsed;

  // --- the engine object ---
  // Adds a listener called after every change notification; gives an id
  // that off() takes to remove it.
  int on(std::function<void()> listener);
  // The same for a listener told which fields of the state changed since
  // the last notification (none when only the scene's content did).
  int subscribe(std::function<void(const StateChanges& changes)> listener);
  void off(int id);
  // Takes the state afresh and notifies every listener.
  void emit();
  // What the page shows of the engine, as of the last notification.
  const EngineState& state() const { return state_; }
  // The active tool.
  ToolId tool() const { return tool_->id(); }
  // Whether the object is the active tool's preview or ghost.
  bool isTransient(const CanvasObject* o) const { return tool_->isTransient(o); }
  // A tool name the engine has no tool of is ignored.
  void setTool(const std::string& id);
  void setTool(ToolId id);
  void setViewOnly(bool on);
  // The value of the setting of that name (null for none), and its change:
  // false, changing nothing, for a name or value it does not take.
  Json setting(std::string_view name) const;
  bool setSetting(std::string_view name, const Json& value);
  void setStyle(const Json& partial);
  void tag(CanvasObject& element, const std::string& kind);
  std::optional<std::vector<double>> dash() const;
  std::string fontFamily() const;
  Paint resolveFill();
  void finalize(ObjectPtr element, const std::string& kind);
  CanvasObject* findById(const std::string& id) const;
  std::vector<ObjectPtr> getSelection() const;
  void selectObjects(const std::vector<ObjectPtr>& elements);
  void dispose();
  bool disposed() const { return disposed_; }

  // --- viewport, paper and grid ---
  void resize();
  bool setBackground(const std::string& paper);
  static bool isNearWhite(const std::string& colour);
  void setGrid(const std::string& mode, double size);
  void drawGrid();
  const DisplayList& gridList() const { return gridList_; }
  Point scenePoint(const PointerInput& e) const;
  void onWheel(const WheelInput& e);
  void setZoom(double zoom);
  double getZoom() const;
  std::string bgHex() const;
  void resetZoom();
  void fitAll();
  std::optional<ScreenBounds> selectionScreenBounds() const;

  // --- input routing (the page hands every input here) ---
  void pointerDown(const PointerInput& e);
  void pointerMove(const PointerInput& e);
  void pointerUp(const PointerInput& e);
  void doubleClick(const PointerInput& e);
  // Give whether the page must cancel the event's default action.
  bool keyDown(const KeyInput& e);
  void keyUp(const KeyInput& e);
  void blur();
  bool touchStart(const TouchInput& e);
  bool touchMove(const TouchInput& e);
  void touchEnd(const TouchInput& e);
  void onDown(const PointerInput& e, CanvasObject* target);
  void onMove(const PointerInput& e, CanvasObject* target, bool transforming);
  void endPan();
  void onUp(const PointerInput& e);
  void eraseObj(CanvasObject* element);
  void onDblClick(const PointerInput& e, CanvasObject* target);
  void cancelTransient();

  // --- hit testing and grab ---
  CanvasObject* findHit(Point p) const;
  static bool isOutlineOnly(const CanvasObject& element);
  // Whether p lies on the ink of an outline or a pencil stroke, as drawn,
  // or within 3 screen pixels of it.
  bool nearOutline(const CanvasObject& element, Point p) const;
  void beginGrab(CanvasObject* element, Point p);
  void grabStep(Point p);
  void endGrab();

  // --- scale reference ---
  struct Dims {
    double w = 0, h = 0;
  };
  static Dims worldDims(const CanvasObject& element);
  void setScaleFromElement(const CanvasObject& element, double realWidth, double realHeight);
  void clearScale();
  std::optional<std::string> scaleLabel(const CanvasObject& element) const;

  // --- scene document ---
  Json sceneObject() const;
  Json toSceneJSON() const { return sceneObject(); }
  std::string serialize() const;
  // The scene's records as the last commit, load or history step wrote
  // them while the scene version has not moved on since; else written now
  // (only the elements that changed) and kept for this version.
  const SceneSnapshot& writtenScene();
  // The snapshot of the scene as it stands: each element's kept record
  // that the canvas holds current is taken as it is, every other one is
  // written afresh (recordOf).
  SceneSnapshot currentSnapshot();
  std::shared_ptr<const RecordEntry> recordOf(const CanvasObject& element);
  // How many records the last snapshot wrote afresh rather than took as
  // kept (for the tests and benchmarks).
  size_t lastSnapshotWrites() const { return lastSnapshotWrites_; }
  // When set, every snapshot is checked against one written afresh from
  // every element, and a difference ends the program with the element's
  // index: the tests and fuzz targets set it.
  static bool checkSnapshots;
  void pushHistory();
  // Brings the connectors, labels and paint regions up to date and makes
  // the scene one step of the history; the listeners are told. An edit may
  // change elements without telling the canvas: every record is written
  // afresh.
  void commit();
  // The same at the end of a gesture whose every change was told to the
  // canvas (a move, scale or turn of the selection): only the records of
  // the elements it changed are written.
  void commitGesture();
  bool canUndo() const;
  bool canRedo() const;
  void undo(TaskDone done = nullptr);
  void redo(TaskDone done = nullptr);
  void queueHistory(int step, TaskDone done = nullptr);
  void restore(const SceneSnapshot& snapshot, TaskDone done = nullptr);
  // Queues the load of SceneJSON text (nothing for a blank scene) in place
  // of the canvas content; the history then starts again from it.
  void loadSceneJSON(std::optional<std::string> text, TaskDone done = nullptr);
  // The same with the text given a part at a time, each read as it comes
  // (document/scene_reader.h): begin, the parts, then the load, queued as
  // loadSceneJSON is.
  void beginSceneInput();
  void feedSceneInput(std::string_view part);
  void loadSceneInput(TaskDone done = nullptr);
  void clearScene();
  // Top-level elements, leaving out the records kept because they could not
  // be built and the temporary callout text editor.
  int count() const;
  // How many records of the scene could not be built and are kept as they
  // were (members of groups included): the scene holds them, but they are
  // not shown.
  int unshownCount() const;

  // --- region rendering ---
  // The region (scene units; a width or height of 0 stands for the
  // canvas's) drawn at `multiplier` into a PNG data URL of
  // floor(width x multiplier) by floor(height x multiplier) pixels, over the
  // canvas's background colour; guides, previews and elements left out of
  // exports are not drawn, nor any that `filter` refuses.
  std::string renderRegionPng(const Box& region, double multiplier,
                              const std::function<bool(const CanvasObject&)>& filter = nullptr);
  // The same picture made in steps, so that a large scene does not hold the
  // caller: begin takes the elements to draw, each step draws them for
  // about `budgetMs`, and the step that finishes hands the whole list to
  // rasterizePng, giving 1 (0: more to draw; -1: the scene changed since
  // begin, or nothing was begun, and the render is dropped). A render not
  // finished is dropped by drop or the next begin.
  void beginRegionRender(const Box& region, double multiplier);
  int stepRegionRender(double budgetMs);
  // The ink rule of a region picture: on the canvas's background colour
  // when it has one, else on the paper.
  InkRule regionInk() const;
  void dropRegionRender();
  struct RegionRender {
    DisplayList list;
    std::vector<ObjectPtr> elements;
    size_t next = 0;
    int pixelsWide = 0, pixelsHigh = 0;
    uint64_t version = 0;
  };
  std::unique_ptr<RegionRender> regionRender_;
  size_t regionOps_ = 0;  // the size of the last region render's list

  // --- element services ---
  CommonOptions cloneCommon(const CanvasObject& element) const;
  // Swaps `old` for `replacement` at the same place in the stacking order,
  // passing on its id, fills, flags and active state; no commit runs.
  void replaceObject(const CanvasObject* old, const ObjectPtr& replacement);
  void removeObjects(const std::vector<CanvasObject*>& elements);

  // --- seeded generators ---
  double nextSeed();

  // --- drawing ---
  // The scene under the viewport for the canvas-pixel rectangle `region`
  // (device pixels = dpr x canvas pixels, with the region's top-left at 0).
  void renderScene(DisplayList& out, const Box& region, double dpr) const;
  // What is drawn over the scene after every render, in device pixels of
  // the visible canvas: the selection frame and handles, the rubber band,
  // frame captions and connector end handles; also places the snap hint.
  void renderOverlay(DisplayList& out, double dpr);

  // --- connectors, arrows and snapping: hand-offs to the subsystems ---
  CanvasObject* selectedArrow() const { return connectors.selectedArrow(); }
  void drawArrowEndpoints(DisplayList& out) const { connectors.drawArrowEndpoints(out); }
  std::optional<std::string> hitArrowEndpoint(const CanvasObject& c, Point p) const { return connectors.hitArrowEndpoint(c, p); }
  void dragEndpoint(Point p) { connectors.dragEndpoint(p); }
  void endEndpointDrag() { connectors.endEndpointDrag(); }
  void bakeArrowTransform(CanvasObject* element) { connectors.bakeArrowTransform(element); }
  void setArrowRoute(const std::string& route) { connectors.setArrowRoute(route); }
  void setArrowCap(const std::string& which, const std::string& kind) { connectors.setArrowCap(which, kind); }
  void updateConnectors() { connectors.updateConnectors(); }
  std::vector<Point> arrowRoutePoints(const CanvasObject& element) const { return connectors.arrowRoutePoints(element); }
  CanvasObject* ensureLinePath(CanvasObject* element) { return connectors.ensureLinePath(element); }
  std::vector<Anchor> anchorsOf(const CanvasObject& element) const { return snapping.anchorsOf(element); }
  SnapResult snapToNode(Point p) { return snapping.snapToNode(p); }
  std::optional<ConnectionSnap> snapToConnection(Point p) { return snapping.snapToConnection(p); }
  void smartSnap(CanvasObject* element) { snapping.smartSnap(element); }
  void clearSnapGuides() { snapping.clearSnapGuides(); }
  bool toggleSnap() { return snapping.toggleSnap(); }
  Point anglePoint(Point origin, Point p) { return snapping.anglePoint(origin, p); }
  ObjectPtr snapRing(Point p) { return snapping.snapRing(p); }
  void drawSnapHint() { snapping.drawSnapHint(); }

  // --- texts, labels, frames and editing: hand-offs to the subsystems ---
  void drawFrameLabels(DisplayList& out) const { content.drawFrameLabels(out); }
  static bool canLabel(const CanvasObject& element) { return Content::canLabel(element); }
  CanvasObject* calloutTextOf(const CanvasObject& element) const { return content.calloutTextOf(element); }
  void editCallout(CanvasObject* callout) { content.editCallout(callout); }
  void editAttachedLabel(CanvasObject* element) { content.editAttachedLabel(element); }
  void layoutLabels(const std::string& paper) { content.layoutLabels(paper); }
  static std::string letteringFamily(const std::string& key, int level) { return Content::letteringFamily(key, level); }
  void normalizeFrameIndices() { content.normalizeFrameIndices(); }
  ObjectPtr rebuildCallout(const CanvasObject& callout, const Json& changes) { return content.rebuildCallout(callout, changes); }
  void applyHandLettering(CanvasObject& text, const std::string& key, int level) { content.applyHandLettering(text, key, level); }
  void patchTextBox(CanvasObject& text) { content.patchTextBox(text); }
  std::string textFontKey(const CanvasObject& text) const { return content.textFontKey(text); }
  static int textRoughness(const CanvasObject& text) { return Content::textRoughness(text); }
  void applyStyleToSelection(const Json& partial) { editing.applyStyleToSelection(partial); }
  void deleteSelection() { editing.deleteSelection(); }
  void selectAll() { editing.selectAll(); }
  void group() { editing.group(); }
  void ungroup() { editing.ungroup(); }
  void zorder(const std::string& mode) { editing.zorder(mode); }
  std::vector<ObjectPtr> layoutTargets() const { return editing.layoutTargets(); }
  void align(const std::string& mode) { editing.align(mode); }
  void distribute(const std::string& axis) { editing.distribute(axis); }
  void nudge(double dx, double dy) { editing.nudge(dx, dy); }
  void flipSelection(const std::string& axis) { editing.flipSelection(axis); }
  Json captureSelection() { return editing.captureSelection(); }
  std::optional<std::string> selectionPreview() { return editing.selectionPreview(); }
  void insertObjects(Json records, InsertOffset offset = {}, InsertDone done = nullptr) {
    editing.insertObjects(std::move(records), offset, std::move(done));
  }
  void duplicateSelection(InsertDone done = nullptr) { editing.duplicateSelection(std::move(done)); }
  void copy() { editing.copy(); }
  void cut() { editing.cut(); }
  void paste(std::optional<bool> inPlace = std::nullopt, InsertDone done = nullptr) { editing.paste(inPlace, std::move(done)); }

  // --- frames, pictures, sticky notes and starters (engine/content) ---
  // The first selected element's frame name, set as given; one commit.
  void setFrameName(const std::string& name);
  // The top-level frames by slide index (missing = 0), equal indices in
  // stacking order.
  std::vector<CanvasObject*> framesInOrder() const;
  std::optional<FrameOrder> selectedFrameOrder() const;
  // "up" one place earlier in the slide order, anything else one later.
  void moveFrameOrder(const std::string& direction);
  // Decodes the pictures and adds them in rows of three, the block's
  // top-left at `point` or centred on the view; one commit. `done` runs
  // when every source has answered.
  void addImages(std::vector<MediaSource> sources, std::optional<Point> point, ImagesDone done = nullptr);
  void setImageBorder(const std::string& colour, double width);
  class Image* selectedImage() const;
  std::optional<DisplaySize> imageDisplaySize() const;
  void setImageSize(std::optional<double> w, std::optional<double> h);
  void cropImage(const CropFractions& crop);
  std::string noteText(const CanvasObject& note) const;
  void updateNoteText(CanvasObject* note, std::string_view text);
  void recolorNote(CanvasObject* note, const std::string& colour);
  // Gives the element a fresh 10-character qsId and the kind.
  CanvasObject& tagStarterObject(CanvasObject& element, const std::string& kind);
  // The starter's elements for a light or dark paper, back first; none for
  // an id outside the catalogue.
  std::vector<ObjectPtr> buildStarter(std::string_view id, bool light, std::string_view noteColour = "#eed48c");
  void insertStarter(const std::string& id, const std::optional<std::string>& noteColour = std::nullopt);

  // --- shape upkeep at loads and commits (engine/shapes, engine/ink) ---
  // Every ribbon arrow of the scene (or of `elements` and their members)
  // drawn again at its size after a scale, and those of an older drawing.
  void normalizeRibbons(const std::vector<ObjectPtr>* elements = nullptr);
  void normalizeInk();
  void refreshPaintRegions();

  // --- drag shapes (engine/shapes) ---
  DragOptions dragOptions(double x, double y, bool preview);
  Box rectFromDrag(Point start, Point current) const;
  // A drag shape of the kind (see the kind table) of w x h at (x, y);
  // nullptr for a kind that is not one.
  ObjectPtr makeShape(std::string_view kind, double x, double y, double w, double h, bool preview);
  std::shared_ptr<class Path> sloppyPolyShape(const std::vector<Point>& points, int level, const DragOptions& options,
                                              std::optional<Json> origin);
  std::shared_ptr<class Path> roundedPolyShape(const std::vector<Point>& points, double radius, const DragOptions& options);
  void placeAtBox(CanvasObject& element, double x, double y);
  void rebuildPolyCorners(CanvasObject& element, double radius);
  ObjectPtr diagramObject(const std::string& kind, double w, double h, const DiagramOptions& options, int level,
                          double seed, const DragOptions& common);
  // The options the property editor shows: the first selected element's
  // record's, else the style's.
  DiagramOptions diagramOptions() const;
  // Lays `partial` over the style's options and rebuilds every selected
  // diagram shape with it; one commit.
  void setDiagramOptions(const Json& partial);
  // The polygon element of the style's level through the vertices.
  ObjectPtr polygonElement(const std::vector<Point>& vertices);

  // --- shape tools (engine/shapes) ---
  void paintAt(Point p);
  double penWidth(double speed, const PointerInput& e) const;
  // The closed outline of a stroke of varying width through the points;
  // "" for fewer than two.
  std::string ribbonPath(const std::vector<Point>& points, const std::vector<double>& widths) const;

  // --- line styles and hatches (engine/ink) ---
  static std::optional<std::vector<double>> lineDash(const std::string& lineStyle, double width);
  Paint hatchFill(const std::string& hatch, const std::string& colour);

  // --- hand-drawn ink (engine/ink) ---
  // The line style a stored dash array reads back as.
  static std::string lineStyleFromDash(const std::optional<std::vector<double>>& dash);
  // The hatch tile drawn in `colour` at `pixelsPerUnit` pixels per tile
  // unit, as a PNG data URL made by the platform.
  std::string hatchTile(const std::string& hatch, const std::string& colour, double pixelsPerUnit = 2);
  // The tile at scale 3 for the property editor's swatches; "" for "none"
  // and "solid".
  std::string hatchPreview(const std::string& hatch, const std::string& colour = "#c8c8d0");
  // Decoded hatch tiles per hatch and colour (made on first use).
  struct HatchTileCache;
  std::shared_ptr<HatchTileCache> hatchTileCache;

  // Changes the sloppiness level (0, 1 or 2) of one element: regenerated in
  // place, or rebuilt and swapped in. No commit.
  void reSloppy(CanvasObject* element, int level);
  // (normalizeInk, declared with the shape upkeep above, brings stored ink
  // up to date after every load and restore.)
  // Replaces a path's outline in place: the point (0, 0) of the path's own
  // coordinates stays where it was in the parent plane. An outline without
  // a drawable command, or one that cannot be placed in finite numbers,
  // leaves the path as it was. swapPathData is the same for path text.
  void setPathInPlace(CanvasObject& path, std::string_view text);
  void setPathInPlace(CanvasObject& path, const PathCommands& commands);
  void swapPathData(CanvasObject& path, std::string_view text);

  // The diagram shapes' service the sloppiness changes call (engine/shapes);
  // those of the connectors and texts are their subsystems'.
  void replaceDiagram(CanvasObject* element, const Json& record);
  // --- end of hand-drawn ink ---

 private:
  void applyElementFlags();
  void applyToolState();
  std::string toolCursor() const;
  // Tools replaced while one of their own calls may still be running; freed
  // at the next input.
  void releaseRetiredTools();
  void startPan(const PointerInput& e);
  void bindCanvas();
  void afterLoad();
  void resetHistory();
  void commitScene(bool changesTold);
  size_t lastSnapshotWrites_ = 0;
  // The scene version at which the whole scene was last brought up to
  // date as a commit does it (ribbons normalized, arrows turned upright,
  // every bound connector fitted); 0 when it is not known to be.
  uint64_t upkeptAt_ = 0;
  // The load of what a reader read (none: a blank scene), in the history
  // queue's task.
  void loadRead(std::shared_ptr<SceneReader> reader, const std::weak_ptr<bool>& alive, TaskDone done,
                std::function<void()> finished);

  std::shared_ptr<Platform> platform_;
  // The scene text being given a part at a time.
  std::shared_ptr<SceneReader> input_;
  struct Listener {
    int id;
    std::function<void(const StateChanges&)> fn;
  };
  EngineState takeState() const;
  EngineState state_;
  std::unique_ptr<Tool> tool_;
  std::vector<std::unique_ptr<Tool>> retiredTools_;
  std::vector<Listener> listeners_;
  int nextListener_ = 1;
  DisplayList gridList_;
  // The signature of the sources each paint region was last computed from.
  std::unordered_map<const CanvasObject*, std::pair<std::weak_ptr<CanvasObject>, Hash128>> regionSignatures_;
  // The top-level elements that are or hold paint regions.
  InteractiveCanvas::Census regionHolders_;
  // The top-level elements count() leaves out: kept records and a
  // callout's editor.
  mutable InteractiveCanvas::Census uncounted_;
  bool disposed_ = false;
  // Expires with the engine, for asynchronous steps that outlive it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qs
