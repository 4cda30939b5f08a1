// Polylines and polygons: points joined in order; a polygon is closed.
#pragma once

#include <vector>

#include "canvas/object.h"

namespace qs {

class PolyObject : public CanvasObject {
 public:
  std::vector<Point> points;

  // Sets the points and the size and centre that follow from their box.
  void setPoints(std::vector<Point> pts);
  Point geometryCenter() const override { return center_; }

  void writeTrailKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;
  void finishRevive(ReviveContext& ctx) override;

 protected:
  void renderOwn(DisplayList& out) const override;
  virtual bool closed() const = 0;

 private:
  void measure();
  Point center_;
};

class Polyline : public PolyObject {
 public:
  ObjectType type() const override { return ObjectType::Polyline; }

 protected:
  bool closed() const override { return false; }
};

class Polygon : public PolyObject {
 public:
  ObjectType type() const override { return ObjectType::Polygon; }

 protected:
  bool closed() const override { return true; }
};

}  // namespace qs
