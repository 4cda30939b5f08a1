// Hit testing of the drawing tools and the grab.
#include <algorithm>
#include <cmath>

#include "canvas/group.h"
#include "canvas/hit.h"
#include "core/drawing_engine.h"
#include "core/element_kinds.h"

namespace qs {

namespace {

bool isGuide(const CanvasObject& o) { return o.props.has(SceneProp::isGuide); }

// Ellipses are followed to within this fraction of a screen pixel.
constexpr double kEllipseFlatness = 0.1;

bool isText(const CanvasObject& o) { return o.type() == ObjectType::IText || o.type() == ObjectType::Textbox; }

// Whether the scene point p lies on the ink the object draws, or within
// `tol` of it. `parent` maps the object's parent plane into the scene.
// With `outline` the object counts as its outline alone, drawn at its
// stroke width (or 1 without one) whether or not its stroke shows, the
// outline closed for the closed kinds; otherwise it counts as it paints:
// its fill, and its stroke where one shows. Groups count by their members.
bool onInk(const CanvasObject& o, const Matrix& parent, Point p, double tol, double zoom, bool outline) {
  const Matrix m = multiply(parent, o.ownMatrix());
  if (o.type() == ObjectType::Group) {
    for (const auto& member : static_cast<const Group&>(o).objects()) {
      if (onInk(*member, m, p, tol, zoom, false)) return true;
    }
    return false;
  }
  if (o.type() == ObjectType::Kept) return false;
  if (isText(o) || o.type() == ObjectType::Image) {
    const double w = o.width / 2, h = o.height / 2;
    return insideQuad({m.apply({-w, -h}), m.apply({w, -h}), m.apply({w, h}), m.apply({-w, h})}, p);
  }
  const bool fills = !outline && o.type() != ObjectType::Line && o.fill.paints();
  const bool stroked = outline || (o.stroke.paints() && o.strokeWidth > 0);
  if (!fills && !stroked) return false;
  const double scale = std::sqrt(std::fabs(m.determinant()));
  const double flatness = scale > 0 ? kEllipseFlatness / (zoom * scale) : 0;
  const std::vector<Polyline2> rings = flattenOutline(o, m, flatness);
  if (fills && insidePolylines(rings, p, o.fillRule == FillRule::EvenOdd)) return true;
  // The stroke's half width in the object's own plane; a uniform stroke
  // keeps its width in the parent's plane whatever the object's scale.
  const double width = o.strokeWidth > 0 ? o.strokeWidth : 1;
  const bool uniform = o.strokeUniform;
  const double half = stroked ? width / 2 : 0;
  const double parentScale = std::sqrt(std::fabs(parent.determinant()));
  const double det = std::fabs(m.determinant());
  const Matrix inverse = m.inverted();
  // A map that scales every direction alike (turns and flips included)
  // draws the stroke at one width all round.
  const bool conformal = std::fabs(m.a - m.d) <= 1e-12 * (std::fabs(m.a) + std::fabs(m.d)) &&
                         std::fabs(m.b + m.c) <= 1e-12 * (std::fabs(m.b) + std::fabs(m.c));
  const bool mirrored = std::fabs(m.a + m.d) <= 1e-12 * (std::fabs(m.a) + std::fabs(m.d)) &&
                        std::fabs(m.b - m.c) <= 1e-12 * (std::fabs(m.b) + std::fabs(m.c));
  const double evenHalf = uniform ? half * parentScale : half * scale;
  const bool closeAll = fills || (outline && elementKind(o.props.text(SceneProp::qsKind)).closed);
  // A band of half width h around a segment of the own plane is, drawn
  // through m, a band around the drawn segment whose half width keeps the
  // band's area: h × det(m) × (own length) / (drawn length).
  auto near = [&](Point a, Point b) {
    double drawnHalf = 0;
    if (half > 0) {
      if (uniform || conformal || mirrored) {
        drawnHalf = evenHalf;
      } else {
        const Point v{b.x - a.x, b.y - a.y};
        const double length = std::hypot(v.x, v.y);
        if (length > 0) {
          const Point own = inverse.applyLinear(v);
          drawnHalf = half * det * std::hypot(own.x, own.y) / length;
        } else {
          drawnHalf = half * scale;
        }
      }
    }
    return distanceToSegment(p, a, b) <= drawnHalf + tol;
  };
  for (const Polyline2& ring : rings) {
    const auto& pts = ring.points;
    if (pts.size() == 1 && near(pts[0], pts[0])) return true;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      if (near(pts[i], pts[i + 1])) return true;
    }
    if ((ring.closed || closeAll) && pts.size() > 2 && near(pts.back(), pts.front())) return true;
  }
  return false;
}

// The parent plane of a top-level element, or of a group member, in the
// scene.
Matrix parentMatrix(const CanvasObject& o) { return o.group() ? o.group()->sceneMatrix() : Matrix::identity(); }

}  // namespace

