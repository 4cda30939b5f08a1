// The drag shape tools: rectangles, ellipses, triangles, diamonds, clouds,
// block arrows, ribbons and frames, drawn by pressing, dragging and
// releasing. The preview rebuilt on every move becomes the element on
// release.
#include <algorithm>
#include <cmath>

#include "canvas/ellipse.h"
#include "canvas/path.h"
#include "canvas/rect.h"
#include "common/geometry_helpers.h"
#include "core/drawing_engine.h"
#include "ink/sketchy.h"
#include "shapes/drag_shapes.h"
#include "shapes/shape_records.h"
#include "core/element_kinds.h"

namespace qs {

namespace {

bool isFrame(const CanvasObject& o) { return o.props.text(SceneProp::qsKind) == "frame"; }

}  // namespace

// Previews are kept out of exports and receive no events. The finished element takes events but is
// not selectable as built here.
void DragOptions::applyTo(CanvasObject& o) const {
  o.originX = OriginX::Left;
  o.originY = OriginY::Top;
  o.left = left;
  o.top = top;
  o.stroke = Paint::colour(stroke);
  o.strokeWidth = strokeWidth;
  o.strokeDashArray = strokeDashArray;
  o.fill = fill;
  o.strokeLineJoin = LineJoin::Round;
  o.strokeLineCap = LineCap::Round;
  // The chosen fill and hatch are kept beside the resolved paint in `fill`.
  o.props.set(SceneProp::qsFillColor, Json(fillColor));
  o.props.set(SceneProp::qsFillHatch, Json(fillHatch));
  o.opacity = opacity;
  o.excludeFromExport = preview;
  o.selectable = false;
  o.evented = !preview;
}

// Snapshots the current style for one element; a preview is drawn at half opacity whatever the
// style says.
DragOptions DrawingEngine::dragOptions(double x, double y, bool preview) {
  DragOptions d;
  d.left = x;
  d.top = y;
  d.stroke = style.stroke;
  d.strokeWidth = style.strokeWidth;
  d.strokeDashArray = dash();
  d.fill = resolveFill();
  d.fillColor = style.fill;
  d.fillHatch = style.fillHatch;
  d.opacity = preview ? 0.5 : style.opacity;
  d.preview = preview;
  return d;
}

// Gives the box for a drag in any direction, never with a negative size. From (10, 10) to (40, 30)
// it is 30 by 20 at (10, 10); with shift, 30 by 30 at the same corner; with shift and alt, 60 by
// 60 at (-20, -20).
Box DrawingEngine::rectFromDrag(Point start, Point current) const {
  double x = std::min(start.x, current.x);
  double y = std::min(start.y, current.y);
  double w = std::fabs(current.x - start.x);
  double h = std::fabs(current.y - start.y);
  if (shiftDown) {
    w = h = std::max(w, h);
    // The square grows from the start towards the pointer, so a drag to the left or upwards moves
    // its corner by the full side.
    x = current.x < start.x ? start.x - w : start.x;
    y = current.y < start.y ? start.y - h : start.y;
  }
  // Comes after the shift step, so w and h may already be a square's. The start becomes the
  // centre, replacing the corner worked out above.
  if (altDown) {
    x = start.x - w;
    y = start.y - h;
    w *= 2;
    h *= 2;
  }
  return {x, y, w, h};
}

// Keeps the points, level and seed the rough path was drawn from. `origin`, when given, describes
// the clean shape, which cannot be read back from the rough outline.
std::shared_ptr<Path> DrawingEngine::sloppyPolyShape(const std::vector<Point>& points, int level,
                                                     const DragOptions& options, std::optional<Json> origin) {
  const double seed = nextSeed();
  auto path = std::make_shared<Path>();
  options.applyTo(*path);
  path->setPathText(roughPolygonPath(points, level, seed));
  path->props.set(SceneProp::qsInkVersion, Json(kInkVersion));
  path->props.set(SceneProp::qsSloppy,
                  Json::object({{"level", level}, {"kind", "poly"}, {"pts", pointsJson(points)}, {"seed", seed}}));
  if (origin) path->props.set(SceneProp::qsOrigin, std::move(*origin));
  return path;
}

std::shared_ptr<Path> DrawingEngine::roundedPolyShape(const std::vector<Point>& points, double radius,
                                                      const DragOptions& options) {
  auto path = std::make_shared<Path>();
  options.applyTo(*path);
  path->setPathText(roundedPolygonPath(points, radius));
  // The points are stored unrounded, so rebuildPolyCorners() can apply another radius without
  // rounding corners twice.
  path->props.set(SceneProp::qsPoly, pointsJson(points));
  path->props.set(SceneProp::qsRoundedPoly, Json(true));
  return path;
}

// Shifts by the difference instead of assigning left and top, because the bounding box need not
// start at them: with left 0 and a box from -1, placing at 0 sets left to 1.
void DrawingEngine::placeAtBox(CanvasObject& element, double x, double y) {
  const Box box = element.boundingBox();
  element.left += x - box.left;
  element.top += y - box.top;
}

// At levels 1 and 2 the rectangle becomes a rough polygon; otherwise it is a plain Rect. The
// polygon ignores the corner radius, so the origin record keeps it as `r`.
ObjectPtr buildRectShape(DrawingEngine& engine, std::string_view, double w, double h, const DragOptions& options) {
  const DrawingStyle& style = engine.style;
  const int level = style.sloppiness;
  if (level == 1 || level == 2) {
    return engine.sloppyPolyShape({{0, 0}, {w, 0}, {w, h}, {0, h}}, level, options,
                                  Json::object({{"type", "rect"}, {"w", w}, {"h", h}, {"r", style.cornerRadius}}));
  }
  auto r = std::make_shared<Rect>();
  options.applyTo(*r);
  r->width = w;
  r->height = h;
  r->rx = style.cornerRadius;
  r->ry = style.cornerRadius;
  return r;
}

// Rough ellipses are paths that record their size and seed; clean ones are real ellipses, whose
// radii are half the box and must be set along with width and height.
ObjectPtr buildEllipseShape(DrawingEngine& engine, std::string_view, double w, double h, const DragOptions& options) {
  const int level = engine.style.sloppiness;
  if (level == 1 || level == 2) {
    const double seed = engine.nextSeed();
    auto path = std::make_shared<Path>();
    options.applyTo(*path);
    path->setPathText(roughEllipsePath(w, h, level, seed));
    path->props.set(SceneProp::qsInkVersion, Json(kInkVersion));
    path->props.set(SceneProp::qsSloppy,
                    Json::object({{"level", level}, {"kind", "ellipse"}, {"w", w}, {"h", h}, {"seed", seed}}));
    path->props.set(SceneProp::qsOrigin, Json::object({{"type", "ellipse"}, {"w", w}, {"h", h}}));
    return path;
  }
  auto e = std::make_shared<Ellipse>();
  options.applyTo(*e);
  e->rx = w / 2;
  e->ry = h / 2;
  e->width = w;
  e->height = h;
  return e;
}

ObjectPtr buildCornerShape(DrawingEngine& engine, std::string_view kind, double w, double h, const DragOptions& options) {
  const int level = engine.style.sloppiness;
  // Any kind other than "triangle" gets the four points of a diamond, each in the middle of a
  // side.
  const std::vector<Point> points = kind == "triangle"
                                        ? std::vector<Point>{{w / 2, 0}, {w, h}, {0, h}}
                                        : std::vector<Point>{{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}};
  if (level == 1 || level == 2) {
    return engine.sloppyPolyShape(points, level, options,
                                  Json::object({{"type", "poly"}, {"pts", pointsJson(points)}, {"rounded", true}}));
  }
  return engine.roundedPolyShape(points, engine.style.cornerRadius, options);
}

ObjectPtr buildDiagramShape(DrawingEngine& engine, std::string_view kind, double w, double h, const DragOptions& options) {
  return engine.diagramObject(std::string(kind), w, h, engine.style.diagram, engine.style.sloppiness, engine.nextSeed(),
                              options);
}

ObjectPtr buildFrameShape(DrawingEngine&, std::string_view, double w, double h, const DragOptions& options) {
  auto frame = std::make_shared<Rect>();
  options.applyTo(*frame);
  frame->width = w;
  frame->height = h;
  // Set after applyTo(), which would otherwise put the style's fill, stroke, width and dashes
  // back. Frames look alike whatever the style.
  frame->fill = Paint::colour("transparent");
  frame->stroke = Paint::colour("rgba(139,92,246,0.55)");
  frame->strokeWidth = 1;
  frame->strokeDashArray = std::vector<double>{6, 4};
  frame->strokeUniform = true;
  return frame;
}

// Names and numbers a new frame, then sends it behind the other elements. The name counts frames
// while the index follows the highest in use: beside two frames with indices 1 and 5 it becomes
// "Frame 3" with index 6, before normalizeFrameIndices() runs.
void placeFrame(DrawingEngine& engine, const ObjectPtr& element) {
  int others = 0;
  double highest = 0;
  for (const auto& o : engine.canvas.objects()) {
    // The new frame may already be on the canvas and must not count itself.
    if (o == element || !isFrame(*o)) continue;
    ++others;
    const Json* index = o->props.get(SceneProp::qsFrameIndex);
    // A frame without a numeric index counts as 0.
    highest = std::max(highest, index && index->isNumber() ? index->asNumber() : 0.0);
  }
  element->props.set(SceneProp::qsFrameName, Json("Frame " + std::to_string(others + 1)));
  element->props.set(SceneProp::qsFrameIndex, Json(highest + 1));
  engine.canvas.sendToBack(element.get());
  engine.normalizeFrameIndices();
}

// Looks the builder up by kind and returns null for kinds that have none.
ObjectPtr DrawingEngine::makeShape(std::string_view kind, double x, double y, double w, double h, bool preview) {
  const ShapeBuilder build = elementKind(kind).build;
  if (!build) return nullptr;
  return build(*this, kind, w, h, dragOptions(x, y, preview));
}

// Redraws a path from its stored corners with a new radius. Elements that are not paths or lack a
// point list stay untouched, and entries without numeric x and y are skipped.
void DrawingEngine::rebuildPolyCorners(CanvasObject& element, double radius) {
  const Json* poly = element.props.get(SceneProp::qsPoly);
  if (!poly || !poly->isArray() || element.type() != ObjectType::Path) return;
  std::vector<Point> points;
  for (const Json& p : poly->asArray()) {
    const Json* x = p.find("x");
    const Json* y = p.find("y");
    if (x && y && x->isNumber() && y->isNumber()) points.push_back({x->asNumber(), y->asNumber()});
  }
  const Box before = element.boundingBox();
  auto& path = static_cast<Path&>(element);
  path.setPathText(roundedPolygonPath(points, radius));
  const Box after = element.boundingBox();
  // A different radius can change the path's extent, so the element is shifted until the top left
  // of its box is back where it was.
  element.left += before.left - after.left;
  element.top += before.top - after.top;
  canvas.requestRender();
}

}  // namespace qs
