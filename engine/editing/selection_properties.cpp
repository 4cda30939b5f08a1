/*
 * Condenses the selection into one small JSON record and brackets a run of style edits into one
 * history step. selectionProperties walks the selection once, gathering the kinds, at most two
 * values per compared column and the first text, arrow and picture; the helpers then turn those
 * picks into sub-records. The elements are only read. StyleGesture shares the engine's
 * suppressHistory flag with other holders, so end acts only when an earlier begin took the flag.
 */
#include "editing/selection_properties.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "canvas/group.h"
#include "canvas/text.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

bool isTextObject(const CanvasObject& o) { return o.type() == ObjectType::IText || o.type() == ObjectType::Textbox; }

// A paint that is not a colour text comes out as null, so a pattern and a missing stroke look
// alike here; patternFill and hasStroke tell them apart where it matters.
Json paintText(const Paint& p) { return p.kind == Paint::Kind::Text ? Json(p.text) : Json(); }

Json propOrNull(const CanvasObject& o, SceneProp p) {
  const Json* v = o.props.get(p);
  return v ? *v : Json();
}

// A present number of a record's member, as the first that has one.
const Json* levelOf(const CanvasObject& o) {
  // The order decides when an element carries several of these records. A record without a numeric
  // member is passed over instead of read as level 0, so a qsLine record lacking "level" falls
  // through to qsArrow.
  const std::pair<SceneProp, const char*> sources[] = {
      {SceneProp::qsLine, "level"},
      {SceneProp::qsArrow, "sloppiness"},
      {SceneProp::qsDiagram, "level"},
      {SceneProp::qsSloppy, "level"},
  };
  for (const auto& [prop, key] : sources) {
    const Json* record = o.props.get(prop);
    if (!record || !record->isObject()) continue;
    const Json* v = record->find(key);
    // The result points into the element's own props and must be copied before they change;
    // firstOf does so at once.
    if (v && v->isNumber()) return v;
  }
  return nullptr;
}

// The values a selected element is compared by: colour (a text object's
// fill when that is a colour text, else the stroke text), fill (the text,
// or "pattern"), strokeWidth, opacity, dash and fontSize.
constexpr size_t kColumns = 6;

// The order must match the names array in selectionProperties, which labels the columns by index
// alone. A text filled #123456 and stroked #999999 yields #123456 as its first value; with a
// pattern fill it yields the stroke instead.
std::array<Json, kColumns> comparedValues(const CanvasObject& o) {
  const bool text = isTextObject(o);
  return {
      text && o.fill.kind == Paint::Kind::Text ? Json(o.fill.text) : paintText(o.stroke),
      o.fill.kind == Paint::Kind::Text ? Json(o.fill.text) : Json("pattern"),
      Json(o.strokeWidth),
      Json(o.opacity),
      numberList(o.strokeDashArray),
      text ? Json(static_cast<const Text&>(o).fontSize) : Json(),
  };
}

Json firstOf(const CanvasObject& f) {
  // An arrow shows its shaft's stroke.
  const CanvasObject* source = &f;
  // Only stroke, weight and dash come from the shaft, taken as the group's first member; opacity,
  // fill and level are still read from the group. A group without members falls back to its own
  // stroke.
  if (f.props.text(SceneProp::qsKind) == "arrow" && f.type() == ObjectType::Group) {
    const auto& parts = static_cast<const Group&>(f).objects();
    if (!parts.empty()) source = parts.front().get();
  }
  Json out = Json::object();
  out.set("stroke", paintText(source->stroke));
  out.set("strokeWidth", Json(source->strokeWidth));
  out.set("dash", numberList(source->strokeDashArray));
  out.set("opacity", Json(f.opacity));
  out.set("textFill", isTextObject(f) && f.fill.kind == Paint::Kind::Text ? Json(f.fill.text) : Json());
  out.set("hasFill", Json(f.fill.paints()));
  out.set("patternFill", Json(f.fill.kind == Paint::Kind::Pattern));
  out.set("fill", f.fill.kind == Paint::Kind::Text ? Json(f.fill.text) : Json());
  out.set("fillColor", propOrNull(f, SceneProp::qsFillColor));
  out.set("fillHatch", propOrNull(f, SceneProp::qsFillHatch));
  const Json* level = levelOf(f);
  out.set("level", level ? *level : Json());
  return out;
}

// The cast to Text is unchecked, so the caller must pass a text object: either one that
// isTextObject accepted or the result of calloutTextOf.
Json textOf(const DrawingEngine& engine, const CanvasObject& t) {
  Json out = Json::object();
  out.set("fill", t.fill.kind == Paint::Kind::Text ? Json(t.fill.text) : Json());
  out.set("fontSize", Json(static_cast<const Text&>(t).fontSize));
  out.set("font", Json(engine.textFontKey(t)));
  out.set("roughness", Json(DrawingEngine::textRoughness(t)));
  out.set("background", Json(!t.backgroundColor.empty() && t.backgroundColor != "transparent"));
  out.set("box", propOrNull(t, SceneProp::qsTextBox));
  return out;
}

