/*
 * Compares two EngineState values field by field and returns the differences as a bitset. Each
 * table row carries its own comparison, and stateChanges() sets the bit numbered by the row's enum
 * value, not its position. The selection has a separate function because weak_ptr has no equality
 * operator.
 */
#include "core/engine_state.h"

namespace qs {

namespace {

bool sameSelection(const EngineState& a, const EngineState& b) {
  if (a.selection.size() != b.selection.size()) return false;
  for (size_t i = 0; i < a.selection.size(); ++i) {
    const auto& x = a.selection[i];
    const auto& y = b.selection[i];
    // Neither ordering before the other means both share one owner. This still tells elements
    // apart after they expire, when lock() would give null for each. Order counts: {A, B} differs
    // from {B, A}.
    if (x.owner_before(y) || y.owner_before(x)) return false;
  }
  return true;
}

#define QS_SAME(member) [](const EngineState& a, const EngineState& b) { return a.member == b.member; }

constexpr std::array<StateFieldInfo, kStateFieldCount> kFields{{
    {StateField::Tool, "tool", QS_SAME(tool)},
    {StateField::Zoom, "zoom", QS_SAME(zoom)},
    {StateField::Count, "count", QS_SAME(count)},
    {StateField::Selection, "selection", sameSelection},
    {StateField::CanUndo, "canUndo", QS_SAME(canUndo)},
    {StateField::CanRedo, "canRedo", QS_SAME(canRedo)},
    {StateField::ViewOnly, "viewOnly", QS_SAME(viewOnly)},
    {StateField::ScaleSet, "scaleSet", QS_SAME(scaleSet)},
    {StateField::SceneRevision, "sceneRevision", QS_SAME(sceneRevision)},
    {StateField::Style, "style", QS_SAME(style)},
}};

#undef QS_SAME

}  // namespace

const std::array<StateFieldInfo, kStateFieldCount>& stateFields() { return kFields; }

StateChanges stateChanges(const EngineState& before, const EngineState& after) {
  StateChanges changes;
  for (const StateFieldInfo& f : kFields) {
    if (!f.same(before, after)) changes.set(static_cast<size_t>(f.field));
  }
  return changes;
}

}  // namespace qs
