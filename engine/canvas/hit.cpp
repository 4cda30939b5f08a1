/*
 * Decides whether a small square around a point touches what an object paints, and supplies
 * outlines and corners for such tests. paintsNear multiplies the matrices down through groups, so
 * the point and the square stay in screen units throughout. For other objects paintedShape
 * flattens the outline into polylines already mapped to the screen, and squareMeetsPainted tests
 * the point against the interior and the edges against the square. Pictures with an alpha mask go
 * through pictureMeets instead. Nothing is remembered between calls.
 */
#include "canvas/hit.h"

#include <algorithm>
#include <cmath>

#include "canvas/circle.h"
#include "canvas/ellipse.h"
#include "canvas/group.h"
#include "canvas/image.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "canvas/rect.h"
#include "canvas/text.h"

namespace qs {

namespace {

// Straight pieces for each Bezier segment or rounded corner, whatever its size.
constexpr int kCurveSteps = 16;
constexpr int kEllipseSteps = 64;

void addBox(std::vector<Polyline2>& out, const Matrix& m, double x, double y, double w, double h) {
  Polyline2 ring;
  ring.closed = true;
  // Each corner is mapped by itself, so a rotated or skewed box becomes a parallelogram and not
  // its upright bounds.
  ring.points = {m.apply({x, y}), m.apply({x + w, y}), m.apply({x + w, y + h}), m.apply({x, y + h})};
  out.push_back(std::move(ring));
}

void addRoundedRect(std::vector<Polyline2>& out, const Matrix& m, double w, double h, double rx, double ry) {
  if (rx <= 0 || ry <= 0) {
    addBox(out, m, -w / 2, -h / 2, w, h);
    return;
  }
  Polyline2 ring;
  ring.closed = true;
  // k is measured from the box's corner: each control point lies k times the radius away from it
  // along the side.
  const double x = -w / 2, y = -h / 2, k = kCornerControl;
  auto corner = [&](Point a, Point c1, Point c2, Point b) {
    // Both ends are included, so each corner gives 17 points. The straight sides are simply the
    // joins between one corner and the next, and the closed flag supplies the last.
    for (int i = 0; i <= kCurveSteps; ++i) ring.points.push_back(m.apply(cubicPoint(a, c1, c2, b, double(i) / kCurveSteps)));
  };
  corner({x + w - rx, y}, {x + w - k * rx, y}, {x + w, y + k * ry}, {x + w, y + ry});
  corner({x + w, y + h - ry}, {x + w, y + h - k * ry}, {x + w - k * rx, y + h}, {x + w - rx, y + h});
  corner({x + rx, y + h}, {x + k * rx, y + h}, {x, y + h - k * ry}, {x, y + h - ry});
  corner({x, y + ry}, {x, y + k * ry}, {x + k * rx, y}, {x + rx, y});
  out.push_back(std::move(ring));
}

// Steps of a whole turn of an ellipse whose larger radius is r, each
// within `flatness` of the curve (a chord of angle t lies r (1 - cos t/2),
// about r t² / 8, inside it), at least kEllipseSteps and at most 8192.
int turnSteps(double r, double flatness) {
  // The negated comparisons also catch NaN. Radius and flatness share the object's own units, as
  // the matrix's scale is not looked at here.
  if (!(flatness > 0) || !(r > 0) || !std::isfinite(r)) return kEllipseSteps;
  const double step = std::sqrt(8 * flatness / r);
  // Radius 1000 with flatness 0.1 gives a step of about 0.0283 and so 223 steps; radius 50 would
  // need 50 and gets 64. Clamping before the cast keeps a huge count from overflowing int.
  return static_cast<int>(std::clamp(std::ceil(2 * M_PI / step), double(kEllipseSteps), 8192.0));
}

void addArc(std::vector<Polyline2>& out, const Matrix& m, double rx, double ry, double start, double end, bool ccw,
            bool closed, int turn_steps = kEllipseSteps) {
  Polyline2 ring;
  ring.closed = closed;
  double sweep = end - start;
  // From here the sweep is measured along the drawing direction. From 0 to a quarter turn
  // anticlockwise it is minus a quarter, which becomes three quarters below; of 64 steps a turn,
  // 48 are used.
  if (ccw) sweep = -sweep;
  // As a 2-D context draws arcs: a sweep of a whole turn or more is a full
  // ellipse; otherwise the angle is brought into one turn.
  const double turn = 2 * M_PI;
  if (!(std::fabs(sweep) < turn)) {
    sweep = turn;
  } else {
    sweep = std::fmod(sweep, turn);
    if (sweep < 0) sweep += turn;
  }
  const double dir = ccw ? -1 : 1;
  // Steps are shared out by the angle covered, with at least 4 so that a short arc still has a
  // shape.
  const int steps = std::max(4, static_cast<int>(std::ceil(turn_steps * sweep / turn)));
  // The unit circle walked by turning one point by the step angle, which
  // spares a sine and a cosine a step; the ends are taken exactly.
  const double step = dir * sweep / steps;
  const double c = std::cos(step), s = std::sin(step);
  double x = std::cos(start), y = std::sin(start);
  ring.points.reserve(static_cast<size_t>(steps) + 1);
  for (int i = 0; i < steps; ++i) {
    ring.points.push_back(m.apply({rx * x, ry * y}));
    // The new y needs the old x, hence the temporary. The turning is done on the unit circle and
    // the radii applied afterwards, as a turned point of an ellipse would leave it.
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
  }
  // Computing the last point from its angle keeps the rounding built up over the steps out of the
  // arc's end.
  const double end_angle = start + dir * sweep;
  ring.points.push_back(m.apply({rx * std::cos(end_angle), ry * std::sin(end_angle)}));
  out.push_back(std::move(ring));
}

void addPath(std::vector<Polyline2>& out, const Matrix& m, const PathCommands& commands, Point offset) {
  Polyline2 current;
  // The pen and the subpath's start are kept in the object's plane, while the collected points are
  // already mapped by the matrix.
  Point at{0, 0};
  Point start{0, 0};
  auto flush = [&](bool closed) {
    // A subpath of one point is kept; squareMeetsPainted tests it as a dot.
    if (current.points.size() >= 1) {
      current.closed = closed;
      out.push_back(std::move(current));
    }
    current = Polyline2{};
  };
  auto local = [&](double x, double y) { return Point{x - offset.x, y - offset.y}; };
  for (const PathCommand& c : commands) {
    switch (c.op) {
      case 'M':
        flush(false);
        at = start = local(c[0], c[1]);
        current.points.push_back(m.apply(at));
        break;
      case 'L':
        // After a close the collected points are empty but the pen stands at the old start, so a
        // drawing command without a new move must put that point in first.
        if (current.points.empty()) current.points.push_back(m.apply(at));
        at = local(c[0], c[1]);
        current.points.push_back(m.apply(at));
        break;
      case 'C': {
        if (current.points.empty()) current.points.push_back(m.apply(at));
        const Point p1 = local(c[0], c[1]), p2 = local(c[2], c[3]), p3 = local(c[4], c[5]);
        // Counting starts at 1 because the segment's first point is already in the list.
        for (int i = 1; i <= kCurveSteps; ++i) current.points.push_back(m.apply(cubicPoint(at, p1, p2, p3, double(i) / kCurveSteps)));
        at = p3;
        break;
      }
      case 'Q': {
        if (current.points.empty()) current.points.push_back(m.apply(at));
        const Point p1 = local(c[0], c[1]), p2 = local(c[2], c[3]);
        for (int i = 1; i <= kCurveSteps; ++i) current.points.push_back(m.apply(quadPoint(at, p1, p2, double(i) / kCurveSteps)));
        at = p2;
        break;
      }
      case 'Z':
        if (!current.points.empty()) {
          flush(true);
          at = start;
        }
        break;
      default:
        break;
    }
  }
  flush(false);
}

bool strokes(const CanvasObject& o) {
  return o.stroke.kind == Paint::Kind::Text && o.stroke.paints() && o.strokeWidth > 0;
}

// The factor by which `m` scales lengths, on average over directions.
double lengthScale(const Matrix& m) { return std::sqrt(std::fabs(m.determinant())); }

// A decoded picture with an alpha mask paints where the mask is visible
// (and on its border); transparent areas are clicked through.
bool pictureMeets(const Image& image, const Matrix& m, PaintedShape s, Point p, double r) {
  const AlphaMask* mask = image.picture ? image.picture->picture().mask.get() : nullptr;
  if (!mask) return squareMeetsPainted(s, p, r);
  // The border is tested with the fill switched off, since the mask says nothing about the stroke
  // and the interior must not count yet.
  if (s.strokeHalfWidth > 0) {
    PaintedShape border = s;
    border.fills = false;
    if (squareMeetsPainted(border, p, r)) return true;
  }
  const double scale = lengthScale(m);
  const double naturalW = image.picture->picture().width;
  const double naturalH = image.picture->picture().height;
  // A matrix without area cannot be inverted and an empty picture has no fractions, so the plain
  // box decides.
  if (!(scale > 0) || !(naturalW > 0) || !(naturalH > 0)) return squareMeetsPainted(s, p, r);
  const Point q = m.inverted().apply(p);
  // The scale is an average over directions, so under uneven scaling or skew the square's size in
  // the picture is approximate.
  const double reach = r / scale;
  // The square in the picture's own pixels, limited to the shown part.
  const double x0 = std::max(q.x - reach, -image.width / 2), x1 = std::min(q.x + reach, image.width / 2);
  const double y0 = std::max(q.y - reach, -image.height / 2), y1 = std::min(q.y + reach, image.height / 2);
  if (x0 > x1 || y0 > y1) return false;
  // Moves the origin from the centre of the shown part to the corner of the whole picture. With
  // width 100, cropX 20 and a natural width of 200, x = -50 becomes 20, or 0.1 of the picture, and
  // x = 50 becomes 120, or 0.6.
  const double sx = image.cropX + image.width / 2, sy = image.cropY + image.height / 2;
  return mask->anyVisible((x0 + sx) / naturalW, (y0 + sy) / naturalH, (x1 + sx) / naturalW, (y1 + sy) / naturalH);
}

}  // namespace

// The outlines are centred on the object's origin and then mapped by m. Only ellipses and circles
// use the flatness. Groups and kept records give an empty list; paintsNear visits a group's
// members itself.
std::vector<Polyline2> flattenOutline(const CanvasObject& o, const Matrix& m, double flatness) {
  std::vector<Polyline2> out;
  switch (o.type()) {
    case ObjectType::Rect: {
      const auto& r = static_cast<const Rect&>(o);
      // A radius stops at half its side: width 40 with rx 30 gives 20. The inner max keeps the
      // upper bound from falling below the lower one, which std::clamp does not allow.
      addRoundedRect(out, m, o.width, o.height, std::clamp(r.rx, 0.0, std::max(0.0, o.width / 2)),
                     std::clamp(r.ry, 0.0, std::max(0.0, o.height / 2)));
      break;
    }
    case ObjectType::Ellipse: {
      const auto& e = static_cast<const Ellipse&>(o);
      const double rx = std::fabs(e.rx), ry = std::fabs(e.ry);
      addArc(out, m, rx, ry, 0, 2 * M_PI, false, true, turnSteps(std::max(rx, ry), flatness));
      break;
    }
    case ObjectType::Circle: {
      const auto& c = static_cast<const Circle&>(o);
      const double r = std::fabs(c.radius);
      // A partial circle is closed too, by the chord between its ends.
      addArc(out, m, r, r, degreesToRadians(c.startAngle), degreesToRadians(c.endAngle), c.counterClockwise, true,
             turnSteps(r, flatness));
      break;
    }
    case ObjectType::Triangle: {
      Polyline2 ring;
      ring.closed = true;
      ring.points = {m.apply({-o.width / 2, o.height / 2}), m.apply({0, -o.height / 2}), m.apply({o.width / 2, o.height / 2})};
      out.push_back(std::move(ring));
      break;
    }
    case ObjectType::Line: {
      const auto& l = static_cast<const Line&>(o);
      // The origin is the line's midpoint, so the far end is the start mirrored through it.
      const Point s = l.relativeStart();
      out.push_back({{m.apply(s), m.apply({-s.x, -s.y})}, false});
      break;
    }
    case ObjectType::Polyline:
    case ObjectType::Polygon: {
      const auto& p = static_cast<const PolyObject&>(o);
      Polyline2 ring;
      ring.closed = o.type() == ObjectType::Polygon;
      const Point c = p.geometryCenter();
      for (Point q : p.points) ring.points.push_back(m.apply({q.x - c.x, q.y - c.y}));
      if (!ring.points.empty()) out.push_back(std::move(ring));
      break;
    }
    case ObjectType::Path: {
      const auto& p = static_cast<const Path&>(o);
      addPath(out, m, p.commands(), p.geometryCenter());
      break;
    }
    case ObjectType::IText:
    case ObjectType::Textbox: {
      const auto& t = static_cast<const Text&>(o);
      // A text's box takes presses all over.
      if (const Point pad = o.outerPad(); pad.x > 0 || pad.y > 0) {
        addBox(out, m, -(o.width + pad.x) / 2, -(o.height + pad.y) / 2, o.width + pad.x, o.height + pad.y);
      }
      double y = -o.height / 2;
      for (size_t i = 0; i < t.lines().size(); ++i) {
        const auto& line = t.lines()[i];
        // Any alignment other than center and right starts at the left edge.
        double x = -o.width / 2;
        if (t.textAlign == "center") x = -line.width / 2;
        if (t.textAlign == "right") x = o.width / 2 - line.width;
        // An empty line gets no box but still moves the next one down.
        if (line.width > 0) addBox(out, m, x, y, line.width, line.height);
        // The line height factor spaces lines apart and is left off the last: two lines of 20 with
        // a factor of 1.5 start at 0 and 30 and end at 50.
        y += i + 1 < t.lines().size() ? line.height * t.lineHeight : line.height;
      }
      break;
    }
    case ObjectType::Image:
      addBox(out, m, -o.width / 2, -o.height / 2, o.width, o.height);
      break;
    case ObjectType::Group:
    case ObjectType::Kept:
      break;
  }
  return out;
}

PaintedShape paintedShape(const CanvasObject& o, const Matrix& m) {
  PaintedShape s;
  s.outline = flattenOutline(o, m);
  const bool text = o.type() == ObjectType::IText || o.type() == ObjectType::Textbox;
  if (o.type() == ObjectType::Image) {
    // A picture paints its whole box, save where its alpha mask says it is
    // transparent (see paintsNear); one that is not decoded, its box.
    s.fills = true;
  } else if (text) {
    s.fills = o.fill.paints();
  } else if (o.type() != ObjectType::Line) {
    s.fills = o.fill.paints();
  }
  // The rule applies to all outlines of the shape together, so an inner subpath can cut a hole.
  s.evenOdd = o.fillRule == FillRule::EvenOdd;
  if (!text && strokes(o)) {
    // A uniform stroke keeps its width in the scene; `m` then still carries
    // the zoom, which the caller folds in through the parent's scale.
    s.strokeHalfWidth = o.strokeWidth / 2 * lengthScale(m);
  }
  if (!o.backgroundColor.empty()) {
    // The background box joins the object's own outlines, and the shape then counts as filled even
    // when its fill paints nothing.
    addBox(s.outline, m, -o.width / 2, -o.height / 2, o.width, o.height);
    s.fills = true;
  }
  return s;
}

bool segmentMeetsBox(Point a, Point b, const Box& box) {
  // Liang-Barsky clipping of the segment against the box.
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.left, box.right() - a.x, a.y - box.top, box.bottom() - a.y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: the segment is either wholly outside it or not limited by it. A
    // segment of no length passes here for all four sides, which makes the test one of a point in
    // the box. Touching the border counts.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}

bool insidePolylines(const std::vector<Polyline2>& rings, Point p, bool evenOdd) {
  int winding = 0;
  int crossings = 0;
  for (const auto& ring : rings) {
    const auto& pts = ring.points;
    const size_t n = pts.size();
    // Fewer than three points enclose no area.
    if (n < 3) continue;
    for (size_t i = 0; i < n; ++i) {
      const Point a = pts[i];
      // The wrap closes open lines as well, as filling does.
      const Point b = pts[(i + 1) % n];
      // Counts crossings of a ray going right from p. Taking <= at both ends counts a vertex
      // shared by two edges once when the outline passes through it, and skips level edges, so the
      // division below never has a zero divisor.
      if ((a.y <= p.y) != (b.y <= p.y)) {
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > p.x) {
          ++crossings;
          winding += b.y > a.y ? 1 : -1;
        }
      }
    }
  }
  // Inside two nested squares drawn the same way there are 2 crossings and a winding of 2: outside
  // by the even-odd rule, inside by the nonzero one.
  return evenOdd ? (crossings % 2) == 1 : winding != 0;
}

bool squareMeetsPainted(const PaintedShape& s, Point p, double r) {
  // Covers a square lying deep inside the fill, where no edge comes near it.
  if (s.fills && insidePolylines(s.outline, p, s.evenOdd)) return true;
  const double reach = r + (s.strokeHalfWidth > 0 ? s.strokeHalfWidth : 0);
  if (!s.fills && s.strokeHalfWidth <= 0) return false;
  // A filled interior reaches the square where its edge does; a stroke
  // reaches it where its band does.
  const double grow = s.strokeHalfWidth > 0 ? reach : r;
  // The square is grown by half the stroke instead of widening the line: r = 3 with a stroke of 4
  // gives a box 10 wide.
  const Box box{p.x - grow, p.y - grow, 2 * grow, 2 * grow};
  for (const auto& line : s.outline) {
    const auto& pts = line.points;
    if (pts.size() == 1 && segmentMeetsBox(pts[0], pts[0], box)) return true;
    // Filling joins the ends of an open line, so that edge counts when the shape is filled; on an
    // unfilled open line the gap is not hit. Two points need no closing edge, as it would repeat
    // the only one.
    const bool closeIt = line.closed || s.fills;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      if (segmentMeetsBox(pts[i], pts[i + 1], box)) return true;
    }
    if (closeIt && pts.size() > 2 && segmentMeetsBox(pts.back(), pts.front(), box)) return true;
  }
  return false;
}

