// A drawing tool: what one tool does with the gestures the input routing
// hands it, and the state of its gesture under way. The routing keeps what
// every tool shares (pans, pinches, the context menu, the grab of an element
// under a drawing tool's press, endpoint drags); the rest goes to the active
// tool.
//
// A tool draws its preview (shown while the gesture is under way, left out
// of exports and of hit tests) and its ghost (guide lines and markers)
// through the helpers of this base, which also turn a preview into the
// element at the end.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "canvas/display_list.h"
#include "canvas/interactive_canvas.h"
#include "core/tool_id.h"

namespace qs {

class DrawingEngine;
struct KeyInput;
class Tool;

using ToolFactory = std::unique_ptr<Tool> (*)(DrawingEngine& engine, ToolId id);

// A row's maker. It has no empty state: a row that leaves it out, or gives
// it a null pointer, does not compile.
struct ToolMaker {
  constexpr ToolMaker(ToolFactory f) : fn(f) {}  // NOLINT(google-explicit-constructor)
  ToolMaker(std::nullptr_t) = delete;
  ToolFactory fn;
};

// One row of the tool table.
struct ToolInfo {
  ToolId id;
  std::string_view name;
  // The canvas cursor while the tool is active.
  std::string_view cursor;
  // A press on an element grabs and moves it instead of starting a gesture.
  bool grabs;
  // Moving the pointer without a gesture shows where a press would snap.
  bool hoverSnaps;
  // Makes the tool.
  ToolMaker make;
};

const ToolInfo& toolInfo(ToolId id);

class Tool {
 public:
  Tool(DrawingEngine& engine, ToolId id) : engine_(engine), id_(id) {}
  virtual ~Tool();
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  ToolId id() const { return id_; }
  const ToolInfo& info() const { return toolInfo(id_); }

  // A primary press at the scene point p over `target` (what the canvas
  // found under the pointer, or nullptr).
  virtual void press(Point p, const PointerInput& e, CanvasObject* target);
  virtual void move(Point p, const PointerInput& e, CanvasObject* target);
  virtual void release(const PointerInput& e);
  // Gives whether the tool took the double click.
  virtual bool doubleClick(Point p, const PointerInput& e, CanvasObject* target);
  // Escape or Enter outside a field; gives whether the tool took the key.
  virtual bool key(const KeyInput& e);
  // Ends the gesture under way and takes its preview and ghost away.
  virtual void cancel();
  // What the tool draws over the scene, in canvas pixels.
  virtual void overlay(DisplayList& out) const;
  // A gesture is under way.
  virtual bool drawing() const { return false; }
  // A press now continues the gesture (another vertex) and never grabs.
  virtual bool pending() const { return false; }

  // Whether the object is this tool's preview or ghost.
  bool isTransient(const CanvasObject* o) const { return o && (o == preview_.get() || o == ghost_.get()); }

 protected:
  // Shows `element` as the preview in place of the last one (none for
  // nullptr): left out of exports, neither selectable nor evented.
  void showPreview(ObjectPtr element);
  void clearPreview();
  // The preview becomes an element of the scene: exported, selectable and
  // evented, at `opacity`, tagged with `kind`. Gives it (nullptr without a
  // preview); the caller commits.
  ObjectPtr commitPreview(const std::string& kind, double opacity);
  ObjectPtr takePreview();
  // Makes `element` one of the scene's, as commitPreview does.
  void makeElement(CanvasObject& element, const std::string& kind, double opacity);
  const ObjectPtr& previewElement() const { return preview_; }
  // The same for the ghost, which never becomes an element.
  void showGhost(ObjectPtr element);
  void clearGhost();

  DrawingEngine& engine_;

 private:
  ToolId id_;
  ObjectPtr preview_;
  ObjectPtr ghost_;
};

// The tool for an id: its own class, or the base's, which draws nothing.
std::unique_ptr<Tool> makeTool(DrawingEngine& engine, ToolId id);

template <class T>
std::unique_ptr<Tool> makeToolOf(DrawingEngine& engine, ToolId id) {
  return std::make_unique<T>(engine, id);
}

}  // namespace qs
