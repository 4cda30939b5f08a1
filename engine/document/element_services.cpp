// Element services of the drawing engine: rebuilt elements swapped in at
// their place, and elements removed with what depends on them.
#include <algorithm>
#include <set>

#include "canvas/group.h"
#include "core/drawing_engine.h"
#include "document/element_sets.h"

namespace qs {

void CommonOptions::applyTo(CanvasObject& o) const {
  o.originX = OriginX::Left;
  o.originY = OriginY::Top;
  o.left = left;
  o.top = top;
  o.stroke = stroke;
  o.strokeWidth = strokeWidth;
  o.strokeDashArray = strokeDashArray;
  o.fill = fill;
  o.opacity = opacity;
  o.angle = angle;
  o.flipX = flipX;
  o.flipY = flipY;
  o.skewX = skewX;
  o.skewY = skewY;
  o.strokeUniform = strokeUniform;
  o.strokeLineJoin = LineJoin::Round;
  o.strokeLineCap = LineCap::Round;
}

CommonOptions DrawingEngine::cloneCommon(const CanvasObject& o) const {
  const Box box = o.boundingBox();
  CommonOptions c;
  c.left = box.left;
  c.top = box.top;
  c.stroke = o.stroke;
  c.strokeWidth = o.strokeWidth;
  c.strokeDashArray = o.strokeDashArray;
  c.fill = o.fill;
  c.opacity = o.opacity;
  c.angle = o.angle;
  c.flipX = o.flipX;
  c.flipY = o.flipY;
  c.skewX = o.skewX;
  c.skewY = o.skewY;
  c.strokeUniform = o.strokeUniform;
  return c;
}

void DrawingEngine::replaceObject(const CanvasObject* old, const ObjectPtr& replacement) {
  if (!old || !replacement) return;
  if (const Json* id = old->props.get(SceneProp::qsId)) {
    replacement->props.set(SceneProp::qsId, *id);
  } else {
    replacement->props.erase(SceneProp::qsId);
  }
  for (SceneProp p : {SceneProp::qsFillColor, SceneProp::qsFillHatch}) {
    if (const Json* v = old->props.get(p)) replacement->props.set(p, *v);
  }
  // A stored width taken within range stays the stored one while the
  // rebuilt element keeps the width it was read as.
  if (!replacement->storedStrokeWidth) replacement->storedStrokeWidth = old->storedStrokeWidth;
  const bool wasActive = canvas.activeObject() == old;
  const int index = canvas.indexOf(old);
  if (index < 0 || replacingObject) return;
  replacement->selectable = old->selectable;
  replacement->evented = old->evented;
  replacingObject = true;
  // The old element may go away with the swap; keep it alive until done.
  const ObjectPtr keep = canvas.shared(old);
  canvas.remove(old);
  canvas.insertAt(static_cast<size_t>(index), replacement);
  if (wasActive) canvas.setActiveObject(replacement);
  replacingObject = false;
}

void DrawingEngine::removeObjects(const std::vector<CanvasObject*>& elements) {
  std::vector<ObjectPtr> list;
  for (CanvasObject* e : elements) {
    if (ObjectPtr shared = canvas.shared(e)) list.push_back(shared);
  }
  const std::vector<ObjectPtr> gone = withDependents(list, canvas.objects());
  std::set<std::string> ids;
  for (CanvasObject* o : flattenGroups(gone)) {
    const std::string_view id = o->props.text(SceneProp::qsId);
    if (!id.empty()) ids.emplace(id);
  }
  canvas.discardActiveObject();
  for (const auto& o : gone) {
    if (o == grabbed) grabbed.reset();
    canvas.remove(o.get());
  }
  // What pointed at a removed element keeps its geometry and loses only
  // the binding.
  for (CanvasObject* o : flattenGroups(canvas.objects())) {
    for (SceneProp bind : {SceneProp::qsStartBind, SceneProp::qsEndBind}) {
      const Json* b = o->props.get(bind);
      if (!b) continue;
      const Json* id = b->find("id");
      if (id && id->isString() && ids.count(id->asString())) o->props.erase(bind);
    }
  }
}

}  // namespace qs
