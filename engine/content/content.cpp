// Texts, labels, callouts, notes and frames as the engine's input routing
// reaches them: what is shared by all of them. Lettering and text boxes
// live in text_lettering.cpp, editing in place in text_editing.cpp, labels
// in text_labels.cpp and callouts in text_callouts.cpp.
#include <algorithm>

#include "canvas/group.h"
#include "common/constants.h"
#include "content/content.h"
#include "core/element_kinds.h"

namespace qs {

bool isCalloutEditor(const CanvasObject& o) {
  return std::any_of(o.inertKeys.begin(), o.inertKeys.end(), [](const auto& k) { return k.first == "qsCalloutOwner"; });
}

bool Content::canLabel(const CanvasObject& element) {
  return element.props.has(SceneProp::qsId) && kindOf(element).labelable;
}

CanvasObject* Content::calloutTextOf(const CanvasObject& element) const {
  if (element.type() != ObjectType::Group || !element.props.has(SceneProp::qsCallout)) return nullptr;
  for (const auto& m : static_cast<const Group&>(element).objects()) {
    if (m->type() == ObjectType::IText || m->type() == ObjectType::Textbox) return m.get();
  }
  return nullptr;
}

std::string Content::letteringFamily(const std::string& key, int level) {
  if (key == "field" || key == "scribble" || key == "fast") {
    const std::string base = key == "field" ? "Quilora Field" : key == "scribble" ? "Quilora Scribble" : "Quilora Fast";
    const int cut = level == 1 || level == 2 ? level : 0;
    return "'" + base + std::string(fontCuts[static_cast<size_t>(cut)]) + "', 'Patrick Hand', cursive";
  }
  if (auto stack = fontStack(key)) return std::string(*stack);
  return std::string(*fontStack("field"));
}

}  // namespace qs
