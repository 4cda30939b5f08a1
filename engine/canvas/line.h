// Straight segments between two end points.
#pragma once

#include "canvas/object.h"

namespace qs {

class Line : public CanvasObject {
 public:
  ObjectType type() const override { return ObjectType::Line; }

  // The end points in the own plane; their midpoint is the geometry's
  // centre.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  // Sets the end points and the size that follows from them.
  void setPoints(Point a, Point b);
  Point geometryCenter() const override { return {(x1 + x2) / 2, (y1 + y2) / 2}; }

  // The end points relative to the centre, as records hold them: the first
  // end takes -width/2 when it lies left of the second or level with it,
  // else +width/2, and likewise for y.
  Point relativeStart() const;
  Point relativeEnd() const;

  void writeTrailKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;
  void finishRevive(ReviveContext& ctx) override;

 protected:
  void renderOwn(DisplayList& out) const override;
};

}  // namespace qs
