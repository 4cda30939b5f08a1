// The canvas: the top-level objects of a drawing in stacking order, back
// first, and their drawing into a display list.
#pragma once

#include <vector>

#include "canvas/object.h"

namespace qs {

class Canvas {
 public:
  const std::vector<ObjectPtr>& objects() const { return objects_; }
  void add(ObjectPtr object);
  void insertAt(size_t index, ObjectPtr object);
  void remove(const CanvasObject* object);
  // Puts `objects` in place of the whole content.
  void replaceAll(std::vector<ObjectPtr> objects);
  void clear() { objects_.clear(); }
  size_t size() const { return objects_.size(); }

  // Draws every visible object under `base` (the viewport and the device
  // pixel ratio); uniform strokes are measured in `base`.
  void render(DisplayList& out, const Matrix& base) const;

 private:
  std::vector<ObjectPtr> objects_;
};

}  // namespace qs
