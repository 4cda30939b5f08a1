// Helpers for the engine's tests: an engine on the test platform, elements
// made the way the tools make them, and pointer input at scene points.
#pragma once

#include <memory>

#include "canvas/ellipse.h"
#include "canvas/path.h"
#include "canvas/rect.h"
#include "core/drawing_engine.h"
#include "platform/test_platform.h"

namespace qs::testing_support {

// A stroke path of the given kind through scene points, its own
// coordinates the scene's, as the drawing tools make it; not on a canvas.
inline std::shared_ptr<Path> strokePath(const std::string& id, const std::vector<Point>& points,
                                        const char* kind = "line", bool closed = false) {
  auto p = std::make_shared<Path>();
  PathCommands commands;
  for (size_t i = 0; i < points.size(); ++i) {
    commands.emplace_back(i ? 'L' : 'M', std::initializer_list<double>{points[i].x, points[i].y});
  }
  if (closed) commands.emplace_back('Z', std::initializer_list<double>{});
  p->setCommands(commands);
  p->setCenterPoint(p->geometryCenter());
  p->fill = Paint::null();
  p->stroke = Paint::colour("#f0f0f4");
  p->props.set(SceneProp::qsId, Json(id));
  p->props.set(SceneProp::qsKind, Json(kind));
  return p;
}

// Whether every element of the stored scene has a box and an outline of
// numbers: the writer stores a number that is not finite as null.
inline bool storedGeometryIsFinite(DrawingEngine& e) {
  const Json scene = e.sceneObject();
  for (const Json& r : scene.find("objects")->asArray()) {
    for (const char* key : {"left", "top", "width", "height"}) {
      const Json* v = r.find(key);
      if (!v || !v->isNumber()) return false;
    }
    if (const Json* path = r.find("path"); path && path->isArray()) {
      for (const Json& command : path->asArray()) {
        if (!command.isArray()) return false;
        const Json::Array& parts = command.asArray();
        for (size_t i = 1; i < parts.size(); ++i) {
          if (!parts[i].isNumber()) return false;
        }
      }
    }
  }
  return true;
}

struct EngineFixture {
  std::shared_ptr<TestPlatform> platform = std::make_shared<TestPlatform>();
  std::unique_ptr<DrawingEngine> engine = std::make_unique<DrawingEngine>(platform);
  int notifications = 0;

  EngineFixture() {
    engine->on([this] { ++notifications; });
  }

  // A rectangle whose outer stroke corner is at (left, top), like the drag
  // tools make it.
  std::shared_ptr<Rect> addRect(double left, double top, double w, double h, const char* fill = "transparent",
                                double stroke = 3, const char* kind = "rect") {
    auto r = std::make_shared<Rect>();
    r->originX = OriginX::Left;
    r->originY = OriginY::Top;
    r->left = left;
    r->top = top;
    r->width = w - stroke;
    r->height = h - stroke;
    r->strokeWidth = stroke;
    r->stroke = Paint::colour("#f0f0f4");
    r->fill = Paint::colour(fill);
    engine->tag(*r, kind);
    engine->canvas.add(r);
    return r;
  }

  std::shared_ptr<Ellipse> addEllipse(double left, double top, double w, double h) {
    auto e = std::make_shared<Ellipse>();
    e->originX = OriginX::Left;
    e->originY = OriginY::Top;
    e->left = left;
    e->top = top;
    e->rx = w / 2;
    e->ry = h / 2;
    e->width = w;
    e->height = h;
    e->strokeWidth = 0;
    e->stroke = Paint::colour("#f0f0f4");
    e->fill = Paint::colour("transparent");
    engine->tag(*e, "circle");
    engine->canvas.add(e);
    return e;
  }

  // Input at a scene point under the current viewport (the host sits at
  // the window's top-left corner).
  PointerInput at(Point scene, int button = 0) const {
    PointerInput e;
    e.local = engine->canvas.localFromScene(scene);
    e.client = e.local;
    e.button = button;
    e.buttons = button == 0 ? 1 : button == 1 ? 4 : 2;
    return e;
  }

  void press(Point scene, int button = 0) { engine->pointerDown(at(scene, button)); }
  void move(Point scene, int buttons = 1) {
    PointerInput e = at(scene);
    e.buttons = buttons;
    engine->pointerMove(e);
  }
  void release(Point scene) {
    PointerInput e = at(scene);
    e.buttons = 0;
    engine->pointerUp(e);
  }
  void drag(Point from, Point to, int steps = 4) {
    press(from);
    for (int i = 1; i <= steps; ++i) {
      move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    }
    release(to);
  }
};

}  // namespace qs::testing_support
