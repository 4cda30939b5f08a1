// Texts, labels, callouts, notes and frames as the engine's input routing
// reaches them. Until those elements are built: frames get no caption and
// labels are left as they are.
#include "canvas/group.h"
#include "core/drawing_engine.h"
#include "core/element_kinds.h"

namespace qs {

void DrawingEngine::drawFrameLabels(DisplayList& out) const { (void)out; }

bool DrawingEngine::canLabel(const CanvasObject& element) {
  return element.props.has(SceneProp::qsId) && kindOf(element).labelable;
}

CanvasObject* DrawingEngine::calloutTextOf(const CanvasObject& element) const {
  if (element.type() != ObjectType::Group || !element.props.has(SceneProp::qsCallout)) return nullptr;
  for (const auto& m : static_cast<const Group&>(element).objects()) {
    if (m->type() == ObjectType::IText || m->type() == ObjectType::Textbox) return m.get();
  }
  return nullptr;
}

void DrawingEngine::editCallout(CanvasObject* callout) { (void)callout; }

void DrawingEngine::editAttachedLabel(CanvasObject* element) { (void)element; }

void DrawingEngine::layoutLabels(const std::string& paper) { (void)paper; }

std::string DrawingEngine::letteringFamily(const std::string& key, int level) {
  if (key == "field" || key == "scribble" || key == "fast") {
    const std::string base = key == "field" ? "Quilora Field" : key == "scribble" ? "Quilora Scribble" : "Quilora Fast";
    const int cut = level == 1 || level == 2 ? level : 0;
    return "'" + base + std::string(fontCuts[static_cast<size_t>(cut)]) + "', 'Patrick Hand', cursive";
  }
  if (auto stack = fontStack(key)) return std::string(*stack);
  return std::string(*fontStack("field"));
}

}  // namespace qs