Json imageOf(const CanvasObject& p) {
  Json out = Json::object();
  out.set("stroke", paintText(p.stroke));
  out.set("strokeWidth", Json(p.strokeWidth));
  out.set("hasStroke", Json(!p.stroke.isNull()));
  out.set("crop", propOrNull(p, SceneProp::qsCrop));
  // The absolute value keeps a mirrored picture's size positive: a width of 200 at scaleX -0.5
  // reads as 100.
  out.set("width", Json(std::round(std::abs(p.width * p.scaleX))));
  out.set("height", Json(std::round(std::abs(p.height * p.scaleY))));
  return out;
}

}  // namespace

Json selectionProperties(const DrawingEngine& engine) {
  const std::vector<ObjectPtr> selection = engine.getSelection();
  Json out = Json::object();
  Json kinds = Json::array();
  std::array<Json, kColumns> columns;
  // Each column must be an array before the loop appends to it, and an empty selection then
  // reports [] for each column.
  for (Json& c : columns) c = Json::array();
  const CanvasObject* text = nullptr;
  const CanvasObject* arrow = nullptr;
  const CanvasObject* image = nullptr;
  int layoutTargets = 0;
  for (const auto& o : selection) {
    if (!o->props.has(SceneProp::qsLabel) && !o->props.has(SceneProp::qsStartBind) && !o->props.has(SceneProp::qsEndBind)) {
      ++layoutTargets;
    }
    const std::string_view kind = o->props.text(SceneProp::qsKind);
    Json name(std::string(kind.empty() ? typeName(o->type()) : kind));
    auto& known = kinds.asArray();
    if (std::find(known.begin(), known.end(), name) == known.end()) known.push_back(std::move(name));
    // Each column keeps the first value and the first that differs from
    // it: enough to tell whether the selection disagrees.
    std::array<Json, kColumns> values = comparedValues(*o);
    for (size_t i = 0; i < kColumns; ++i) {
      auto& column = columns[i].asArray();
      // Weights 3, 3, 6, 8 leave [3,6]: the second 3 equals the front, and the 8 finds the column
      // already holding two.
      if (column.empty() || (column.size() == 1 && !(column.front() == values[i]))) column.push_back(std::move(values[i]));
    }
    if (!text && isTextObject(*o)) text = o.get();
    if (!arrow && kind == "arrow") arrow = o.get();
    if (!image && kind == "image") image = o.get();
  }
  out.set("count", Json(static_cast<double>(selection.size())));
  out.set("kinds", std::move(kinds));
  Json compared = Json::object();
  const char* names[kColumns] = {"colour", "fill", "weight", "opacity", "dash", "height"};
  for (size_t i = 0; i < kColumns; ++i) compared.set(names[i], std::move(columns[i]));
  out.set("compared", std::move(compared));
  out.set("layoutTargets", Json(layoutTargets));
  if (selection.empty()) {
    out.set("first", Json());
  } else {
    const CanvasObject& f = *selection.front();
    out.set("first", firstOf(f));
    // A callout is a group, so the loop does not pick it as a text. Its inner text is used only
    // when no selected element is a text itself, and only for the first element.
    if (!text) text = engine.calloutTextOf(f);
  }
  out.set("text", text ? textOf(engine, *text) : Json());
  out.set("arrow", arrow ? propOrNull(*arrow, SceneProp::qsArrow) : Json());
  out.set("image", image ? imageOf(*image) : Json());
  if (selection.size() == 1) {
    const CanvasObject& s = *selection.front();
    Json single = Json::object();
    single.set("id", Json(std::string(s.props.text(SceneProp::qsId))));
    single.set("frameName", propOrNull(s, SceneProp::qsFrameName));
    single.set("label", Json(s.props.has(SceneProp::qsLabel)));
    single.set("canLabel", Json(DrawingEngine::canLabel(s)));
    out.set("single", std::move(single));
  } else {
    out.set("single", Json());
  }
  return out;
}

void StyleGesture::begin(DrawingEngine& engine) {
  // A second begin changes nothing, so a single end closes the gesture however often begin was
  // called.
  if (owned_ || engine.suppressHistory) return;
  engine.suppressHistory = true;
  owned_ = true;
}

void StyleGesture::end(DrawingEngine& engine) {
  if (!owned_) return;
  owned_ = false;
  // The flag has to drop before the commit, because a commit made while it is set adds no step.
  engine.suppressHistory = false;
  engine.commit();
}

}  // namespace qs
