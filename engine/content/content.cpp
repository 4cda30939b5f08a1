// Texts, labels, callouts, notes and frames as the engine's input routing
// reaches them. Until those elements are built: frames get no caption and
// labels are left as they are.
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

void Content::editCallout(CanvasObject* callout) { (void)callout; }

void Content::editAttachedLabel(CanvasObject* element) { (void)element; }

void Content::editText(CanvasObject* text) {
  ctx_.canvas().setActiveObject(ctx_.canvas().shared(text));
  editingText_ = text;
}

void Content::exitTextEditing() { editingText_ = nullptr; }

void Content::layoutLabels(const std::string& paper) { (void)paper; }

std::string Content::letteringFamily(const std::string& key, int level) {
  if (key == "field" || key == "scribble" || key == "fast") {
    const std::string base = key == "field" ? "Quilora Field" : key == "scribble" ? "Quilora Scribble" : "Quilora Fast";
    const int cut = level == 1 || level == 2 ? level : 0;
    return "'" + base + std::string(fontCuts[static_cast<size_t>(cut)]) + "', 'Patrick Hand', cursive";
  }
  if (auto stack = fontStack(key)) return std::string(*stack);
  return std::string(*fontStack("field"));
}

// Until texts are built: callouts are not rebuilt, hand lettering records
// its font key and level only, text boxes are left as they are, and a text's
// font key and roughness are read from its record.
ObjectPtr Content::rebuildCallout(const CanvasObject& callout, const Json& changes) {
  (void)callout, (void)changes;
  return nullptr;
}

void Content::applyHandLettering(CanvasObject& text, const std::string& fontKey, int level) {
  text.props.set(SceneProp::qsTextFont, Json(fontKey));
  text.props.set(SceneProp::qsTextRoughness, Json(level));
}

void Content::patchTextBox(CanvasObject& text) { (void)text; }

std::string Content::textFontKey(const CanvasObject& text) const {
  const std::string_view key = text.props.text(SceneProp::qsTextFont);
  if (!key.empty() && fontStack(key)) return std::string(key);
  return "field";
}

int Content::textRoughness(const CanvasObject& text) {
  const Json* v = text.props.get(SceneProp::qsTextRoughness);
  if (!v || !v->isNumber()) return 0;
  const double level = v->asNumber();
  return level == 1 || level == 2 ? static_cast<int>(level) : 0;
}

}  // namespace qs
