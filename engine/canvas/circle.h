// Circles and circular arcs (the dot caps of arrows).
#pragma once

#include "canvas/object.h"

namespace qs {

class Circle : public CanvasObject {
 public:
  ObjectType type() const override { return ObjectType::Circle; }

  double radius = 0;
  double startAngle = 0;  // degrees
  double endAngle = 360;  // degrees
  bool counterClockwise = false;

  void writeLeadKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;
  void finishRevive(ReviveContext& ctx) override;

 protected:
  void renderOwn(DisplayList& out) const override;
};

}  // namespace qs
