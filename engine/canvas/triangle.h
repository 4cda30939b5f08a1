// Upright isosceles triangles: apex at the top centre of the box.
#pragma once

#include "canvas/object.h"

namespace qs {

class Triangle : public CanvasObject {
 public:
  Triangle() {
    width = 100;
    height = 100;
  }
  ObjectType type() const override { return ObjectType::Triangle; }

 protected:
  void renderOwn(DisplayList& out) const override;
};

}  // namespace qs
