// A partial drawing style applied to the selected elements: callouts and
// arrows are rebuilt from their parameters and swapped in, every other
// kind changes in place; sloppiness comes first, through reSloppy.
#include <set>

#include "canvas/group.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "connectors/arrow_geometry.h"
#include "core/drawing_engine.h"
#include "editing/editing.h"

namespace qs {

namespace {

// A key that is present with a null value still counts as given, so a test for presence can pass
// where givenText or givenNumber finds nothing.
const Json* given(const Json& partial, const char* key) { return partial.isObject() ? partial.find(key) : nullptr; }

std::optional<std::string> givenText(const Json& partial, const char* key) {
  const Json* v = given(partial, key);
  if (v && v->isString()) return v->asString();
  return std::nullopt;
}

// NaN and infinity count as absent, just like a value of the wrong type.
std::optional<double> givenNumber(const Json& partial, const char* key) {
  const Json* v = given(partial, key);
  if (v && v->isNumber() && std::isfinite(v->asNumber())) return v->asNumber();
  return std::nullopt;
}

bool isText(const CanvasObject& o) { return o.type() == ObjectType::IText || o.type() == ObjectType::Textbox; }

// Recognised by its stored parameters and not by its kind, since those are what a rebuild starts
// from.
bool isCallout(const CanvasObject& o) { return o.type() == ObjectType::Group && o.props.has(SceneProp::qsCallout); }

bool isArrow(const CanvasObject& o) { return o.type() == ObjectType::Group && o.props.text(SceneProp::qsKind) == "arrow"; }

// Entries that are no numbers are dropped, so [14,"x",9] gives 14 and 9; a list with no number
// left means no dash.
std::optional<std::vector<double>> dashArray(const Json& dash) {
  if (!dash.isArray()) return std::nullopt;
  std::vector<double> out;
  for (const Json& v : dash.asArray()) {
    if (v.isNumber()) out.push_back(v.asNumber());
  }
  return out.empty() ? std::nullopt : std::optional<std::vector<double>>(out);
}

// The dash a given line style or width gives, from what the element has.
std::optional<std::vector<double>> nextDash(const Json& partial, const std::optional<std::vector<double>>& current, double width) {
  // When only a width is given, the style is read back from the current dash and laid out again
  // for the new width, so a dashed line stays dashed as it gets thicker.
  const std::string style = givenText(partial, "lineStyle").value_or(DrawingEngine::lineStyleFromDash(current));
  return DrawingEngine::lineDash(style, width);
}

// The text-box fields the given keys set (the dash when a width or line
// style is given).
Json textBoxChanges(const Json& partial, const Json* box) {
  Json out = Json(Json::Object());
  // Values are copied as given, without a type check, and absent keys leave no field, so merging
  // the result keeps whatever the box already held.
  auto copyKey = [&](const char* from, const char* to) {
    if (const Json* v = given(partial, from)) out.set(to, *v);
  };
  copyKey("calloutShape", "shape");
  copyKey("textFrame", "frame");
  copyKey("textMask", "mask");
  copyKey("textMaskColor", "maskColor");
  copyKey("stroke", "color");
  copyKey("strokeWidth", "weight");
  if (given(partial, "strokeWidth") || given(partial, "lineStyle")) {
    const Json* currentDash = box ? box->find("dash") : nullptr;
    const Json* currentWeight = box ? box->find("weight") : nullptr;
    // The weight is the given width, else the box's own, else 2: a line style alone on a box of
    // weight 3 is laid out for width 3.
    const double weight = givenNumber(partial, "strokeWidth")
                              .value_or(currentWeight && currentWeight->isNumber() ? currentWeight->asNumber() : 2);
    out.set("dash", numberList(nextDash(partial, currentDash ? dashArray(*currentDash) : std::nullopt, weight)));
  }
  return out;
}

}  // namespace

// Fills are taken from the engine's current style and not from the partial, so that style must
// already hold the new fill keys when this runs.
void Editing::applyStyleToSelection(const Json& partial) {
  DrawingEngine& e = ctx_.engine();
  std::vector<ObjectPtr> selection = e.getSelection();
  if (selection.empty() || !partial.isObject()) return;

  // Rebuilt elements are new objects, so the old pointers cannot be selected again and the ids
  // lead to their successors. The walk follows the canvas, which puts the new selection in
  // stacking order whatever the order was before.
  auto reselect = [&e](const std::set<std::string>& ids) {
    std::vector<ObjectPtr> again;
    for (const auto& o : e.canvas.objects()) {
      if (ids.count(std::string(o->props.text(SceneProp::qsId)))) {
        o->selectable = true;
        again.push_back(o);
      }
    }
    e.selectObjects(again);
  };
  auto idsOf = [](const std::vector<ObjectPtr>& list) {
    std::set<std::string> ids;
    for (const auto& o : list) ids.emplace(o->props.text(SceneProp::qsId));
    return ids;
  };

  // Sloppiness first: the hand-drawn look is made again, then the other
  // keys are laid over the same elements.
  if (const std::optional<double> level = givenNumber(partial, "sloppiness")) {
    const std::set<std::string> ids = idsOf(selection);
    e.canvas.discardActiveObject();
    // The level is cut to a whole number, so 2.7 is applied as 2.
    for (const auto& o : selection) e.reSloppy(o.get(), static_cast<int>(*level));
    reselect(ids);
    e.canvas.requestRender();
    // With the key erased, the call below cannot enter this branch again. For sloppiness 2 with a
    // stroke, that inner call lays the stroke and makes the only commit; for sloppiness alone the
    // commit is made here.
    Json rest = partial;
    rest.asObject().erase(std::remove_if(rest.asObject().begin(), rest.asObject().end(),
                                         [](const auto& kv) { return kv.first == "sloppiness"; }),
                          rest.asObject().end());
    if (!rest.asObject().empty()) {
      applyStyleToSelection(rest);
    } else {
      e.commit();
    }
    return;
  }

  const bool rebuilds = std::any_of(selection.begin(), selection.end(), [](const ObjectPtr& o) {
    const std::string_view kind = o->props.text(SceneProp::qsKind);
    return kind == "arrow" || kind == "callout" || isCallout(*o);
  });
  // The ids are collected before anything is swapped, while the selection still names the elements
  // on the canvas. Without an arrow or callout nothing is replaced, so the active selection is
  // left alone.
  const std::set<std::string> ids = idsOf(selection);
  if (rebuilds) e.canvas.discardActiveObject();

  const std::optional<std::string> stroke = givenText(partial, "stroke");
  const std::optional<double> width = givenNumber(partial, "strokeWidth");
  const std::optional<double> opacity = givenNumber(partial, "opacity");
  const std::optional<double> radius = givenNumber(partial, "cornerRadius");
  const std::optional<std::string> font = givenText(partial, "font");
  const std::optional<double> fontSize = givenNumber(partial, "fontSize");
  const bool dashChange = given(partial, "strokeWidth") || given(partial, "lineStyle");
  const bool fillChange = given(partial, "fill") || given(partial, "fillHatch");
  // Colour and weight are missing here on purpose: they update an existing text box but do not
  // give a plain text a new one.
  const bool boxKeys = given(partial, "textFrame") || given(partial, "textMask") || given(partial, "textMaskColor");

  // The list holds shared pointers, so an element stays alive through its turn even after
  // replaceObject has put another in its place.
  for (const auto& o : selection) {
    if (isCallout(*o)) {
      Json changes = Json(Json::Object());
      const CanvasObject* text = e.calloutTextOf(*o);
      const Json* box = text ? text->props.get(SceneProp::qsTextBox) : nullptr;
      Json fields = textBoxChanges(partial, box);
      for (auto& [k, v] : fields.asObject()) changes.set(k, v);
      if (font) changes.set("font", Json(*font));
      if (fontSize) changes.set("fontSize", Json(*fontSize));
      // If no callout can be built, the old one stays as it was, and its opacity too.
      if (ObjectPtr rebuilt = e.rebuildCallout(*o, changes)) {
        // Opacity is not among the changes handed to the rebuild, so it is carried over by hand.
        rebuilt->opacity = opacity.value_or(o->opacity);
        e.replaceObject(o.get(), rebuilt);
      }
      continue;
    }
    if (isArrow(*o)) {
      std::optional<ArrowOptions> options = arrowRebuildOptions(*o, e.style.stroke);
      // An arrow whose options cannot be read back, or that has no shaft, is skipped and stays
      // unchanged.
      if (!options || !arrowShaftOf(*o)) continue;
      if (stroke && !stroke->empty()) options->stroke = *stroke;
      if (width) options->strokeWidth = *width;
      // This must follow the width: for width 5 and "dotted" the dash is laid out for 5 and not
      // for the old weight.
      if (dashChange) options->dash = nextDash(partial, options->dash, options->strokeWidth);
      if (opacity) options->opacity = *opacity;
      std::shared_ptr<Group> rebuilt = buildArrow(*options);
      if (!rebuilt) continue;
      rebuilt->props.set(SceneProp::qsKind, Json("arrow"));
      // Without this copy the rebuilt arrow would no longer be tied to the elements at its ends.
      for (SceneProp bind : {SceneProp::qsStartBind, SceneProp::qsEndBind}) {
        if (const Json* b = o->props.get(bind)) rebuilt->props.set(bind, *b);
      }
      e.replaceObject(o.get(), rebuilt);
      continue;
    }
    CanvasObject& el = *o;
    const bool text = isText(el);
    // 1, 2: lettering and the text box of a text.
    if (text && (font || fontSize)) {
      if (fontSize) {
        static_cast<Text&>(el).fontSize = *fontSize;
        // An attached label also stores a font size in its label record, which is kept equal to
        // the size of the text.
        if (Json* label = el.props.get(SceneProp::qsLabel); label && label->isObject()) label->set("fontSize", Json(*fontSize));
      }
      // The lettering is applied after the size is set, and a size change alone passes the present
      // font key, so the font stays.
      e.applyHandLettering(el, font.value_or(e.textFontKey(el)), DrawingEngine::textRoughness(el));
    }
    if (text && (boxKeys || el.props.has(SceneProp::qsTextBox))) {
      const Json* current = el.props.get(SceneProp::qsTextBox);
      Json box = current && current->isObject() ? *current : Json(Json::Object());
      Json fields = textBoxChanges(partial, current);
      for (auto& [k, v] : fields.asObject()) box.set(k, v);
      // The centre is noted before the box changes and restored afterwards, so the text does not
      // shift when its box does.
      const Point centre = el.centerPoint();
      el.props.set(SceneProp::qsTextBox, std::move(box));
      el.backgroundColor.clear();
      el.setCenterPoint(centre);
    }
    // 3: the stroke; a text takes it as its colour and keeps no outline.
    if (stroke && !stroke->empty()) {
      // A group takes the stroke on itself only; its members are not visited and keep their
      // colours.
      if (text) {
        el.fill = Paint::colour(*stroke);
        el.stroke = Paint::null();
        el.strokeWidth = 0;
      } else {
        el.stroke = Paint::colour(*stroke);
      }
    }
    // 4: fills reach everything but texts.
    if (fillChange && !text) {
      el.fill = e.resolveFill();
      // The plain colour and hatch are stored beside the resolved fill, because a pattern cannot
      // be read back as a colour text; the property record shows these two.
      el.props.set(SceneProp::qsFillColor, Json(e.style.fill));
      el.props.set(SceneProp::qsFillHatch, Json(e.style.fillHatch));
    }
    // 5, 6.
    if (width) el.strokeWidth = *width;
    if (opacity) el.opacity = *opacity;
    // 7: corner radius of rectangles and clean rounded polygons.
    if (radius) {
      if (el.type() == ObjectType::Rect) {
        auto& r = static_cast<Rect&>(el);
        // Both radii are set together, so the corners stay circular.
        r.rx = *radius;
        r.ry = *radius;
      } else if (el.type() == ObjectType::Path && el.props.has(SceneProp::qsRoundedPoly) && el.props.has(SceneProp::qsPoly)) {
        e.rebuildPolyCorners(el, *radius);
      }
    }
    // 8, 9: text size and font family.
    if (fontSize && text) static_cast<Text&>(el).fontSize = *fontSize;
    // 10: the dash follows the line style at the width as it now stands.
    if (dashChange) el.strokeDashArray = nextDash(partial, el.strokeDashArray, el.strokeWidth);
  }

  if (rebuilds) reselect(ids);
  e.canvas.requestRender();
  // One commit after the loop makes the change a single undo step, however many elements and keys
  // it covered.
  e.commit();
}

}  // namespace qs
