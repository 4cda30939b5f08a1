// What the editor's subsystems (snapping, connectors, content, editing)
// reach of the engine they belong to: the canvas, the drawing style, the
// platform, the commit of a change, and the few input states they read.
// The engine itself stays reachable for the services one subsystem offers
// another.
#pragma once

#include "canvas/interactive_canvas.h"
#include "common/constants.h"
#include "core/tool_id.h"
#include "platform/platform.h"

namespace qs {

class DrawingEngine;
struct EngineSettings;

class EditorContext {
 public:
  explicit EditorContext(DrawingEngine& engine) : engine_(engine) {}

  InteractiveCanvas& canvas() const;
  const DrawingStyle& style() const;
  const EngineSettings& settings() const;
  Platform& platform() const;
  // Records the scene in the undo history and tells the listeners.
  void commit() const;
  double zoom() const;
  ToolId tool() const;
  // Shift is held; Ctrl or Meta was held at the last key (snapping is
  // bypassed).
  bool shiftDown() const;
  bool snapBypassed() const;
  double nextSeed() const;
  DrawingEngine& engine() const { return engine_; }

 private:
  DrawingEngine& engine_;
};

}  // namespace qs
