// The selection lifted out of the scene as element records, a preview of
// it, and records put back as new elements: insertion, duplicate and the
// internal clipboard (which never touches the system clipboard).
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "canvas/group.h"
#include "canvas/kept_record.h"
#include "canvas/text.h"
#include "core/drawing_engine.h"
#include "document/element_sets.h"
#include "document/scene_json.h"
#include "editing/editing.h"

namespace qs {

namespace {

// The margin is in scene units and is added on each side, so it shrinks with the picture; the
// longest side is in pixels.
constexpr double kPreviewMargin = 16;
constexpr double kPreviewLongest = 480;
constexpr size_t kInsertedIdLength = 10;

// A record whose type the record table does not know, at any depth.
bool holdsUnknownType(const Json& record, int depth = 0) {
  // Bounds the recursion, however deeply the records are nested.
  if (depth > kMaxGroupDepth) return false;
  if (!record.isObject()) return true;
  const Json* type = record.find("type");
  if (!type || !type->isString() || !typeFromName(type->asString())) return true;
  if (const Json* members = record.find("objects"); members && members->isArray()) {
    for (const Json& m : members->asArray()) {
      if (holdsUnknownType(m, depth + 1)) return true;
    }
  }
  return false;
}

// Groups are flattened first, so that texts inside them are reached as well.
void patchTexts(DrawingEngine& e, const std::vector<ObjectPtr>& list) {
  for (CanvasObject* o : flattenGroups(list)) {
    if (o->type() == ObjectType::IText || o->type() == ObjectType::Textbox) e.patchTextBox(*o);
  }
}

}  // namespace

Json Editing::captureSelection() {
  DrawingEngine& e = ctx_.engine();
  Json out = Json(Json::Array());
  if (e.getSelection().empty()) return out;
  // Labels are laid out before the records are taken, so their current places are what gets
  // captured.
  e.layoutLabels(e.bgHex());
  for (const auto& o : selectionClosure()) {
    if (o->excludeFromExport || o->props.has(SceneProp::isGuide)) continue;
    // Each element goes through its record text, so the result shares nothing with the live
    // objects and later edits do not reach it.
    JsonParseResult parsed = parseJson(currentRecord(*o)->text());
    if (parsed.ok) out.asArray().push_back(std::move(parsed.value));
  }
  return out;
}

std::optional<std::string> Editing::selectionPreview() {
  DrawingEngine& e = ctx_.engine();
  const std::vector<ObjectPtr> closure = selectionClosure();
  if (closure.empty()) return std::nullopt;
  BoundsBuilder b;
  for (const auto& o : closure) {
    if (isKeptRecord(*o)) continue;
    const Box box = o->boundingBox();
    b.add({box.left, box.top});
    b.add({box.right(), box.bottom()});
  }
  if (b.empty()) return std::nullopt;
  const Box u = b.box();
  const Box region{u.left - kPreviewMargin, u.top - kPreviewMargin, u.width + 2 * kPreviewMargin, u.height + 2 * kPreviewMargin};
  // Never enlarges: an element of 100 by 50 gives a region of 132 by 82 at scale 1, while one 800
  // wide gives 832 and a scale of 480 / 832.
  double scale = std::min(1.0, kPreviewLongest / std::max(region.width, region.height));
  // The longest side comes out at 480 whole pixels, not one less by
  // rounding.
  if (scale < 1) scale *= 1 + 1e-12;
  std::unordered_set<const CanvasObject*> wanted;
  for (const auto& o : closure) wanted.insert(o.get());
  // The elements alone, on a transparent ground.
  const std::string background = e.canvas.backgroundColor;
  e.canvas.backgroundColor = "transparent";
  std::string png = e.renderRegionPng(region, scale, [&](const CanvasObject& o) { return wanted.count(&o) > 0; });
  e.canvas.backgroundColor = background;
  return png;
}

void Editing::insertObjects(Json records, InsertOffset offset, InsertDone done) {
  DrawingEngine& e = ctx_.engine();
  // Holds its own copy of the callback, because the revival below may end after this call has
  // returned.
  auto finish = [done](InsertResult r) {
    if (done) done(std::move(r));
  };
  if (e.viewOnly || !records.isArray() || records.asArray().empty()) return finish({});
  // The whole set is checked before anything is built, so one unknown type refuses all of it and
  // leaves the scene untouched.
  for (const Json& r : records.asArray()) {
    if (holdsUnknownType(r)) {
      const Json* type = r.isObject() ? r.find("type") : nullptr;
      return finish({{}, type ? "No class is registered for the type " + toJsonText(*type) + "." : "A record has no type."});
    }
  }
  // Remembered to notice, once pictures have been decoded, that the scene has since been replaced;
  // the elements would otherwise land in the wrong one.
  const int revision = e.sceneRevision;
  const std::weak_ptr<bool> alive = alive_;
  reviveRecords(std::move(records), &e.platform(), [this, alive, revision, offset, finish](ReviveResult r) {
    // Must come before ctx_ is touched, since this object may be gone by now. The callback is not
    // called in that case.
    if (alive.expired()) return;
    DrawingEngine& engine = ctx_.engine();
    if (!r.ok) return finish({{}, r.error});
    if (engine.disposed() || engine.sceneRevision != revision || engine.viewOnly) return finish({});
    // What could not be built is left out.
    std::vector<ObjectPtr> list;
    for (auto& o : r.objects) {
      if (o && !isKeptRecord(*o)) list.push_back(std::move(o));
    }
    if (list.empty()) return finish({});
    patchTexts(engine, list);
    const RandomBytes source = [&engine](uint8_t* out, size_t n) { engine.platform().randomBytes(out, n); };
    // Done while the elements are still outside the scene. References within the set follow to the
    // new ids, so a copied connector holds on to the copied shapes.
    reassignIds(list, [&] { return randomId(source, kInsertedIdLength); });
    engine.setTool(ToolId::Select);
    BoundsBuilder b;
    for (const auto& o : list) {
      const Box box = o->boundingBox();
      b.add({box.left, box.top});
      b.add({box.right(), box.bottom()});
    }
    // When centred, the fixed offset is replaced by the way from the middle of the common box to
    // the middle of the view. A box from 500 to 600 has its middle at 550, so dx is centre.x -
    // 550.
    double dx = offset.x, dy = offset.y;
    if (offset.center && !b.empty()) {
      const Box u = b.box();
      const Point centre = engine.canvas.sceneFromLocal({engine.canvas.width() / 2, engine.canvas.height() / 2});
      dx = centre.x - (u.left + u.right()) / 2;
      dy = centre.y - (u.top + u.bottom()) / 2;
    }
    std::vector<ObjectPtr> chosen;
    {
      // The elements already there stay as they are.
      InteractiveCanvas::ChangesTold told(engine.canvas);
      for (const auto& o : list) {
        o->left += dx;
        o->top += dy;
        o->selectable = true;
        o->evented = true;
        engine.canvas.add(o);
        // Labels are inserted but not selected.
        if (!o->props.has(SceneProp::qsLabel)) chosen.push_back(o);
      }
      engine.selectObjects(chosen);
      engine.normalizeFrameIndices();
      engine.canvas.sceneMayHaveChanged();
    }
    // One commit for the whole set, so a single undo removes it.
    engine.commitGesture();
    finish({std::move(list), {}});
  });
}

void Editing::duplicateSelection(InsertDone done) {
  if (ctx_.engine().viewOnly) {
    if (done) done({});
    return;
  }
  insertObjects(captureSelection(), InsertOffset{}, std::move(done));
}

void Editing::copy() {
  // An empty selection leaves the earlier clipboard contents in place.
  if (ctx_.engine().getSelection().empty()) return;
  ctx_.engine().clip = toJsonText(captureSelection());
}

void Editing::cut() {
  if (ctx_.engine().getSelection().empty()) return;
  // The copy has to come first, as it reads the selection that the deletion empties.
  copy();
  deleteSelection();
}

void Editing::paste(std::optional<bool> inPlace, InsertDone done) {
  DrawingEngine& e = ctx_.engine();
  auto nothing = [&] {
    if (done) done({});
  };
  if (e.viewOnly) return nothing();
  // An explicit choice by the caller wins; without one, a held shift key means pasting in place.
  const bool here = inPlace.value_or(e.shiftDown);
  if (!e.clip || e.clip->empty()) return nothing();
  JsonParseResult parsed = parseJson(*e.clip);
  if (!parsed.ok) {
    if (done) done({{}, "The clipboard does not hold elements."});
    return;
  }
  insertObjects(std::move(parsed.value), here ? InsertOffset{0, 0, false} : InsertOffset{}, std::move(done));
}

}  // namespace qs