CanvasObject* DrawingEngine::findHit(Point p) const {
  // Candidates from the index: boxes grown by the largest outline tolerance.
  const double widest = std::max(1.0, canvas.maxStrokeWidth());
  const double reach = widest / 2 + 3 / getZoom();
  std::vector<CanvasObject*> candidates = canvas.objectsTouching({p.x - reach, p.y - reach, 2 * reach, 2 * reach});
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    CanvasObject* o = *it;
    if (isTransient(o) || isGuide(*o)) continue;
    if (isOutlineOnly(*o) || o->props.text(SceneProp::qsKind) == "pencil") {
      if (nearOutline(*o, p)) return o;
    } else if (insideQuad(sceneCorners(*o), p)) {
      return o;
    }
  }
  return nullptr;
}

bool DrawingEngine::isOutlineOnly(const CanvasObject& o) {
  if (o.type() == ObjectType::IText || o.type() == ObjectType::Textbox || o.type() == ObjectType::Image) return false;
  const std::string_view kind = o.props.text(SceneProp::qsKind);
  if (kind == "text" || kind == "image") return false;
  if (kind == "line" || kind == "spline" || kind == "arrow") return true;
  switch (o.fill.kind) {
    case Paint::Kind::Null:
      return true;
    case Paint::Kind::Text:
      return o.fill.text.empty() || o.fill.text == "transparent" || o.fill.text == "none";
    case Paint::Kind::Pattern:
      return false;
  }
  return true;
}

bool DrawingEngine::nearOutline(const CanvasObject& o, Point p) const {
  // The ink as drawn: the outline (the hand-drawn one of a sketchy shape,
  // every piece of an arrow) at its drawn width, and a pencil stroke's
  // filled outline. A press within 3 screen pixels of that ink counts.
  const double zoom = getZoom();
  const bool pencil = o.props.text(SceneProp::qsKind) == "pencil";
  return onInk(o, parentMatrix(o), p, 3 / zoom, zoom, !pencil && o.type() != ObjectType::Group);
}

void DrawingEngine::beginGrab(CanvasObject* element, Point p) {
  ObjectPtr shared = canvas.shared(element);
  if (!shared) return;
  grabbed = shared;
  grabLast = p;
  grabMoved = false;
  grabStart = p;
  grabStartPosition = {element->left, element->top};
  element->selectable = true;
  element->evented = true;
  canvas.setActiveObject(shared);
  canvas.requestRender(false);
  if (onGeom) onGeom();
}

void DrawingEngine::grabStep(Point p) {
  if (!grabbed || !grabLast) return;
  if (p.x == grabLast->x && p.y == grabLast->y) return;
  // Placed where the pointer puts it, as a drag of the select tool places
  // it, and snapped from there: a snap shift holds only while the pointer
  // stays within reach of the snapping place, however small the steps.
  grabbed->left = grabStartPosition.x + (p.x - grabStart.x);
  grabbed->top = grabStartPosition.y + (p.y - grabStart.y);
  grabMoved = true;
  grabLast = p;
  canvas.requestRender();
  if (settings.snapEnabled) smartSnap(grabbed.get());
  updateConnectors();
  canvas.requestRender();
  if (onGeom) onGeom();
}

void DrawingEngine::endGrab() {
  clearSnapGuides();
  ObjectPtr element = grabbed;
  const bool moved = grabMoved;
  grabbed.reset();
  grabLast.reset();
  grabMoved = false;
  if (element) canvas.setActiveObject(element);
  canvas.requestRender();
  if (moved) {
    commit();
  } else {
    emit();
  }
}

}  // namespace qs
