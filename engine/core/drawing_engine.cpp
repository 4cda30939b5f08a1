#include "core/drawing_engine.h"

#include <algorithm>

#include "canvas/group.h"
#include "canvas/kept_record.h"
#include "canvas/text.h"
#include "document/scene_json.h"

namespace qs {

namespace {

// Every element followed by the members of its group, recursively.
void flatten(const std::vector<ObjectPtr>& list, std::vector<CanvasObject*>& out) {
  for (const auto& o : list) {
    out.push_back(o.get());
    if (o->type() == ObjectType::Group) flatten(static_cast<const Group&>(*o).objects(), out);
  }
}

bool isPaintRegion(const CanvasObject& o) { return o.props.has(SceneProp::qsPaintRegion); }

}  // namespace

DrawingEngine::DrawingEngine(std::shared_ptr<Platform> platform)
    : canvas(platform.get()), platform_(std::move(platform)) {
  tool_ = makeTool(*this, ToolId::Select);
  // The canvas: transparent, a selected element keeps its place in the
  // stacking order, rubber band on, every button reported, hits found per
  // painted pixel within 4 px.
  canvas.selection = true;
  canvas.targetTolerance = 4;
  bindCanvas();
  resize();
  drawGrid();
  pushHistory();
  state_ = takeState();
}

DrawingEngine::~DrawingEngine() = default;

void DrawingEngine::bindCanvas() {
  canvas.onMouseDown = [this](const PointerInput& e, CanvasObject* t) { onDown(e, t); };
  canvas.onMouseMove = [this](const PointerInput& e, CanvasObject* t, bool tr) { onMove(e, t, tr); };
  canvas.onMouseUp = [this](const PointerInput& e, CanvasObject*) { onUp(e); };
  canvas.onDoubleClick = [this](const PointerInput& e, CanvasObject* t) { onDblClick(e, t); };
  // A move, scale or turn of the selection tells the canvas every element
  // it changes, and so does the upkeep that follows each of its steps and
  // its end: the commit writes only the records of those elements.
  canvas.onModified = [this](CanvasObject* target) {
    if (replacingObject) return;
    {
      InteractiveCanvas::ChangesTold told(canvas);
      clearSnapGuides();
      if (target) bakeArrowTransform(target);
      // The commit brings every connector up to date in its own pass; the
      // pass is made here only when no commit follows.
      if (suppressHistory || committing) updateConnectors();
    }
    commitGesture();
  };
  canvas.onSelectionCreated = [this] { emit(); };
  canvas.onSelectionUpdated = [this] { emit(); };
  canvas.onSelectionCleared = [this] {
    clearSnapGuides();
    emit();
  };
  canvas.onMoving = [this](CanvasObject* target) {
    {
      InteractiveCanvas::ChangesTold told(canvas);
      if (settings.snapEnabled && target) {
        smartSnap(target);
      } else if (settings.snapEnabled && canvas.hasMultiSelection()) {
        std::vector<CanvasObject*> members;
        for (const auto& m : canvas.selectedObjects()) members.push_back(m.get());
        canvas.moveSelectionFrame(snapping.smartSnapGroup(members));
      }
      updateConnectors();
    }
    if (onGeom) onGeom();
  };
  canvas.onScaling = [this](CanvasObject*) {
    {
      InteractiveCanvas::ChangesTold told(canvas);
      updateConnectors();
    }
    if (onGeom) onGeom();
  };
  canvas.onRotating = [this](CanvasObject*) {
    {
      InteractiveCanvas::ChangesTold told(canvas);
      updateConnectors();
    }
    if (onGeom) onGeom();
  };
  canvas.onMouseOver = [this](const PointerInput& e, CanvasObject* target) {
    if (!scale || !target || !onHoverDims) return;
    if (auto label = scaleLabel(*target)) onHoverDims(label, e.client.x, e.client.y);
  };
  canvas.onMouseOut = [this](const PointerInput&, CanvasObject*) {
    if (onHoverDims) onHoverDims(std::nullopt, 0, 0);
  };
}

// ---------------------------------------------------------------------------
// Listeners

int DrawingEngine::on(std::function<void()> listener) {
  return subscribe([fn = std::move(listener)](const StateChanges&) { fn(); });
}

int DrawingEngine::subscribe(std::function<void(const StateChanges&)> listener) {
  const int id = nextListener_++;
  listeners_.push_back({id, std::move(listener)});
  return id;
}

void DrawingEngine::off(int id) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id; });
}

