#include "outline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include <clipper.hpp>

namespace fonts {
namespace {

namespace cl = ClipperLib;

// Strokes are united at 1/16 of a font unit, then rounded to font units.
constexpr double kScale = 16;
// How far a pen's round ends and joins may fall short of the true circle.
constexpr double kArcTolerance = 1.1;
// Contours smaller than this (square font units) are specks and dropped.
constexpr double kSmallestArea = 60;

cl::IntPoint scaled(Point p) {
  return {cl::cInt(std::llround(p.x * kScale)), cl::cInt(std::llround(p.y * kScale))};
}

cl::Path circle(Point centre, double radius) {
  double step = 2 * std::acos(std::max(-1.0, 1 - kArcTolerance / radius));
  int n = std::max(8, int(std::ceil(2 * std::numbers::pi / step)));
  cl::Path path;
  for (int i = 0; i < n; ++i) {
    double t = 2 * std::numbers::pi * i / n;
    path.push_back(scaled({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)}));
  }
  return path;
}

// Paths in font units → simple contours in TrueType's direction. With
// `clean`, points that lie within 3/4 of a unit of the line through their
// neighbours are dropped.
Outline finish(const cl::Paths& unitPaths, bool clean) {
  cl::Paths simple;
  cl::SimplifyPolygons(unitPaths, simple, cl::pftNonZero);
  if (clean) cl::CleanPolygons(simple, 0.75);
  Outline out;
  for (cl::Path& path : simple) {
    if (path.size() < 3 || std::abs(cl::Area(path)) < kSmallestArea) continue;
    // Clipper gives outer contours counter-clockwise; TrueType wants them
    // clockwise.
    std::reverse(path.begin(), path.end());
    Contour contour;
    for (const cl::IntPoint& p : path) contour.push_back({int(p.X), int(p.Y)});
    out.push_back(std::move(contour));
  }
  // A fixed order: outer contours by their lowest, leftmost point, so that
  // the result does not hang on the order the library returns them in.
  auto lowest = [](const Contour& c) {
    return *std::min_element(c.begin(), c.end(), [](IntPoint a, IntPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  };
  std::stable_sort(out.begin(), out.end(), [&](const Contour& a, const Contour& b) {
    IntPoint la = lowest(a), lb = lowest(b);
    return la.y != lb.y ? la.y < lb.y : la.x < lb.x;
  });
  return out;
}

cl::Paths toUnits(const cl::Paths& fine) {
  cl::Paths out;
  for (const cl::Path& path : fine) {
    cl::Path unit;
    for (const cl::IntPoint& p : path) {
      cl::IntPoint q{cl::cInt(std::llround(double(p.X) / kScale)), cl::cInt(std::llround(double(p.Y) / kScale))};
      if (unit.empty() || !(unit.back() == q)) unit.push_back(q);
    }
    while (unit.size() > 1 && unit.front() == unit.back()) unit.pop_back();
    if (unit.size() >= 3) out.push_back(std::move(unit));
  }
  return out;
}

}  // namespace

Outline strokeOutline(const std::vector<Stroke>& strokes, double pen) {
  // Strokes of one pen are offset together; discs are circles of their own.
  std::map<double, std::pair<cl::Paths, cl::Paths>> byPen;  // open, closed
  cl::Paths shapes;
  for (const Stroke& stroke : strokes) {
    double radius = stroke.pen > 0 ? stroke.pen : pen;
    if (stroke.disc) {
      shapes.push_back(circle(stroke.points[0], radius));
      continue;
    }
    cl::Path path;
    for (Point p : stroke.points) path.push_back(scaled(p));
    auto& [open, closed] = byPen[radius];
    (stroke.closed ? closed : open).push_back(std::move(path));
  }
  for (auto& [radius, paths] : byPen) {
    cl::ClipperOffset offset(2.0, kArcTolerance * kScale);
    offset.AddPaths(paths.first, cl::jtRound, cl::etOpenRound);
    offset.AddPaths(paths.second, cl::jtRound, cl::etClosedLine);
    cl::Paths drawn;
    offset.Execute(drawn, radius * kScale);
    shapes.insert(shapes.end(), drawn.begin(), drawn.end());
  }
  cl::Clipper clipper;
  clipper.AddPaths(shapes, cl::ptSubject, true);
  cl::Paths united;
  clipper.Execute(cl::ctUnion, united, cl::pftNonZero, cl::pftNonZero);
  cl::CleanPolygons(united, 0.3 * kScale);
  return finish(toUnits(united), true);
}

std::uint64_t Random::next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Random::uniform() { return double(next() >> 11) * 0x1.0p-53; }

double Random::normal() {
  // Box-Muller; 1 - uniform() lies in (0, 1].
  double u = 1 - uniform(), v = uniform();
  return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
}

Outline wobbleOutline(const Outline& clean, const Wobble& wobble, std::uint64_t seed) {
  Random random(seed);
  // The drift: three plane waves per axis, with wavelengths of about a
  // third to a half of the em, so a stroke bends as a whole.
  struct Wave {
    double kx, ky, phase;
  };
  auto waves = [&]() {
    std::vector<Wave> out;
    for (int i = 0; i < 3; ++i) {
      double length = 170 + 260 * random.uniform();
      double angle = 2 * std::numbers::pi * random.uniform();
      double k = 2 * std::numbers::pi / length;
      out.push_back({k * std::cos(angle), k * std::sin(angle), 2 * std::numbers::pi * random.uniform()});
    }
    return out;
  };
  std::vector<Wave> wx = waves(), wy = waves();
  // Three waves of amplitude a have a standard deviation of a * sqrt(1.5).
  double amplitude = wobble.drift / std::sqrt(1.5);
  auto drift = [&](const std::vector<Wave>& w, double x, double y) {
    double sum = 0;
    for (const Wave& wave : w) sum += std::sin(wave.kx * x + wave.ky * y + wave.phase);
    return amplitude * sum;
  };
  cl::Paths moved;
  for (const Contour& contour : clean) {
    cl::Path path;
    for (IntPoint p : contour) {
      double x = p.x + drift(wx, p.x, p.y) + wobble.jitter * random.normal();
      double y = p.y + drift(wy, p.x, p.y) + wobble.jitter * random.normal();
      cl::IntPoint q{cl::cInt(std::llround(x)), cl::cInt(std::llround(y))};
      if (path.empty() || !(path.back() == q)) path.push_back(q);
    }
    while (path.size() > 1 && path.front() == path.back()) path.pop_back();
    if (path.size() >= 3) moved.push_back(std::move(path));
  }
  // Not cleaned again: the moved points keep their places in the outline.
  return finish(moved, false);
}

}  // namespace fonts
