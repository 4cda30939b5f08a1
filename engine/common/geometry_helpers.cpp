/*
 * Computes the point, polygon and stroke geometry declared in the header, with no state between
 * calls. Lengths of zero are caught before a division, so repeated points and segments without
 * length still give finite results for finite input. Path text is built by appending to one
 * string, in shortest or two-decimal form depending on the radius. Stroke simplification and the
 * public distance function share one squared distance to a segment.
 */
#include "common/geometry_helpers.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"

namespace qs {

Point snapToAngleStep(Point o, Point p, double stepDegrees) {
  const double d = std::hypot(p.x - o.x, p.y - o.y);
  double a = std::atan2(p.y - o.y, p.x - o.x);
  const double s = stepDegrees * M_PI / 180;
  // Rounds the angle to a whole number of steps. With 45 degree steps, 21.8 degrees is 0.48 steps
  // and goes to 0, while 26.6 is 0.59 and goes to 45. A step of zero would divide by zero, so the
  // angle then stays.
  if (s != 0) a = s * std::floor(a / s + 0.5);
  return {o.x + std::cos(a) * d, o.y + std::sin(a) * d};
}

std::string roundedPolygonPath(const std::vector<Point>& pts, double r) {
  const size_t n = pts.size();
  if (n < 3) return "";
  std::string out;
  // Written as a negation so that a NaN radius also takes the straight-edge branch.
  if (!(r > 0)) {
    auto point = [&](char letter, Point p) {
      out += letter;
      out += ' ';
      appendNumberText(out, p.x);
      out += ' ';
      appendNumberText(out, p.y);
    };
    point('M', pts[0]);
    for (size_t i = 1; i < n; ++i) {
      out += ' ';
      point('L', pts[i]);
    }
    out += " Z";
    return out;
  }
  auto fixed = [&](double v) { out += fixedText(v, 2); };
  for (size_t i = 0; i < n; ++i) {
    const Point a = pts[(i + n - 1) % n], o = pts[i], b = pts[(i + 1) % n];
    const Point u{o.x - a.x, o.y - a.y}, v{b.x - o.x, b.y - o.y};
    double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
    // A repeated point gives an edge of length 0. Dividing by 1 instead keeps the zero vector
    // zero, so the cut on that side stays on the corner.
    if (lu == 0) lu = 1;
    if (lv == 0) lv = 1;
    // At half an edge the cuts from its two ends meet but can't cross: on edges of 100, a radius
    // of 80 becomes 50.
    const double m = std::min({r, lu / 2, lv / 2});
    const Point h{o.x - u.x * m / lu, o.y - u.y * m / lu};
    const Point g{o.x + v.x * m / lv, o.y + v.y * m / lv};
    if (i == 0) {
      out += "M ";
    } else {
      out += " L ";
    }
    fixed(h.x);
    out += ' ';
    fixed(h.y);
    out += " Q ";
    fixed(o.x);
    out += ' ';
    fixed(o.y);
    out += ' ';
    fixed(g.x);
    out += ' ';
    fixed(g.y);
  }
  out += " Z";
  return out;
}

std::vector<Point> regularPolygon(double cx, double cy, double r, int n) {
  std::vector<Point> out;
  if (n <= 0) return out;
  out.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    // Starts a quarter turn back, which is up where y grows downwards.
    const double t = -M_PI / 2 + k * 2 * M_PI / n;
    out.push_back({cx + std::cos(t) * r, cy + std::sin(t) * r});
  }
  return out;
}

PathCommands polylinePathCommands(const std::vector<Point>& points) {
  PathCommands out;
  if (points.empty()) {
    out.emplace_back('M', std::initializer_list<double>{0, 0});
    return out;
  }
  out.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    out.emplace_back(i == 0 ? 'M' : 'L', std::initializer_list<double>{points[i].x, points[i].y});
  }
  return out;
}

namespace {

double squaredSegmentDistance(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Stays at a when the segment has no length or the projection falls before its start.
  Point q = a;
  if (len2 > 0) {
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    if (t > 1) {
      q = b;
    } else if (t > 0) {
      q = {a.x + t * dx, a.y + t * dy};
    }
  }
  return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}

}  // namespace

std::vector<size_t> simplifyStroke(const std::vector<Point>& pts, double epsilon) {
  const size_t n = pts.size();
  std::vector<size_t> keep;
  if (n < 3) {
    for (size_t i = 0; i < n; ++i) keep.push_back(i);
    return keep;
  }
  keep = {0, n - 1};
  // An explicit stack keeps long strokes off the call stack.
  std::vector<std::pair<size_t, size_t>> spans{{0, n - 1}};
  const double limit = epsilon * epsilon;
  while (!spans.empty()) {
    // Copies the pair, as the pop below destroys the entry it came from.
    const auto [i, j] = spans.back();
    spans.pop_back();
    double best = 0;
    size_t k = 0;
    for (size_t m = i + 1; m < j; ++m) {
      const double d = squaredSegmentDistance(pts[m], pts[i], pts[j]);
      // The strict comparison keeps the first of several equally far points.
      if (d > best) {
        best = d;
        k = m;
      }
    }
    // Index 0 is never inside a span, so k == 0 means that no point lies off the segment. The
    // split point becomes an end of both halves and isn't tested again, so no index is kept twice.
    if (k != 0 && best > limit) {
      keep.push_back(k);
      spans.emplace_back(k, j);
      spans.emplace_back(i, k);
    }
  }
  // Split points arrive in the order of the splits, not along the stroke.
  std::sort(keep.begin(), keep.end());
  return keep;
}

double distanceToSegment(Point p, Point a, Point b) { return std::sqrt(squaredSegmentDistance(p, a, b)); }

}  // namespace qs
