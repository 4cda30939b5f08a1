// Editing a text in place. The page lays a text field over the text (see
// textEditView) and hands every change of its text to setEditedText; the
// text itself is drawn by the engine, lettered again at every change, so
// what is typed shows in its hand lettering at once while the field shows
// the caret and the selection.
#include <algorithm>
#include <cmath>

#include "canvas/group.h"
#include "canvas/text.h"
#include "common/numbers.h"
#include "content/content.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

Text* asText(CanvasObject* o) {
  return o && (o->type() == ObjectType::IText || o->type() == ObjectType::Textbox) ? static_cast<Text*>(o) : nullptr;
}

bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
}


std::string weightOf(const Json& w) {
  if (w.isString()) return w.asString();
  if (w.isNumber() && std::isfinite(w.asNumber())) return numberText(w.asNumber());
  return "normal";
}

}  // namespace

void Content::editText(CanvasObject* text, bool selectAll) {
  Text* t = asText(text);
  if (!t || ctx_.engine().viewOnly) return;
  CanvasObject* current = editingText();
  if (current == text) return;
  if (current) endTextEditing();
  ObjectPtr shared = t->shared_from_this();
  // A member of a group (a callout's own text) is never edited directly.
  if (!t->group()) ctx_.canvas().setActiveObject(shared);
  editingText_ = t;
  editing_ = shared;
  editSelectAll_ = selectAll;
  ++editSession_;
  ctx_.canvas().requestRender();
  if (onTextEdit) onTextEdit();
}

std::optional<TextEditView> Content::textEditView() const {
  Text* t = asText(editingText());
  if (!t) return std::nullopt;
  TextEditView v;
  v.text = t->text;
  v.family = t->fontFamily;
  v.fontSize = t->fontSize;
  FontSpec f;
  f.size = t->fontSize;
  f.family = t->fontFamily;
  f.weight = weightOf(t->fontWeight);
  f.style = t->fontStyle;
  v.font = f.css();
  v.lineHeight = 1.13 * t->fontSize * t->lineHeight;
  v.width = t->width;
  v.height = t->height;
  v.wraps = t->type() == ObjectType::Textbox;
  v.breakAnywhere = v.wraps && static_cast<const Textbox*>(t)->splitByGrapheme;
  v.align = t->textAlign;
  v.colour = t->fill.kind == Paint::Kind::Text ? t->fill.text : "";
  v.toScreen = multiply(ctx_.canvas().viewportTransform(), t->sceneMatrix());
  v.selectAll = editSelectAll_;
  v.session = editSession_;
  return v;
}

void Content::reletter(CanvasObject& text) {
  applyHandLettering(text, textFontKey(text), textRoughness(text));
  if (isCalloutEditor(text)) {
    if (const Json* c = text.inertKey("qsCalloutCenter"); c && c->isObject()) {
      const Json* x = c->find("x");
      const Json* y = c->find("y");
      if (x && y && x->isNumber() && y->isNumber()) text.setCenterPoint({x->asNumber(), y->asNumber()});
    }
  }
}

void Content::setEditedText(const std::string& value) {
  Text* t = asText(editingText());
  if (!t) return;
  // The longest text a text takes; the rest of what is pasted is left out.
  std::string next = value.size() > kMaxTextBytes ? value.substr(0, kMaxTextBytes) : value;
  if (next.size() < value.size()) {
    while (!next.empty() && (static_cast<unsigned char>(next.back()) & 0xC0) == 0x80) next.pop_back();
    if (!next.empty() && static_cast<unsigned char>(next.back()) >= 0xC0) next.pop_back();
  }
  if (next == t->text) return;
  t->text = std::move(next);
  reletter(*t);
  layoutLabels(ctx_.engine().bgHex());
  ctx_.canvas().requestRender();
  if (onTextEdit) onTextEdit();
}

void Content::endTextEditing() {
  if (ending_) return;
  CanvasObject* current = editingText();
  if (!current) {
    editingText_ = nullptr;
    editing_.reset();
    return;
  }
  ending_ = true;
  ObjectPtr text = current->shared_from_this();
  editingText_ = nullptr;
  editing_.reset();
  if (isCalloutEditor(*text)) {
    finishCalloutEditor(text);
  } else {
    finishEditing(text);
  }
  ending_ = false;
  if (onTextEdit) onTextEdit();
}

void Content::finishEditing(const ObjectPtr& text) {
  DrawingEngine& engine = ctx_.engine();
  Text* t = asText(text.get());
  bool remove = false;
  if (t) {
    const bool label = text->props.has(SceneProp::qsLabel);
    const bool toolText = std::any_of(removeWhenEmpty_.begin(), removeWhenEmpty_.end(),
                                      [&](const std::weak_ptr<CanvasObject>& w) { return w.lock() == text; });
    // A label is gone once nothing but white space is left. A free text
    // left without any character is gone too (one placed by the text tool,
    // and one brought back empty by undo, which would otherwise stay as an
    // element that is never seen); a text of spaces stays.
    if (label) remove = blank(t->text);
    else if (t->text.empty() && (toolText || !text->group())) remove = true;
  }
  removeWhenEmpty_.erase(std::remove_if(removeWhenEmpty_.begin(), removeWhenEmpty_.end(),
                                        [&](const std::weak_ptr<CanvasObject>& w) { return w.expired() || w.lock() == text; }),
                         removeWhenEmpty_.end());
  if (remove && ctx_.canvas().indexOf(text.get()) >= 0) {
    engine.removeObjects({text.get()});
  }
  ctx_.canvas().requestRender();
  ctx_.commit();
}

void Content::placeText(Point p) {
  DrawingEngine& engine = ctx_.engine();
  if (engine.viewOnly) return;
  if (editingText()) endTextEditing();
  const DrawingStyle& style = ctx_.style();
  auto t = std::make_shared<IText>();
  t->originX = OriginX::Left;
  t->originY = OriginY::Top;
  t->left = p.x;
  t->top = p.y;
  t->text.clear();
  t->fontFamily = letteringFamily(style.font, style.sloppiness);
  t->fontSize = style.fontSize;
  t->fill = Paint::colour(style.stroke);
  t->opacity = style.opacity;
  engine.tag(*t, "text");
  applyTextBox(*t, Json::object({{"frame", Json(style.textFrame)},
                                 {"mask", Json(style.textMask)},
                                 {"maskColor", Json(style.textMaskColor)},
                                 {"color", Json(style.stroke)}}));
  applyHandLettering(*t, style.font, style.sloppiness);
  ctx_.canvas().add(t);
  removeWhenEmpty_.push_back(t);
  editText(t.get(), false);
  ctx_.commit();
}

}  // namespace qs
