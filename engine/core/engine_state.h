// What the page shows of the engine, as one value: the engine keeps it and
// tells its listeners, with every change notification, which fields
// changed since the last one.
#pragma once

#include <array>
#include <bitset>
#include <memory>
#include <string_view>
#include <vector>

#include "common/constants.h"
#include "core/tool_id.h"

namespace qs {

class CanvasObject;

struct EngineState {
  ToolId tool = ToolId::Select;
  double zoom = 1;
  // Top-level elements as the status bar counts them.
  int count = 0;
  std::vector<std::weak_ptr<CanvasObject>> selection;
  bool canUndo = false;
  bool canRedo = false;
  bool viewOnly = false;
  // A scale reference is set.
  bool scaleSet = false;
  int sceneRevision = 0;
  DrawingStyle style;
};

// The fields of EngineState, in the order of the field table below.
enum class StateField { Tool, Zoom, Count, Selection, CanUndo, CanRedo, ViewOnly, ScaleSet, SceneRevision, Style };
inline constexpr size_t kStateFieldCount = 10;

using StateChanges = std::bitset<kStateFieldCount>;

struct StateFieldInfo {
  StateField field;
  // The field's name on the page.
  std::string_view name;
  bool (*same)(const EngineState& a, const EngineState& b);
};

// One row per field.
const std::array<StateFieldInfo, kStateFieldCount>& stateFields();

// The fields that differ between two states.
StateChanges stateChanges(const EngineState& before, const EngineState& after);

}  // namespace qs
