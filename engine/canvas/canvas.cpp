/*
 * Edits the object list and replays it in order into a display list. Rendering dereferences every
 * entry: add and insertAt drop nulls, but replaceAll stores its list as given, so that list must
 * hold none.
 */
#include "canvas/canvas.h"

#include <algorithm>

#include "canvas/display_list.h"

namespace qs {

void Canvas::add(ObjectPtr object) {
  if (object) objects_.push_back(std::move(object));
}

void Canvas::insertAt(size_t index, ObjectPtr object) {
  if (!object) return;
  // An index past the end appends.
  index = std::min(index, objects_.size());
  objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

void Canvas::remove(const CanvasObject* object) {
  std::erase_if(objects_, [&](const ObjectPtr& o) { return o.get() == object; });
}

void Canvas::replaceAll(std::vector<ObjectPtr> objects) { objects_ = std::move(objects); }

void Canvas::render(DisplayList& out, const Matrix& base) const {
  out.save();
  out.transform(base);
  out.markBase();
  for (const auto& o : objects_) o->render(out);
  out.restore();
}

}  // namespace qs
