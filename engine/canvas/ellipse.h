// Ellipses given by their two radii.
#pragma once

#include "canvas/object.h"

namespace qs {

class Ellipse : public CanvasObject {
 public:
  ObjectType type() const override { return ObjectType::Ellipse; }

  // Drawing and hit testing use the absolute values; a width or height missing from the record
  // becomes twice the matching radius.
  double rx = 0;
  double ry = 0;

  void writeLeadKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;
  void finishRevive(ReviveContext& ctx) override;

 protected:
  void renderOwn(DisplayList& out) const override;
};

}  // namespace qs
