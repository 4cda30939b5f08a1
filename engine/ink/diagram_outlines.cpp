#include "ink/diagram_outlines.h"

#include <array>
#include <cmath>

#include "common/numbers.h"
#include "ink/ink_length.h"
#include "ink/ink_random.h"
#include "ink/path_text.h"
#include "ink/sketchy.h"

namespace qs {

DiagramOptions overlayDiagramOptions(DiagramOptions base, const Json& partial) {
  if (const Json* v = partial.find("variant"); v && v->isString()) base.variant = v->asString();
  if (const Json* v = partial.find("head"); v && v->isNumber()) base.head = v->asNumber();
  if (const Json* v = partial.find("shaft"); v && v->isNumber()) base.shaft = v->asNumber();
  if (const Json* v = partial.find("cloud"); v && v->isString()) base.cloud = v->asString();
  return base;
}

DiagramOptions diagramOptionsFrom(const Json* record) {
  if (!record || !record->isObject()) return defaultDiagramOptions;
  return overlayDiagramOptions(defaultDiagramOptions, *record);
}

namespace {

double clampOption(double x, double lo, double hi, double fallback) {
  if (std::isnan(x)) return fallback;
  return x < lo ? lo : x > hi ? hi : x;
}

}  // namespace

std::vector<Point> diagramOutline(double w, double h, const DiagramOptions& options) {
  if (options.variant == "ribbon") {
    const double W = w > h ? w : h;
    const double n = h / 2;
    return {{0, 0}, {W - n, 0}, {W, n}, {W - n, h}, {0, h}, {n, n}};
  }
  const double i = w * clampOption(options.head, 0.1, 0.45, defaultDiagramOptions.head);
  if (options.variant == "chevron") {
    return {{0, 0}, {w - i, 0}, {w, h / 2}, {w - i, h}, {0, h}, {i, h / 2}};
  }
  const double a = (h * (1 - clampOption(options.shaft, 0.2, 0.9, defaultDiagramOptions.shaft))) / 2;
  return {{0, a}, {w - i, a}, {w - i, 0}, {w, h / 2}, {w - i, h}, {w - i, h - a}, {0, h - a}};
}

namespace {

// The lobes in unit coordinates: for each segment its two control points
// and its end point; the seventh ends on the start point again.
constexpr Point kCloudStart{0.2, 0.82};
constexpr std::array<std::array<Point, 3>, 6> kCloudSegments = {{
    {{{0.02, 0.86}, {-0.03, 0.58}, {0.1, 0.48}}},
    {{{0.02, 0.25}, {0.2, 0.1}, {0.34, 0.23}}},
    {{{0.38, -0.04}, {0.64, -0.03}, {0.69, 0.19}}},
    {{{0.85, 0.04}, {1.03, 0.25}, {0.92, 0.45}}},
    {{{1.1, 0.61}, {0.98, 0.88}, {0.8, 0.8}}},
    {{{0.78, 1.02}, {0.51, 1.06}, {0.43, 0.88}}},
}};
constexpr std::array<Point, 2> kCloudLastControls = {{{0.34, 1.01}, {0.15, 0.99}}};

double cloudAmplitude(int level) { return level == 1 ? 0.007 : level == 2 ? 0.018 : 0; }

// The base outline's text and its 44 numbers as they read back from it.
struct CloudBase {
  std::string text;
  std::array<double, 44> numbers{};
  bool finite = true;
};

// With `withText` the text is made too; otherwise only the numbers.
CloudBase cloudBase(double w, double h, int level, std::optional<double> seed, bool withText) {
  InkRandom random = InkRandom::seventeenWhenAbsent(seed);
  const double J = cloudAmplitude(level);
  CloudBase base;
  size_t count = 0;
  std::string& out = base.text;
  if (withText) out.reserve(360);
  std::string start;
  auto point = [&](Point u) {
    const double x = (u.x + random.nextCentred(J)) * w;
    const double y = (u.y + random.nextCentred(J)) * h;
    if (!std::isfinite(x) || !std::isfinite(y)) base.finite = false;
    base.numbers[count++] = twoDecimalValue(x);
    base.numbers[count++] = twoDecimalValue(y);
    if (!withText) return;
    out += ' ';
    out += fixedText(x, 2);
    out += ' ';
    out += fixedText(y, 2);
  };
  if (withText) out += 'M';
  point(kCloudStart);
  if (withText) start = out.substr(1);
  for (const auto& segment : kCloudSegments) {
    if (withText) out += " C";
    for (Point u : segment) point(u);
  }
  if (withText) out += " C";
  for (Point u : kCloudLastControls) point(u);
  if (withText) {
    out += start;
    out += " Z";
  }
  base.numbers[count++] = base.numbers[0];
  base.numbers[count++] = base.numbers[1];
  return base;
}

// The points the cloud is redrawn through, into `points`; the count of
// each lobe's into `perSegment` when one is given.
void resample(const std::array<double, 44>& n, std::vector<Point>& points, std::vector<int>* perSegment) {
  points.clear();
  Point c0{n[0], n[1]};
  for (size_t s = 0; s < 7; ++s) {
    const size_t at = 2 + s * 6;
    const Point c1{n[at], n[at + 1]};
    const Point c2{n[at + 2], n[at + 3]};
    const Point c3{n[at + 4], n[at + 5]};
    const double length =
        inkLength(c1.x - c0.x, c1.y - c0.y) + inkLength(c2.x - c1.x, c2.y - c1.y) + inkLength(c3.x - c2.x, c3.y - c2.y);
    double m = std::ceil(length / 15);
    if (!(m >= 5)) m = 5;  // also for a length that is not a number
    if (m > 36) m = 36;
    const int steps = static_cast<int>(m);
    for (int j = 0; j < steps; ++j) {
      points.push_back(cubicPoint(c0, c1, c2, c3, static_cast<double>(j) / steps));
    }
    if (perSegment) perSegment->push_back(steps);
    c0 = c3;
  }
}

// A small ellipse below the cloud: from its left end to its right end and
// back, as two relative arcs.
void appendBubble(PathCommands& out, double cx, double cy, double r, double w, double h) {
  out.push_back(PathCommand{'M', {(cx - r) * w, cy * h}});
  out.push_back(PathCommand{'a', {r * w, r * h, 0, 1, 0, (2 * r) * w, 0}});
  out.push_back(PathCommand{'a', {r * w, r * h, 0, 1, 0, (-2 * r) * w, 0}});
  out.push_back(PathCommand{'Z', {}});
}

PathCommands bubbles(double w, double h) {
  PathCommands out;
  appendBubble(out, 0.19, 1.06, 0.06, w, h);
  appendBubble(out, 0.1, 1.2, 0.032, w, h);
  return out;
}

// The clean cloud's commands from its 44 numbers.
PathCommands baseCommands(const std::array<double, 44>& n) {
  PathCommands out;
  out.reserve(9);
  out.push_back(PathCommand{'M', {n[0], n[1]}});
  for (size_t s = 0; s < 7; ++s) {
    const size_t at = 2 + s * 6;
    out.push_back(PathCommand{'C', {n[at], n[at + 1], n[at + 2], n[at + 3], n[at + 4], n[at + 5]}});
  }
  out.push_back(PathCommand{'Z', {}});
  return out;
}

}  // namespace

CloudSamples cloudSamples(double w, double h, int level, std::optional<double> seed) {
  if (!std::isfinite(w) || !std::isfinite(h)) return {};
  const CloudBase base = cloudBase(w, h, level, seed, false);
  if (!base.finite) return {};
  CloudSamples samples;
  resample(base.numbers, samples.points, &samples.perSegment);
  return samples;
}

PathCommands cloudCommands(double w, double h, int level, std::optional<double> seed, std::string_view variant) {
  if (!std::isfinite(w) || !std::isfinite(h)) return {};
  const CloudBase base = cloudBase(w, h, level, seed, false);
  if (!base.finite) return {};
  PathCommands out;
  if (level == 1 || level == 2) {
    // The samples of a call (kept between calls: no allocation per call).
    thread_local std::vector<Point> samples;
    resample(base.numbers, samples, nullptr);
    // The wobble gives nothing rather than a number that is not finite.
    out = wobbleClosedCommands(samples, level, seed ? *seed : 17);
    if (out.empty()) return {};
  } else {
    out = baseCommands(base.numbers);
    if (!finiteCommands(out)) return {};
  }
  if (variant != "cloud") {
    const PathCommands b = bubbles(w, h);
    if (!finiteCommands(b)) return {};
    out.reserve(out.size() + b.size());
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

std::string cloudPath(double w, double h, int level, std::optional<double> seed, std::string_view variant) {
  if (!std::isfinite(w) || !std::isfinite(h)) return {};
  if (level == 1 || level == 2) return spacedText(cloudCommands(w, h, level, seed, variant));
  // The clean cloud keeps its numbers as written with two decimals.
  const CloudBase base = cloudBase(w, h, level, seed, true);
  if (!base.finite) return {};
  std::string text = base.text;
  if (variant != "cloud") {
    const PathCommands b = bubbles(w, h);
    if (!finiteCommands(b)) return {};
    text += ' ';
    text += spacedText(b);
  }
  return text;
}

}  // namespace qs
