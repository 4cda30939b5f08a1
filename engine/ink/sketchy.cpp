#include "ink/sketchy.h"

#include <cmath>

#include "ink/ink_length.h"
#include "ink/ink_random.h"
#include "ink/path_text.h"

namespace qs {

RoughOptions roughPreset(int level) {
  if (level == 1) return {0.65, 0.5, 1.2, std::nullopt};
  if (level == 2) return {1.8, 1.5, 3, std::nullopt};
  return {1, 1, 2, std::nullopt};
}

namespace {

// One edge from (x1, y1) to (x2, y2): seven draws, in this order, the
// arithmetic exactly as written.
void sketchyEdge(PathCommands& out, char letter, Point a, Point b, const RoughOptions& o, PolygonRandom& random) {
  const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  const double R = o.roughness;
  const double B = o.bowing;
  const double M = o.maxRandomnessOffset;

  const double L2 = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
  const double L = std::sqrt(L2);
  double gain;
  if (L < 200) {
    gain = 1;
  } else if (L > 500) {
    gain = 0.4;
  } else {
    gain = (-0.0016668 * L) + 1.233334;
  }
  double offset = M;
  if (offset * offset * 100 > L2) offset = L / 10;

  auto offsetDraw = [&](double bound) {
    const double u = random.next();
    return (R * gain) * (u * (bound - (-bound)) + (-bound));
  };

  const double f = 0.2 + 0.2 * random.next();  // draw 1
  double bx = ((B * M) * (y2 - y1)) / 200;
  double by = ((B * M) * (x1 - x2)) / 200;
  bx = offsetDraw(bx);  // draw 2
  by = offsetDraw(by);  // draw 3
  const double c1x = ((bx + x1) + ((x2 - x1) * f)) + offsetDraw(offset);        // draw 4
  const double c1y = ((by + y1) + ((y2 - y1) * f)) + offsetDraw(offset);        // draw 5
  const double c2x = ((bx + x1) + ((2 * (x2 - x1)) * f)) + offsetDraw(offset);  // draw 6
  const double c2y = ((by + y1) + ((2 * (y2 - y1)) * f)) + offsetDraw(offset);  // draw 7

  out.push_back(moveOrLine(letter, x1, y1));
  out.push_back(curve(c1x, c1y, c2x, c2y, x2, y2));
}

// The edges of the sketchy polygon, `later` the letter of every edge's
// start after the first.
PathCommands sketchyEdges(const std::vector<Point>& points, const RoughOptions& options, char later) {
  PathCommands out;
  const size_t n = points.size();
  if (n < 2) return out;
  out.reserve(n * 2 + 1);
  PolygonRandom random(options.seed);
  if (n == 2) {
    sketchyEdge(out, 'M', points[0], points[1], options, random);
    return out;
  }
  for (size_t i = 0; i + 1 < n; ++i) sketchyEdge(out, i == 0 ? 'M' : later, points[i], points[i + 1], options, random);
  sketchyEdge(out, later, points[n - 1], points[0], options, random);
  return out;
}

}  // namespace

std::string sketchyPolygon(const std::vector<Point>& points, const RoughOptions& options) {
  const PathCommands edges = sketchyEdges(points, options, 'M');
  if (!finiteCommands(edges)) return {};
  std::string text = sketchyText(edges);
  if (!text.empty()) text.pop_back();
  return text;
}

PathCommands roughPolygonCommands(const std::vector<Point>& points, int level, std::optional<double> seed) {
  if (level == 0 || points.size() < 2) return {};
  RoughOptions options = roughPreset(level);
  options.seed = seed;
  PathCommands out = sketchyEdges(points, options, 'L');
  out.push_back(closePath());
  if (!finiteCommands(out)) return {};
  return out;
}

std::string roughPolygonPath(const std::vector<Point>& points, int level, std::optional<double> seed) {
  return sketchyText(roughPolygonCommands(points, level, seed));
}

PathCommands wobbleClosedCommands(const std::vector<Point>& points, int level, std::optional<double> seed) {
  const size_t n = points.size();
  if (n == 0) return {};
  InkRandom random = InkRandom::seedOr17(seed);
  const double A = level == 1 ? 1.25 : 2.6;
  // The drift of the second trace uses the seed passed in (0 stays 0); a
  // missing seed drifts as 17, the value the generator starts from.
  const double drift = seed ? *seed : 17;
  const int passes = level == 2 ? 2 : 1;
  // The moved points of a pass (kept between calls: no allocation per call).
  thread_local std::vector<Point> q;
  q.resize(n);
  PathCommands out;
  out.reserve((n + 2) * static_cast<size_t>(passes));
  double largest = 0, notFinite = 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t k = 0; k < n; ++k) {
      const Point prev = points[k == 0 ? n - 1 : k - 1];
      const Point next = points[k + 1 == n ? 0 : k + 1];
      const double dx = next.x - prev.x;
      const double dy = next.y - prev.y;
      double d = inkLength(dx, dy);
      if (d == 0) d = 1;
      double f = random.next() * A;
      if (pass == 1) f = f + (std::sin((static_cast<double>(k) * 0.7) + drift) * A) * 0.5;
      q[k] = {points[k].x - (dy / d) * f, points[k].y + (dx / d) * f};
      largest = std::fmax(largest, std::fmax(std::fabs(q[k].x), std::fabs(q[k].y)));
      notFinite += q[k].x * 0 + q[k].y * 0;
    }
    // The curve's numbers are sums of the moved points and sixths of their
    // differences: finite whenever the points are finite and below a quarter
    // of the double range.
    if (notFinite != 0 || !(largest < 4e307)) return {};
    out.push_back(moveOrLine('M', q[0].x, q[0].y));
    for (size_t e = 0; e < n; ++e) {
      const size_t r = e + 1 == n ? 0 : e + 1;
      const Point T = q[e == 0 ? n - 1 : e - 1];
      const Point C = q[e];
      const Point R = q[r];
      const Point I = q[r + 1 == n ? 0 : r + 1];
      out.push_back(curve(C.x + (R.x - T.x) / 6, C.y + (R.y - T.y) / 6, R.x - (I.x - C.x) / 6, R.y - (I.y - C.y) / 6,
                          R.x, R.y));
    }
    out.push_back(closePath());
  }
  return out;
}

