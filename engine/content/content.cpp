// Texts, labels, callouts, notes and frames as the engine's input routing
// reaches them. Until those elements are built: frames get no caption,
// callout and text presses place nothing, and labels are left as they are.
#include "canvas/group.h"
#include "core/drawing_engine.h"

namespace qs {

void DrawingEngine::drawFrameLabels(DisplayList& out) const { (void)out; }

void DrawingEngine::calloutClick(Point p) { (void)p; }

ObjectPtr DrawingEngine::makeCallout(Point tip, Point second) {
  (void)tip, (void)second;
  return nullptr;
}

void DrawingEngine::placeText(Point p) { (void)p; }

bool DrawingEngine::canLabel(const CanvasObject& element) {
  static constexpr std::string_view kKinds[] = {"rect", "circle", "diamond", "triangle", "polygon", "ngon", "cloud", "blockarrow", "ribbon", "arrow"};
  if (!element.props.has(SceneProp::qsId)) return false;
  const std::string_view kind = element.props.text(SceneProp::qsKind);
  for (std::string_view k : kKinds) {
    if (k == kind) return true;
  }
  return false;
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