EngineState DrawingEngine::takeState() const {
  EngineState s;
  s.tool = tool();
  s.zoom = getZoom();
  s.count = count();
  for (const auto& o : canvas.selectedObjects()) s.selection.push_back(o);
  s.canUndo = canUndo();
  s.canRedo = canRedo();
  s.viewOnly = viewOnly;
  s.scaleSet = scale.has_value();
  s.sceneRevision = sceneRevision;
  s.style = style;
  return s;
}

void DrawingEngine::emit() {
  // The listeners tell the canvas nothing of what they change.
  InteractiveCanvas::ChangesUntold untold(canvas);
  EngineState next = takeState();
  const StateChanges changes = stateChanges(state_, next);
  state_ = std::move(next);
  // A listener may add or remove listeners; call the ones present now.
  const auto current = listeners_;
  for (const auto& l : current) {
    if (l.fn) l.fn(changes);
  }
}

// ---------------------------------------------------------------------------
// Tool and read-only state

std::string DrawingEngine::toolCursor() const { return std::string(toolInfo(tool()).cursor); }

void DrawingEngine::applyElementFlags() {
  const bool selectable = !viewOnly && tool() == ToolId::Select;
  const bool evented = !viewOnly && (tool() == ToolId::Select || tool() == ToolId::Eraser);
  for (const auto& o : canvas.objects()) {
    if (isPaintRegion(*o) || isKeptRecord(*o)) {
      o->selectable = false;
      o->evented = false;
    } else {
      o->selectable = selectable;
      o->evented = evented;
    }
  }
}

void DrawingEngine::applyToolState() {
  canvas.selection = !viewOnly && tool() == ToolId::Select;
  applyElementFlags();
  canvas.defaultCursor = viewOnly ? "grab" : toolCursor();
  platform_->setCursor(canvas.defaultCursor);
}

void DrawingEngine::setTool(const std::string& id) {
  if (const auto known = toolFromName(id)) setTool(*known);
}

void DrawingEngine::setTool(ToolId id) {
  if (viewOnly) return;
  // The temporary callout text editor ends its editing first, which
  // rebuilds its callout.
  if (content.editingText() && isCalloutEditor(*content.editingText())) content.exitTextEditing();
  cancelTransient();
  // The tool being replaced may be the caller (a listener that switches the
  // tool from inside its commit): it lives on until the next input.
  retiredTools_.push_back(std::move(tool_));
  tool_ = makeTool(*this, id);
  if (id == ToolId::Ribbon || id == ToolId::BlockArrow) {
    DiagramOptions d = style.diagram;
    d.variant = id == ToolId::Ribbon ? "ribbon" : "block";
    style.diagram = d;
  }
  if (id == ToolId::Bucket && style.fill == "none") {
    style.fill = "#b4a1ed";
    style.fillHatch = "solid";
  }
  applyToolState();
  if (id != ToolId::Select) canvas.discardActiveObject();
  canvas.requestRender(false);
  emit();
}

Json DrawingEngine::setting(std::string_view name) const {
  const SettingInfo* info = findSetting(name);
  return info ? info->get(settings) : Json();
}

bool DrawingEngine::setSetting(std::string_view name, const Json& value) {
  const SettingInfo* info = findSetting(name);
  if (!info || !info->set(settings, value)) return false;
  // Snapping turned off takes its guides and hint away at once.
  if (!settings.snapEnabled) clearSnapGuides();
  return true;
}

void DrawingEngine::setViewOnly(bool on) {
  viewOnly = on;
  canvas.discardActiveObject();
  if (on) {
    canvas.selection = false;
    for (const auto& o : canvas.objects()) {
      o->selectable = false;
      o->evented = false;
    }
    canvas.defaultCursor = "grab";
    platform_->setCursor("grab");
  } else {
    applyToolState();
  }
  canvas.requestRender(false);
  emit();
}

// ---------------------------------------------------------------------------
// Style

void DrawingEngine::setStyle(const Json& partial) {
  if (content.editingText() && isCalloutEditor(*content.editingText())) content.exitTextEditing();
  mergeStyle(style, partial);
  applyStyleToSelection(partial);
  if (onColorUsed) {
    for (const char* key : {"stroke", "fill"}) {
      const Json* v = partial.find(key);
      if (v && v->isString() && !v->asString().empty() && v->asString()[0] == '#') onColorUsed(v->asString());
    }
  }
  emit();
}

// ---------------------------------------------------------------------------
// Services for the tools