bool paintsNear(const CanvasObject& o, const Matrix& parentToScreen, Point p, double r) {
  // This also ends the search for a hidden or fully transparent group, whatever its members are
  // like.
  if (!o.visible || !(o.opacity > 0)) return false;
  const Matrix m = multiply(parentToScreen, o.ownMatrix());
  if (o.type() == ObjectType::Group) {
    const auto& g = static_cast<const Group&>(o);
    if (!o.backgroundColor.empty()) {
      PaintedShape back;
      addBox(back.outline, m, -o.width / 2, -o.height / 2, o.width, o.height);
      back.fills = true;
      if (squareMeetsPainted(back, p, r)) return true;
    }
    for (const auto& member : g.objects()) {
      // The group's full matrix becomes the parent matrix of its members, and one painted member
      // is enough.
      if (paintsNear(*member, m, p, r)) return true;
    }
    return false;
  }
  PaintedShape s = paintedShape(o, m);
  if (o.strokeUniform && s.strokeHalfWidth > 0) {
    // Measured in the parent's scale (the viewport's zoom for a top-level
    // object), not the object's own.
    s.strokeHalfWidth = o.strokeWidth / 2 * lengthScale(parentToScreen);
  }
  if (o.type() == ObjectType::Image) return pictureMeets(static_cast<const Image&>(o), m, std::move(s), p, r);
  return squareMeetsPainted(s, p, r);
}

std::array<Point, 4> sceneCorners(const CanvasObject& o) {
  const Matrix m = o.sceneMatrix();
  // The same allowance for stroke and padding as in Group::fitToMembers, here halved to run from
  // the centre.
  const double grow = o.strokeUniform ? 0 : o.strokeWidth;
  const Point pad = o.outerPad();
  const double w = (o.width + pad.x + grow) / 2, h = (o.height + pad.y + grow) / 2;
  // The corners go round the box in order, as insideQuad needs them to.
  return {m.apply({-w, -h}), m.apply({w, -h}), m.apply({w, h}), m.apply({-w, h})};
}

bool insideQuad(const std::array<Point, 4>& q, Point p) {
  bool anyPositive = false, anyNegative = false;
  for (size_t i = 0; i < 4; ++i) {
    const Point a = q[i], b = q[(i + 1) % 4];
    // The sign tells on which side of the edge p lies. Inside a convex quad the signs agree, all
    // positive or all negative depending on the direction of its corners, so a flipped object
    // works too. A point on an edge gives 0 and counts as inside.
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross > 0) anyPositive = true;
    if (cross < 0) anyNegative = true;
  }
  return !(anyPositive && anyNegative);
}

}  // namespace qs
