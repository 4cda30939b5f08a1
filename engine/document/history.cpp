// The commit of every finished edit and the undo history's snapshots.
#include "core/drawing_engine.h"

namespace qs {

void DrawingEngine::pushHistory() {
  std::string text = serialize();
  if (hpos >= 0 && static_cast<size_t>(hpos) < history.size() && history[static_cast<size_t>(hpos)] == text) return;
  history.resize(static_cast<size_t>(hpos + 1));
  history.push_back(std::move(text));
  hpos = static_cast<int>(history.size()) - 1;
}

void DrawingEngine::commit() {
  if (suppressHistory || committing) return;
  committing = true;
  updateConnectors();
  pushHistory();
  committing = false;
  emit();
}

}  // namespace qs
