// Stand-ins for the services of the connector and text code that the
// sloppiness changes and the ink upkeep call. Each does the least that
// keeps a drawing as it was. They are weak definitions: the owner's own
// definition of the same function takes their place when the engine is
// linked, so it can land before this file changes (delete the stand-in
// here then):
//
//   rebuildCallout       texts and callouts   nothing is rebuilt (nullptr)
//   applyHandLettering   texts                records font key and level only
//   patchTextBox         texts                nothing
//   textFontKey          texts                qsTextFont when it is a known key, else "field"
//   textRoughness        texts                qsTextRoughness, or 0 (complete)
//   rebuildArrowAtLevel  connectors           nothing is rebuilt (nullptr)
//   ensureLinePath       connectors           paths get their qsLine; straight-line
//                                             objects are not swapped yet (nullptr)
//   wobblePathCommands   connectors           level 0 only; "" (keep) for 1 and 2
#include <cmath>

#include "canvas/path.h"
#include "common/numbers.h"
#include "core/drawing_engine.h"
#include "ink/seams.h"

// A definition that a definition elsewhere replaces at link time.
#define QS_STAND_IN __attribute__((weak))

namespace qs {

QS_STAND_IN ObjectPtr DrawingEngine::rebuildCallout(const CanvasObject& callout, const Json& changes) {
  (void)callout, (void)changes;
  return nullptr;
}

QS_STAND_IN void DrawingEngine::applyHandLettering(CanvasObject& text, const std::string& fontKey, int level) {
  text.props.set(SceneProp::qsTextFont, Json(fontKey));
  text.props.set(SceneProp::qsTextRoughness, Json(level));
}

QS_STAND_IN void DrawingEngine::patchTextBox(CanvasObject& text) { (void)text; }

QS_STAND_IN std::string DrawingEngine::textFontKey(const CanvasObject& text) const {
  const std::string_view key = text.props.text(SceneProp::qsTextFont);
  if (!key.empty() && fontStack(key)) return std::string(key);
  return "field";
}

QS_STAND_IN int DrawingEngine::textRoughness(const CanvasObject& text) {
  const Json* v = text.props.get(SceneProp::qsTextRoughness);
  if (!v || !v->isNumber()) return 0;
  const double level = v->asNumber();
  return level == 1 || level == 2 ? static_cast<int>(level) : 0;
}

QS_STAND_IN ObjectPtr DrawingEngine::rebuildArrowAtLevel(const CanvasObject& arrow, int level) {
  (void)arrow, (void)level;
  return nullptr;
}

QS_STAND_IN CanvasObject* DrawingEngine::ensureLinePath(CanvasObject* element) {
  if (!element) return nullptr;
  const std::string_view kind = element->props.text(SceneProp::qsKind);
  if (kind != "line" && kind != "spline") return nullptr;
  if (element->type() != ObjectType::Path) return nullptr;
  if (!element->props.has(SceneProp::qsLine)) {
    Json base;
    Json::Array& commands = base.makeArray();
    for (const PathCommand& c : static_cast<const Path&>(*element).commands()) {
      Json::Array item;
      item.emplace_back(std::string(1, c.op));
      for (int i = 0; i < c.argc; ++i) item.emplace_back(c.args[static_cast<size_t>(i)]);
      commands.emplace_back(std::move(item));
    }
    element->props.set(SceneProp::qsLine, Json::object({{"base", std::move(base)}, {"level", 0}, {"seed", nextSeed()}}));
  }
  return element;
}


QS_STAND_IN std::string wobblePathCommands(const Json& base, int level, std::optional<double> seed) {
  (void)seed;
  if (level != 0 || !base.isArray()) return {};
  std::string out;
  for (const Json& command : base.asArray()) {
    if (!command.isArray() || command.asArray().empty()) continue;
    std::string item;
    for (const Json& part : command.asArray()) {
      if (!item.empty()) item += ' ';
      if (part.isString()) {
        item += part.asString();
      } else if (part.isNumber() && std::isfinite(part.asNumber())) {
        appendNumberText(item, part.asNumber());
      } else {
        return {};
      }
    }
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

}  // namespace qs
