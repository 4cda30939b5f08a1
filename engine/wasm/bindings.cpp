// The engine's interface to the page.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <memory>

#include "canvas/canvas.h"
#include "canvas/display_list.h"
#include "common/numbers.h"
#include "core/drawing_engine.h"
#include "document/kept_scenes.h"
#include "document/memory_report.h"
#include "document/scene_json.h"
#include "shapes/shape_records.h"
#include "wasm/content_bindings.h"
#include "wasm/editing_bindings.h"
#include "wasm/properties_bindings.h"
#include "wasm/wasm_platform.h"

namespace qs {

namespace {

using emscripten::val;

// The text crossing between the page and a bound class as UTF-8 bytes,
// which is far quicker for large scenes than a string: the page writes
// SceneJSON into the input buffer in wasm memory, and written text comes
// to the page in an array of its own.
class TextExchange {
 public:
  // A buffer of `size` bytes for the page to write into; valid until the
  // next call.
  val inputBuffer(unsigned size) {
    input_.assign(size, '\0');
    return val(emscripten::typed_memory_view(input_.size(), reinterpret_cast<uint8_t*>(input_.data())));
  }
  // The first `length` bytes of the input buffer, which is emptied.
  std::string takeInput(unsigned length) {
    input_.resize(std::min<size_t>(length, input_.size()));
    std::string text = std::move(input_);
    input_ = std::string();
    return text;
  }
  // The first `length` bytes of the input buffer, which stays for the next
  // part.
  std::string_view inputPart(unsigned length) const { return std::string_view(input_).substr(0, length); }
  void dropInput() { input_ = std::string(); }
  size_t bytes() const { return input_.capacity(); }

 private:
  std::string input_;
};

// Bytes of text written at a time into the page's array.
constexpr size_t kTextPartBytes = 262144;

// The text of a snapshot in a new Uint8Array of the page, written into it
// a part at a time: wasm memory never holds more of it than a part.
val textArray(const SceneSnapshot& snapshot, std::vector<uint32_t>* ends = nullptr) {
  val array = val::global("Uint8Array").new_(snapshot.textBytes());
  double at = 0;
  snapshot.writeTextInParts(
      kTextPartBytes,
      [&](std::string_view part) {
        array.call<void>("set", val(emscripten::typed_memory_view(part.size(), reinterpret_cast<const uint8_t*>(part.data()))), at);
        at += static_cast<double>(part.size());
      },
      ends);
  return array;
}

// A canvas of revived objects that the page can load, write and draw.
class SceneView {
 public:
  explicit SceneView(val platform)
      : platform_(std::make_shared<WasmPlatform>(std::move(platform))), canvas_(std::make_shared<Canvas>()) {}

  // Reads SceneJSON text in place of the content; `done` gets the empty
  // text on success, else the reason. A failed read leaves the content.
  // The text may come as a string or, quicker for large scenes, as the
  // UTF-8 bytes in a Uint8Array.
  void load(const std::string& text, val done) {
    std::weak_ptr<Canvas> weak = canvas_;
    auto platform = platform_;
    reviveSceneText(text, platform_.get(), [weak, platform, done](ReviveResult r) {
      if (auto canvas = weak.lock(); canvas && r.ok) canvas->replaceAll(std::move(r.objects));
      done(r.ok ? std::string() : r.error);
    });
  }

  // A buffer of `size` bytes for the page to write SceneJSON text into (as
  // UTF-8) before calling loadInput; valid until the next call.
  val inputBuffer(unsigned size) { return text_.inputBuffer(size); }

  // Reads the first `length` bytes of the input buffer, as load does.
  void loadInput(unsigned length, val done) { load(text_.takeInput(length), std::move(done)); }

  std::string serialize() const { return sceneText(canvas_->objects()); }

  // The SceneJSON text as UTF-8 bytes in an array of the page's own; the
  // page decodes it itself, which is far quicker for large scenes than a
  // text crossing the boundary.
  val serializeBytes() { return textArray(sceneSnapshot(canvas_->objects())); }

  int objectCount() const { return static_cast<int>(canvas_->size()); }

