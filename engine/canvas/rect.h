// Rectangles with optional rounded corners.
#pragma once

#include "canvas/object.h"

namespace qs {

class Rect : public CanvasObject {
 public:
  ObjectType type() const override { return ObjectType::Rect; }

  double rx = 0;
  double ry = 0;

  void writeLeadKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;
  void finishRevive(ReviveContext& ctx) override;

 protected:
  void renderOwn(DisplayList& out) const override;
};

// Each rounded corner is a cubic whose control points lie this fraction of
// the radius short of the corner.
inline constexpr double kCornerControl = 0.4477152502;

// Appends the outline of a w by h rectangle centred on (0, 0) with corner
// radii rx, ry (already limited to half the sides).
void appendRoundedRect(DisplayList& out, double w, double h, double rx, double ry);

}  // namespace qs