void DrawingEngine::tag(CanvasObject& element, const std::string& kind) {
  const RandomBytes source = [this](uint8_t* out, size_t n) { platform_->randomBytes(out, n); };
  element.props.set(SceneProp::qsId, Json(randomId(source, 8)));
  element.props.set(SceneProp::qsKind, Json(kind));
}

std::optional<std::vector<double>> DrawingEngine::dash() const { return lineDash(style.lineStyle, style.strokeWidth); }

std::string DrawingEngine::fontFamily() const { return letteringFamily(style.font, style.sloppiness); }

Paint DrawingEngine::resolveFill() {
  if (style.fill == "none" || style.fillHatch == "none") return Paint::colour("transparent");
  return hatchFill(style.fillHatch, style.fill);
}

void DrawingEngine::finalize(ObjectPtr element, const std::string& kind) {
  if (!element) return;
  tag(*element, kind);
  element->excludeFromExport = false;
  element->opacity = style.opacity;
  canvas.add(element);
  canvas.requestRender();
  commit();
}

// ---------------------------------------------------------------------------
// Lookup and selection

CanvasObject* DrawingEngine::findById(const std::string& id) const {
  std::vector<CanvasObject*> all;
  flatten(canvas.objects(), all);
  for (CanvasObject* o : all) {
    if (o->props.text(SceneProp::qsId) == id && o->props.has(SceneProp::qsId)) return o;
  }
  return nullptr;
}

std::vector<ObjectPtr> DrawingEngine::getSelection() const { return canvas.selectedObjects(); }

void DrawingEngine::selectObjects(const std::vector<ObjectPtr>& elements) {
  canvas.discardActiveObject();
  std::vector<ObjectPtr> shown;
  for (const auto& e : elements) {
    if (e && !isKeptRecord(*e)) shown.push_back(e);
  }
  if (shown.empty()) return;
  canvas.setSelection(std::move(shown));
}

// ---------------------------------------------------------------------------
// Disposal

void DrawingEngine::dispose() {
  if (disposed_) return;
  disposed_ = true;
  platform_->showSnapHint(false, 0, 0, "");
  listeners_.clear();
  canvas.replaceAll({});
  canvas.onMouseDown = nullptr;
  canvas.onMouseMove = nullptr;
  canvas.onMouseUp = nullptr;
  canvas.onDoubleClick = nullptr;
  canvas.onModified = nullptr;
  canvas.onSelectionCreated = nullptr;
  canvas.onSelectionUpdated = nullptr;
  canvas.onSelectionCleared = nullptr;
  canvas.onMoving = nullptr;
  canvas.onScaling = nullptr;
  canvas.onRotating = nullptr;
  canvas.onMouseOver = nullptr;
  canvas.onMouseOut = nullptr;
}

// ---------------------------------------------------------------------------
// Scene document

Json DrawingEngine::sceneObject() const { return qs::sceneObject(canvas.objects()); }

std::string DrawingEngine::serialize() const { return sceneText(canvas.objects()); }

// ---------------------------------------------------------------------------
// Drawing

void DrawingEngine::renderScene(DisplayList& out, const Box& region, double dpr) const {
  const Matrix base = multiply(Matrix::scaling(dpr, dpr),
                               multiply(Matrix::translation(-region.left, -region.top), canvas.viewportTransform()));
  // The scene rectangle the region shows, for culling.
  const Matrix inverse = canvas.viewportTransform().inverted();
  BoundsBuilder b;
  b.add(inverse.apply({region.left, region.top}));
  b.add(inverse.apply({region.right(), region.top}));
  b.add(inverse.apply({region.right(), region.bottom()}));
  b.add(inverse.apply({region.left, region.bottom()}));
  out.setInkRule(InkRule::onPaper(bgHex()));
  canvas.renderScene(out, base, b.box());
}

void DrawingEngine::renderOverlay(DisplayList& out, double dpr) {
  const Matrix base = Matrix::scaling(dpr, dpr);
  // What a tool shows while it draws reads on the paper as it will.
  out.setInkRule(InkRule::onPaper(bgHex()));
  // The snap guides of the move step, over the scene, across the view.
  if (!snapping.guides().empty()) {
    out.save();
    out.transform(multiply(base, canvas.viewportTransform()));
    for (const auto& guide : snapping.guides()) guide->render(out);
    out.restore();
  }
  canvas.renderControls(out, base);
  // After every render: frame captions, connector end handles, snap hint.
  out.save();
  out.transform(base);
  drawFrameLabels(out);
  drawArrowEndpoints(out);
  tool_->overlay(out);
  out.restore();
  drawSnapHint();
}

}  // namespace qs