  void render(double a, double b, double c, double d, double e, double f) {
    list_.clear();
    canvas_->render(list_, Matrix{a, b, c, d, e, f});
  }

  val displayOps() const { return opsView(list_); }
  val displayStrings() const { return stringsArray(list_); }

 private:
  std::shared_ptr<WasmPlatform> platform_;
  std::shared_ptr<Canvas> canvas_;
  DisplayList list_;
  TextExchange text_;
};

PointerInput pointerFrom(const val& e) {
  PointerInput p;
  p.client = {e["clientX"].as<double>(), e["clientY"].as<double>()};
  p.local = {e["localX"].as<double>(), e["localY"].as<double>()};
  p.button = e["button"].as<int>();
  p.buttons = e["buttons"].as<int>();
  p.shift = e["shift"].as<bool>();
  p.ctrl = e["ctrl"].as<bool>();
  p.meta = e["meta"].as<bool>();
  p.alt = e["alt"].as<bool>();
  p.pointerType = e["pointerType"].as<std::string>();
  p.isPrimary = e["isPrimary"].as<bool>();
  p.pressure = e["pressure"].as<double>();
  return p;
}

KeyInput keyFrom(const val& e) {
  KeyInput k;
  k.key = e["key"].as<std::string>();
  k.ctrl = e["ctrl"].as<bool>();
  k.meta = e["meta"].as<bool>();
  k.shift = e["shift"].as<bool>();
  k.alt = e["alt"].as<bool>();
  k.inField = e["inField"].as<bool>();
  return k;
}

TouchInput touchFrom(const val& touches, double hostX, double hostY) {
  TouchInput t;
  const unsigned n = touches["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) t.touches.push_back({touches[i][0].as<double>(), touches[i][1].as<double>()});
  t.hostOrigin = {hostX, hostY};
  return t;
}

// The engine's tool names, in the tool table's order.
val toolNames() {
  val out = val::array();
  for (ToolId id : allTools()) out.call<void>("push", std::string(toolName(id)));
  return out;
}

// How each field of the engine state reaches the page, one row per field
// in the order of the state's field table.
using StateValue = val (*)(const DrawingEngine& engine, const EngineState& state);
const StateValue kStateValues[kStateFieldCount] = {
    [](const DrawingEngine&, const EngineState& s) { return val(std::string(toolName(s.tool))); },
    [](const DrawingEngine&, const EngineState& s) { return val(s.zoom); },
    [](const DrawingEngine&, const EngineState& s) { return val(s.count); },
    [](const DrawingEngine& e, const EngineState& s) {
      val out = val::array();
      for (const auto& weak : s.selection) {
        if (auto o = weak.lock()) out.call<void>("push", elementRef(e, o.get()));
      }
      return out;
    },
    [](const DrawingEngine&, const EngineState& s) { return val(s.canUndo); },
    [](const DrawingEngine&, const EngineState& s) { return val(s.canRedo); },
    [](const DrawingEngine&, const EngineState& s) { return val(s.viewOnly); },
    [](const DrawingEngine&, const EngineState& s) { return val(s.scaleSet); },
    [](const DrawingEngine&, const EngineState& s) { return val(s.sceneRevision); },
    [](const DrawingEngine&, const EngineState& s) {
      return val::global("JSON").call<val>("parse", toJsonText(styleToJson(s.style)));
    },
};

val stateValue(const DrawingEngine& engine) {
  val out = val::object();
  for (const StateFieldInfo& f : stateFields()) {
    out.set(std::string(f.name), kStateValues[static_cast<size_t>(f.field)](engine, engine.state()));
  }
  return out;
}

val changeNames(const StateChanges& changes) {
  val out = val::array();
  for (const StateFieldInfo& f : stateFields()) {
    if (changes.test(static_cast<size_t>(f.field))) out.call<void>("push", std::string(f.name));
  }
  return out;
}

// The drawing engine as the page drives it.
class Engine {
 public:
  explicit Engine(val platform)
      : platform_(std::make_shared<WasmPlatform>(std::move(platform))),
        engine_(std::make_unique<DrawingEngine>(platform_)) {}

  // Callbacks: an object with any of onCursor, onGeom, onContextMenu,
  // onHoverDims, onColorUsed, onEditNote, onSaveBlock.
  void setCallbacks(val callbacks) {
    callbacks_ = callbacks;
    auto has = [&](const char* name) { return callbacks[name].typeOf().as<std::string>() == "function"; };
    DrawingEngine& e = *engine_;
    e.onCursor = has("onCursor") ? std::function<void(double, double)>([cb = callbacks](double x, double y) { cb.call<void>("onCursor", x, y); })
                                 : nullptr;
    e.onGeom = has("onGeom") ? std::function<void()>([cb = callbacks] { cb.call<void>("onGeom"); }) : nullptr;
    e.onContextMenu = has("onContextMenu")
                          ? std::function<void(double, double, CanvasObject*)>([cb = callbacks, &e](double x, double y, CanvasObject* o) {
                              cb.call<void>("onContextMenu", x, y, elementRef(e, o));
                            })
                          : nullptr;
    e.onHoverDims = has("onHoverDims")
                        ? std::function<void(const std::optional<std::string>&, double, double)>(
                              [cb = callbacks](const std::optional<std::string>& label, double x, double y) {
                                cb.call<void>("onHoverDims", label ? val(*label) : val::null(), x, y);
                              })
                        : nullptr;
    e.onColorUsed = has("onColorUsed") ? std::function<void(const std::string&)>([cb = callbacks](const std::string& c) {
                                           cb.call<void>("onColorUsed", c);
                                         })
                                       : nullptr;
    e.onSaveBlock = has("onSaveBlock") ? std::function<void()>([cb = callbacks] { cb.call<void>("onSaveBlock"); }) : nullptr;
    e.content.onTextEdit = has("onTextEdit") ? std::function<void()>([cb = callbacks] { cb.call<void>("onTextEdit"); }) : nullptr;
    e.onEditNote = has("onEditNote") ? std::function<void(CanvasObject*)>([cb = callbacks, &e](CanvasObject* o) {
                                         cb.call<void>("onEditNote", elementRef(e, o));
                                       })
                                     : nullptr;
  }

  int on(val listener) {
    return engine_->on([listener] { listener(); });
  }
  void off(int id) { engine_->off(id); }
  // The listener gets, with every change notification, the names of the
  // state's fields that changed and the state.
  int subscribe(val listener) {
    DrawingEngine* e = engine_.get();
    return engine_->subscribe([e, listener](const StateChanges& changes) { listener(changeNames(changes), stateValue(*e)); });
  }
  val state() const { return stateValue(*engine_); }

  // --- input ---
  bool pointerDown(val e) {
    const PointerInput p = pointerFrom(e);
    engine_->pointerDown(p);
    return p.defaultPrevented;
  }
  bool pointerMove(val e) {
    const PointerInput p = pointerFrom(e);
    engine_->pointerMove(p);
    return p.defaultPrevented;
  }
  bool pointerUp(val e) {
    const PointerInput p = pointerFrom(e);
    engine_->pointerUp(p);
    return p.defaultPrevented;
  }
  void doubleClick(val e) { engine_->doubleClick(pointerFrom(e)); }
  void wheel(double deltaY, double localX, double localY) { engine_->onWheel({deltaY, {localX, localY}}); }
  bool keyDown(val e) { return engine_->keyDown(keyFrom(e)); }
  void keyUp(val e) { engine_->keyUp(keyFrom(e)); }
  void blur() { engine_->blur(); }
  bool touchStart(val touches, double hostX, double hostY) { return engine_->touchStart(touchFrom(touches, hostX, hostY)); }
  bool touchMove(val touches, double hostX, double hostY) { return engine_->touchMove(touchFrom(touches, hostX, hostY)); }
  void touchEnd(val touches, double hostX, double hostY) { engine_->touchEnd(touchFrom(touches, hostX, hostY)); }

  // --- state ---
  std::string tool() const { return std::string(toolName(engine_->tool())); }
  bool viewOnly() const { return engine_->viewOnly; }
  std::string gridMode() const { return engine_->gridMode; }
  double gridSize() const { return engine_->gridSize; }
  std::string background() const { return engine_->background; }
  std::string style() const { return toJsonText(styleToJson(engine_->style)); }
  // Every engine setting by name (see engine_settings.h): its value, null
  // for a name the engine has no setting of; setSetting gives whether the
  // setting took the value.
  val setting(const std::string& name) const { return val::global("JSON").call<val>("parse", toJsonText(engine_->setting(name))); }
  bool setSetting(const std::string& name, val value) {
    if (value.isUndefined()) return false;
    return engine_->setSetting(name, parseJson(val::global("JSON").call<std::string>("stringify", value)).value);
  }
  int sceneRevision() const { return engine_->sceneRevision; }
  val scale() const {
    if (!engine_->scale) return val::null();
    val s = val::object();
    s.set("rx", engine_->scale->rx);
    s.set("ry", engine_->scale->ry);
    return s;
  }
  void setScale(val s) {
    if (s.isNull() || s.isUndefined()) {
      engine_->scale.reset();
    } else {
      engine_->scale = ScaleReference{s["rx"].as<double>(), s["ry"].as<double>()};
    }
  }
  double getZoom() const { return engine_->getZoom(); }
  val viewport() const {
    const Matrix& m = engine_->canvas.viewportTransform();
    val out = val::array();
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) out.call<void>("push", v);
    return out;
  }
  int count() const { return engine_->count(); }
  int unshownCount() const { return engine_->unshownCount(); }
  int historyLength() const { return static_cast<int>(engine_->history.size()); }
  double sceneVersion() const { return static_cast<double>(engine_->canvas.sceneVersion()); }
  val selection() const {
    val out = val::array();
    for (const auto& o : engine_->getSelection()) out.call<void>("push", elementRef(*engine_, o.get()));
    return out;
  }
  std::string cursor() const { return engine_->canvas.cursor(); }
  val selectionScreenBounds() const {
    const auto b = engine_->selectionScreenBounds();
    if (!b) return val::null();
    val out = val::object();
    out.set("left", b->left);
    out.set("right", b->right);
    out.set("top", b->top);
    out.set("bottom", b->bottom);
    return out;
  }
  val contentBounds() const {
    const auto b = engine_->canvas.contentBounds();
    if (!b) return val::null();
    val out = val::array();
    for (double v : {b->left, b->top, b->width, b->height}) out.call<void>("push", v);
    return out;
  }

  // --- operations ---
  void setTool(const std::string& id) { engine_->setTool(id); }
  void setViewOnly(bool on) { engine_->setViewOnly(on); }
  void setStyle(const std::string& partialJson) { engine_->setStyle(parseJson(partialJson).value); }
  std::string diagramOptions() const { return toJsonText(diagramOptionsJson(engine_->diagramOptions())); }
  void setDiagramOptions(const std::string& partialJson) { engine_->setDiagramOptions(parseJson(partialJson).value); }
  bool setBackground(const std::string& paper) { return engine_->setBackground(paper); }
  void setGrid(const std::string& mode, double size) { engine_->setGrid(mode, size); }
  void setZoom(double z) { engine_->setZoom(z); }
  void resetZoom() { engine_->resetZoom(); }
  void fitAll() { engine_->fitAll(); }
  void resize() { engine_->resize(); }
  void drawGrid() { engine_->drawGrid(); }
  void cancelTransient() { engine_->cancelTransient(); }
  bool toggleSnap() { return engine_->toggleSnap(); }
  void setArrowRoute(const std::string& route) { engine_->setArrowRoute(route); }
  void setArrowCap(const std::string& which, const std::string& kind) { engine_->setArrowCap(which, kind); }

  // --- the text being edited in place ---
  // Where and how the page lays its text field over the text; null when
  // no text is being edited.
  val textEditView() const {
    const auto v = engine_->content.textEditView();
    if (!v) return val::null();
    val out = val::object();
    out.set("text", v->text);
    out.set("font", v->font);
    out.set("family", v->family);
    out.set("fontSize", v->fontSize);
    out.set("lineHeight", v->lineHeight);
    out.set("width", v->width);
    out.set("height", v->height);
    out.set("wraps", v->wraps);
    out.set("breakAnywhere", v->breakAnywhere);
    out.set("align", v->align);
    out.set("colour", v->colour);
    val m = val::array();
    for (double x : {v->toScreen.a, v->toScreen.b, v->toScreen.c, v->toScreen.d, v->toScreen.e, v->toScreen.f}) m.call<void>("push", x);
    out.set("matrix", m);
    out.set("selectAll", v->selectAll);
    out.set("session", v->session);
    return out;
  }
  void setEditedText(const std::string& text) { engine_->content.setEditedText(text); }
  void endTextEditing() { engine_->content.endTextEditing(); }
  void editAttachedLabel() { engine_->editAttachedLabel(nullptr); }
  void detachLabel() { engine_->content.detachLabel(); }
  void selectByIndex(val indices) {
    std::vector<ObjectPtr> picked;
    const unsigned n = indices["length"].as<unsigned>();
    for (unsigned i = 0; i < n; ++i) {
      const int index = indices[i].as<int>();
      if (index >= 0 && static_cast<size_t>(index) < engine_->canvas.objects().size()) {
        picked.push_back(engine_->canvas.objects()[static_cast<size_t>(index)]);
      }
    }
    engine_->selectObjects(picked);
  }
  void setScaleFromIndex(int index, double w, double h) {
    if (index < 0 || static_cast<size_t>(index) >= engine_->canvas.objects().size()) return;
    engine_->setScaleFromElement(*engine_->canvas.objects()[static_cast<size_t>(index)], w, h);
  }
  void clearScale() { engine_->clearScale(); }

  // --- the scene ---
  void loadSceneJSON(const std::string& text, val done) {
    engine_->loadSceneJSON(text, [done](const std::string& error) { done(error); });
  }
  void loadBlankScene(val done) {
    engine_->loadSceneJSON(std::nullopt, [done](const std::string& error) { done(error); });
  }
  void clearScene() { engine_->clearScene(); }
  bool canUndo() const { return engine_->canUndo(); }
  bool canRedo() const { return engine_->canRedo(); }
  void undo(val done) {
    engine_->undo([done](const std::string& error) { done(error); });
  }
  void redo(val done) {
    engine_->redo([done](const std::string& error) { done(error); });
  }
  int historyPosition() const { return engine_->hpos; }
  void commit() { engine_->commit(); }
  // The canvas background painted under region renders ("transparent" for
  // none).
  void setCanvasBackground(const std::string& colour) { engine_->canvas.backgroundColor = colour; }
  std::string canvasBackground() const { return engine_->canvas.backgroundColor; }
  std::string renderRegionPng(double left, double top, double width, double height, double multiplier) {
    return engine_->renderRegionPng({left, top, width, height}, multiplier);
  }
  // renderRegionPng made in steps (see DrawingEngine::beginRegionRender).
  void beginRegionRender(double left, double top, double width, double height, double multiplier) {
    engine_->beginRegionRender({left, top, width, height}, multiplier);
  }
  int stepRegionRender(double budgetMs) { return engine_->stepRegionRender(budgetMs); }
  void dropRegionRender() { engine_->dropRegionRender(); }
  val inputBuffer(unsigned size) { return text_.inputBuffer(size); }
  // The text is handed over, not copied: only one copy is held while it is read.
  void loadInput(unsigned length, val done) {
    engine_->loadSceneJSON(text_.takeInput(length), [done](const std::string& error) { done(error); });
  }
  // A scene text given a part at a time: each part written into the input
  // buffer is read at once by inputPart, which keeps no more of it than a
  // record that goes on into the next part; loadInputParts then loads what
  // was read.
  void inputPart(unsigned length) { engine_->feedSceneInput(text_.inputPart(length)); }
  void loadInputParts(val done) {
    text_.dropInput();
    engine_->loadSceneInput([done](const std::string& error) { done(error); });
  }
  std::string serialize() const { return engine_->serialize(); }
  // In an array of the page's own, written a part at a time.
  val serializeBytes() { return textArray(sceneSnapshot(engine_->canvas.objects())); }
  // The same text as serializeBytes, taken from the records the last
  // commit, load or history step wrote when the scene has not changed since
  // (an array of the page's own); committedRecordEnds then gives the byte
  // offset in it at which the records begin, then the one at which each
  // record ends (a view valid until the next call).
  val committedSceneBytes() { return textArray(engine_->writtenScene(), &committedEnds_); }
  // The same text in parts, for a page that copies it over several tasks:
  // beginSceneText gives its length in bytes (committedRecordEnds then
  // gives its record ends), each sceneTextPart the next part (a view valid
  // until the next call), empty once all is given.
  unsigned beginSceneText() {
    textWriter_ = std::make_unique<SceneTextWriter>(engine_->writtenScene());
    committedEnds_ = textWriter_->recordEnds();
    return static_cast<unsigned>(textWriter_->bytes());
  }
  val sceneTextPart() {
    if (!textWriter_ || !textWriter_->next(textPart_, kTextPartBytes)) {
      textWriter_.reset();
      textPart_ = std::string();
    }
    return val(emscripten::typed_memory_view(textPart_.size(), reinterpret_cast<const uint8_t*>(textPart_.data())));
  }
  val committedRecordEnds() const { return val(emscripten::typed_memory_view(committedEnds_.size(), committedEnds_.data())); }
  // Scenes the page keeps as they were written (document/kept_scenes.h):
  // keepScene keeps the scene as committedSceneBytes would give it now and
  // gives its number; keptSceneBytes gives its text in an array of the
  // page's own (empty for a number not kept), keptSceneSize the text's
  // length in bytes; dropKeptScene lets it go.
  unsigned keepScene() { return kept_.keep(engine_->writtenScene()); }
  val keptSceneBytes(unsigned id) const {
    const SceneSnapshot* snapshot = kept_.find(id);
    return snapshot ? textArray(*snapshot) : val::global("Uint8Array").new_(0);
  }
  double keptSceneSize(unsigned id) const {
    const SceneSnapshot* snapshot = kept_.find(id);
    return snapshot ? static_cast<double>(snapshot->textBytes()) : 0;
  }
  void dropKeptScene(unsigned id) { kept_.drop(id); }
  // The text of a scene without elements: the keys around its records.
  std::string sceneFrame() const { return SceneSnapshot().text(); }
  // Where the engine's memory goes (document/memory_report.h), as JSON.
  std::string memoryReport() const {
    MemoryReport r = qs::memoryReport(*engine_, &kept_);
    r.displayListBytes += scene_.bytes() + overlay_.bytes();
    r.exchangeBytes += text_.bytes() + textPart_.capacity() + committedEnds_.capacity() * sizeof(uint32_t);
    return r.json();
  }

  // --- drawing ---
  void renderScene(double left, double top, double width, double height, double dpr) {
    scene_.clear();
    engine_->renderScene(scene_, {left, top, width, height}, dpr);
  }
  void renderOverlay(double dpr) {
    overlay_.clear();
    engine_->renderOverlay(overlay_, dpr);
  }
  val sceneOps() const { return opsView(scene_); }
  val sceneStrings() const { return stringsArray(scene_); }
  // A hash of the last renderScene's list: equal hashes draw the same.
  double sceneHash() const { return scene_.digest(); }
  val overlayOps() const { return opsView(overlay_); }
  val overlayStrings() const { return stringsArray(overlay_); }

  // The editing commands (see editing_bindings.h).
  std::string edit(const std::string& name, const std::string& argsJson, val done) {
    return editingCommand(*engine_, name, argsJson, std::move(done));
  }

  void dispose() { engine_->dispose(); }
  // Frames, pictures, sticky notes and starters (content_bindings.cpp).
  ContentApi content() { return ContentApi(engine_.get()); }

  // --- the property editor (properties_bindings.cpp) ---
  std::string selectionProperties() const { return selectionPropertiesText(*engine_); }
  void beginStyleGesture() { gesture_.begin(*engine_); }
  void endStyleGesture() { gesture_.end(*engine_); }
  std::string hatchPreview(const std::string& hatch, const std::string& colour) { return engine_->hatchPreview(hatch, colour); }

 private:
  std::shared_ptr<WasmPlatform> platform_;
  std::unique_ptr<DrawingEngine> engine_;
  StyleGesture gesture_;
  val callbacks_ = val::undefined();
  DisplayList scene_;
  DisplayList overlay_;
  TextExchange text_;
  std::vector<uint32_t> committedEnds_;
  std::unique_ptr<SceneTextWriter> textWriter_;
  std::string textPart_;
  KeptScenes kept_;
};

}  // namespace

}  // namespace qs