std::string wobbleClosedPath(const std::vector<Point>& points, int level, std::optional<double> seed) {
  return spacedText(wobbleClosedCommands(points, level, seed));
}

int ellipsePointCount(double w, double h) {
  double n = std::ceil((M_PI * (w + h)) / 32);
  if (!(n >= 24)) n = 24;  // also for a size that is not a number
  if (n > 160) n = 160;
  return static_cast<int>(n);
}

PathCommands roughEllipseCommands(double w, double h, int level, std::optional<double> seed) {
  if (level == 0) return {};
  const int n = ellipsePointCount(w, h);
  // The points of a call (kept between calls: no allocation per call).
  thread_local std::vector<Point> points;
  points.resize(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double a = ((static_cast<double>(k) * 2) * M_PI) / n;
    points[static_cast<size_t>(k)] = {(w / 2) + (std::cos(a) * w) / 2, (h / 2) + (std::sin(a) * h) / 2};
  }
  return wobbleClosedCommands(points, level, seed);
}

std::string roughEllipsePath(double w, double h, int level, std::optional<double> seed) {
  return spacedText(roughEllipseCommands(w, h, level, seed));
}

std::vector<Point> jitterPolyline(const std::vector<Point>& points, int level, std::optional<double> seed) {
  if (level == 0 || points.size() < 3) return points;
  const double A = level == 1 ? 0.8 : 2.5;
  InkRandom random = InkRandom::plainSeed(seed);
  std::vector<Point> out = points;
  for (size_t i = 1; i + 1 < out.size(); ++i) {
    out[i].x = out[i].x + random.next() * A;
    out[i].y = out[i].y + random.next() * A;
    if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y)) return points;
  }
  return out;
}

}  // namespace qs