EMSCRIPTEN_BINDINGS(qsengine) {
  using namespace emscripten;
  function("numberText", &qs::numberText);
  function("fixedText", &qs::fixedText);
  function("pictureDecoded", &qs::pictureDecoded);
  function("toolNames", &qs::toolNames);
  class_<qs::SceneView>("SceneView")
      .constructor<val>()
      .function("load", &qs::SceneView::load)
      .function("inputBuffer", &qs::SceneView::inputBuffer)
      .function("loadInput", &qs::SceneView::loadInput)
      .function("serialize", &qs::SceneView::serialize)
      .function("serializeBytes", &qs::SceneView::serializeBytes)
      .function("objectCount", &qs::SceneView::objectCount)
      .function("render", &qs::SceneView::render)
      .function("displayOps", &qs::SceneView::displayOps)
      .function("displayStrings", &qs::SceneView::displayStrings);
  class_<qs::Engine>("Engine")
      .constructor<val>()
      .function("setCallbacks", &qs::Engine::setCallbacks)
      .function("on", &qs::Engine::on)
      .function("off", &qs::Engine::off)
      .function("subscribe", &qs::Engine::subscribe)
      .function("state", &qs::Engine::state)
      .function("pointerDown", &qs::Engine::pointerDown)
      .function("pointerMove", &qs::Engine::pointerMove)
      .function("pointerUp", &qs::Engine::pointerUp)
      .function("doubleClick", &qs::Engine::doubleClick)
      .function("wheel", &qs::Engine::wheel)
      .function("keyDown", &qs::Engine::keyDown)
      .function("keyUp", &qs::Engine::keyUp)
      .function("blur", &qs::Engine::blur)
      .function("touchStart", &qs::Engine::touchStart)
      .function("touchMove", &qs::Engine::touchMove)
      .function("touchEnd", &qs::Engine::touchEnd)
      .function("tool", &qs::Engine::tool)
      .function("viewOnly", &qs::Engine::viewOnly)
      .function("gridMode", &qs::Engine::gridMode)
      .function("gridSize", &qs::Engine::gridSize)
      .function("background", &qs::Engine::background)
      .function("style", &qs::Engine::style)
      .function("setting", &qs::Engine::setting)
      .function("setSetting", &qs::Engine::setSetting)
      .function("sceneRevision", &qs::Engine::sceneRevision)
      .function("scale", &qs::Engine::scale)
      .function("setScale", &qs::Engine::setScale)
      .function("getZoom", &qs::Engine::getZoom)
      .function("viewport", &qs::Engine::viewport)
      .function("count", &qs::Engine::count)
      .function("unshownCount", &qs::Engine::unshownCount)
      .function("historyLength", &qs::Engine::historyLength)
      .function("sceneVersion", &qs::Engine::sceneVersion)
      .function("selection", &qs::Engine::selection)
      .function("cursor", &qs::Engine::cursor)
      .function("selectionScreenBounds", &qs::Engine::selectionScreenBounds)
      .function("contentBounds", &qs::Engine::contentBounds)
      .function("setTool", &qs::Engine::setTool)
      .function("setViewOnly", &qs::Engine::setViewOnly)
      .function("setStyle", &qs::Engine::setStyle)
      .function("diagramOptions", &qs::Engine::diagramOptions)
      .function("setDiagramOptions", &qs::Engine::setDiagramOptions)
      .function("setBackground", &qs::Engine::setBackground)
      .function("setGrid", &qs::Engine::setGrid)
      .function("setZoom", &qs::Engine::setZoom)
      .function("resetZoom", &qs::Engine::resetZoom)
      .function("fitAll", &qs::Engine::fitAll)
      .function("resize", &qs::Engine::resize)
      .function("drawGrid", &qs::Engine::drawGrid)
      .function("cancelTransient", &qs::Engine::cancelTransient)
      .function("toggleSnap", &qs::Engine::toggleSnap)
      .function("setArrowRoute", &qs::Engine::setArrowRoute)
      .function("setArrowCap", &qs::Engine::setArrowCap)
      .function("textEditView", &qs::Engine::textEditView)
      .function("setEditedText", &qs::Engine::setEditedText)
      .function("endTextEditing", &qs::Engine::endTextEditing)
      .function("editAttachedLabel", &qs::Engine::editAttachedLabel)
      .function("detachLabel", &qs::Engine::detachLabel)
      .function("selectByIndex", &qs::Engine::selectByIndex)
      .function("setScaleFromIndex", &qs::Engine::setScaleFromIndex)
      .function("clearScale", &qs::Engine::clearScale)
      .function("loadSceneJSON", &qs::Engine::loadSceneJSON)
      .function("loadBlankScene", &qs::Engine::loadBlankScene)
      .function("clearScene", &qs::Engine::clearScene)
      .function("canUndo", &qs::Engine::canUndo)
      .function("canRedo", &qs::Engine::canRedo)
      .function("undo", &qs::Engine::undo)
      .function("redo", &qs::Engine::redo)
      .function("historyPosition", &qs::Engine::historyPosition)
      .function("commit", &qs::Engine::commit)
      .function("setCanvasBackground", &qs::Engine::setCanvasBackground)
      .function("canvasBackground", &qs::Engine::canvasBackground)
      .function("renderRegionPng", &qs::Engine::renderRegionPng)
      .function("inputBuffer", &qs::Engine::inputBuffer)
      .function("loadInput", &qs::Engine::loadInput)
      .function("serialize", &qs::Engine::serialize)
      .function("serializeBytes", &qs::Engine::serializeBytes)
      .function("inputPart", &qs::Engine::inputPart)
      .function("loadInputParts", &qs::Engine::loadInputParts)
      .function("committedSceneBytes", &qs::Engine::committedSceneBytes)
      .function("committedRecordEnds", &qs::Engine::committedRecordEnds)
      .function("beginSceneText", &qs::Engine::beginSceneText)
      .function("sceneTextPart", &qs::Engine::sceneTextPart)
      .function("keepScene", &qs::Engine::keepScene)
      .function("keptSceneBytes", &qs::Engine::keptSceneBytes)
      .function("keptSceneSize", &qs::Engine::keptSceneSize)
      .function("dropKeptScene", &qs::Engine::dropKeptScene)
      .function("sceneFrame", &qs::Engine::sceneFrame)
      .function("memoryReport", &qs::Engine::memoryReport)
      .function("beginRegionRender", &qs::Engine::beginRegionRender)
      .function("stepRegionRender", &qs::Engine::stepRegionRender)
      .function("dropRegionRender", &qs::Engine::dropRegionRender)
      .function("renderScene", &qs::Engine::renderScene)
      .function("renderOverlay", &qs::Engine::renderOverlay)
      .function("sceneOps", &qs::Engine::sceneOps)
      .function("sceneStrings", &qs::Engine::sceneStrings)
      .function("sceneHash", &qs::Engine::sceneHash)
      .function("overlayOps", &qs::Engine::overlayOps)
      .function("overlayStrings", &qs::Engine::overlayStrings)
      .function("edit", &qs::Engine::edit)
      .function("dispose", &qs::Engine::dispose)
      .function("content", &qs::Engine::content)
      .function("selectionProperties", &qs::Engine::selectionProperties)
      .function("beginStyleGesture", &qs::Engine::beginStyleGesture)
      .function("endStyleGesture", &qs::Engine::endStyleGesture)
      .function("hatchPreview", &qs::Engine::hatchPreview);
}
