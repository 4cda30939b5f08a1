#include "common/path_data.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <fast_float/fast_float.h>

namespace qs {

PathCommand::PathCommand(char letter, std::initializer_list<double> numbers) : op(letter) {
  std::size_t count = 0;
  for (double v : numbers) {
    if (count == args.size()) break;
    args[count++] = v;
  }
  argc = static_cast<uint8_t>(count);
}

bool operator==(const PathCommand& x, const PathCommand& y) {
  if (x.op != y.op || x.argc != y.argc) return false;
  const std::size_t n = std::min<std::size_t>(x.argc, x.args.size());
  return std::equal(x.args.begin(), x.args.begin() + static_cast<std::ptrdiff_t>(n), y.args.begin());
}

int pathCommandArity(char letter) {
  switch (letter) {
    case 'Z': case 'z': return 0;
    case 'H': case 'h': case 'V': case 'v': return 1;
    case 'M': case 'm': case 'L': case 'l': case 'T': case 't': return 2;
    case 'S': case 's': case 'Q': case 'q': return 4;
    case 'C': case 'c': return 6;
    case 'A': case 'a': return 7;
    default: return -1;
  }
}

namespace {

// ---------------------------------------------------------------------------
// Reading path text

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isCommandLetter(char c) { return pathCommandArity(c) >= 0; }

// Reads the numbers of one command run out of the text. Every position is
// visited a bounded number of times, so reading is linear in the text.
class NumberReader {
 public:
  NumberReader(std::string_view text, std::size_t& pos) : text_(text), pos_(pos) {}

  // Reads the next number of the current command. Anything between numbers
  // that can start no number (spaces, commas, stray characters, a lone 'e',
  // a sign or point with no digits after it) is passed over. Stops without
  // consuming it at a command letter, which ends the command's numbers. A
  // number too large for a double ("1e999") is no number either: it is
  // passed over and ends the command's numbers, so the command is dropped
  // like one whose numbers run out.
  bool number(double& value) {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (isCommandLetter(c)) return false;
      const std::size_t end = numberEnd(pos_);
      if (end == pos_) {
        ++pos_;
        continue;
      }
      // The grammar allows a leading '+', the decimal reader does not.
      const std::size_t from = c == '+' ? pos_ + 1 : pos_;
      const auto result = fast_float::from_chars(text_.data() + from, text_.data() + end, value);
      if ((result.ec != std::errc() && result.ec != std::errc::result_out_of_range) ||
          result.ptr != text_.data() + end) {
        // Cannot happen for text that passed numberEnd; skip it defensively.
        pos_ = end;
        continue;
      }
      pos_ = end;
      return std::isfinite(value);
    }
    return false;
  }

  // Reads an arc flag: the single character 0 or 1, which needs no separator
  // from what follows it ("1120" is the flags 1 and 1, then the number 20).
  // Anything else where the flag should stand ends the command's numbers.
  bool flag(double& value) {
    while (pos_ < text_.size() && isFlagSeparator(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c != '0' && c != '1') return false;
    value = c == '1' ? 1.0 : 0.0;
    ++pos_;
    return true;
  }

 private:
  static bool isFlagSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ',';
  }

  // The end of the number that starts at `at`, or `at` itself when none
  // does: sign? (digits ('.' digits?)? | '.' digits) (('e'|'E') sign? digits)?
  std::size_t numberEnd(std::size_t at) const {
    const std::size_t n = text_.size();
    std::size_t i = at;
    if (i < n && (text_[i] == '+' || text_[i] == '-')) ++i;
    const std::size_t intStart = i;
    while (i < n && isDigit(text_[i])) ++i;
    const bool intDigits = i > intStart;
    bool fracDigits = false;
    if (i < n && text_[i] == '.') {
      std::size_t f = i + 1;
      while (f < n && isDigit(text_[f])) ++f;
      fracDigits = f > i + 1;
      if (intDigits || fracDigits) i = f;
    }
    if (!intDigits && !fracDigits) return at;
    // An exponent counts only when digits follow it; otherwise the 'e' is
    // left behind as stray text.
    if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
      std::size_t e = i + 1;
      if (e < n && (text_[e] == '+' || text_[e] == '-')) ++e;
      const std::size_t expStart = e;
      while (e < n && isDigit(text_[e])) ++e;
      if (e > expStart) i = e;
    }
    return i;
  }

  std::string_view text_;
  std::size_t& pos_;
};

// ---------------------------------------------------------------------------
// Simplifying

Point reflect(Point p, Point about) { return {2 * about.x - p.x, 2 * about.y - p.y}; }

// The signed angle from vector u to vector v, in (-pi, pi].
double angleBetween(double ux, double uy, double vx, double vy) {
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// Appends the cubic curves that draw the elliptical arc from `from` to `to`.
// Radii are taken by size; radii too small to span the two ends are scaled
// up together until they just do. A zero radius, coinciding ends or numbers
// that are not finite give no curve at all.
void arcToCurves(Point from, double rx, double ry, double rotationDegrees, bool largeArc,
                 bool sweep, Point to, PathCommands& out) {
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) return;
  if (from.x == to.x && from.y == to.y) return;

  const double phi = degreesToRadians(rotationDegrees);
  const double cosPhi = std::cos(phi);
  const double sinPhi = std::sin(phi);

  // The start point in the ellipse's own frame, centred between the ends.
  const double dx = (from.x - to.x) / 2;
  const double dy = (from.y - to.y) / 2;
  const double x1 = cosPhi * dx + sinPhi * dy;
  const double y1 = -sinPhi * dx + cosPhi * dy;

  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    const double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }

  const double rx2 = rx * rx;
  const double ry2 = ry * ry;
  const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
  double num = rx2 * ry2 - den;
  if (num < 0) num = 0;
  double coef = den > 0 ? std::sqrt(num / den) : 0;
  if (largeArc == sweep) coef = -coef;
  const double cxp = coef * rx * y1 / ry;
  const double cyp = -coef * ry * x1 / rx;
  const double cx = cosPhi * cxp - sinPhi * cyp + (from.x + to.x) / 2;
  const double cy = sinPhi * cxp + cosPhi * cyp + (from.y + to.y) / 2;

  const double ux = (x1 - cxp) / rx;
  const double uy = (y1 - cyp) / ry;
  const double vx = (-x1 - cxp) / rx;
  const double vy = (-y1 - cyp) / ry;
  const double theta1 = angleBetween(1, 0, ux, uy);
  double dTheta = angleBetween(ux, uy, vx, vy);
  if (!sweep && dTheta > 0) dTheta -= 2 * M_PI;
  if (sweep && dTheta < 0) dTheta += 2 * M_PI;

  if (!std::isfinite(dTheta) || !std::isfinite(theta1) || !std::isfinite(cx) ||
      !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry)) {
    return;
  }

  // |dTheta| is at most 2*pi, so there are at most four parts.
  const int parts = std::clamp(static_cast<int>(std::ceil(std::fabs(dTheta) / (M_PI / 2))), 0, 4);
  if (parts == 0) return;
  const double delta = dTheta / parts;
  const double s4 = std::sin(delta / 4);
  const double t = (8.0 / 3.0) * s4 * s4 / std::sin(delta / 2);

  // A point of the ellipse (ex, ey in its own frame) on the drawing plane.
  auto place = [&](double ex, double ey) {
    return Point{cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy};
  };

  // Curves of radii near the largest doubles may not be placeable in
  // finite numbers: then the arc gives no curve at all either.
  const size_t first = out.size();
  double a = theta1;
  for (int i = 0; i < parts; ++i) {
    const double b = theta1 + delta * (i + 1);
    const double cosA = std::cos(a), sinA = std::sin(a);
    const double cosB = std::cos(b), sinB = std::sin(b);
    const Point c1 = place(rx * (cosA - t * sinA), ry * (sinA + t * cosA));
    const Point c2 = place(rx * (cosB + t * sinB), ry * (sinB - t * cosB));
    // The last part ends exactly on the arc's end point, so what follows
    // starts where the text says rather than a rounding error away.
    const Point end = i + 1 == parts ? to : place(rx * cosB, ry * sinB);
    out.push_back(PathCommand{'C', {c1.x, c1.y, c2.x, c2.y, end.x, end.y}});
    a = b;
  }
  const bool finite = std::all_of(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), [](const PathCommand& c) {
    return std::all_of(c.args.begin(), c.args.begin() + c.argc, [](double v) { return std::isfinite(v); });
  });
  if (!finite) out.resize(first);
}

// Takes the exact box of the cubic curve p0..p3 into `bounds`.
void addCurveBounds(BoundsBuilder& bounds, Point p0, Point p1, Point p2, Point p3) {
  constexpr double kEpsilon = 1e-12;
  double roots[4];
  int rootCount = 0;
  auto addRoot = [&](double t) {
    if (t > 0 && t < 1) roots[rootCount++] = t;
  };

  // Per axis, the derivative of the curve is a*t^2 + b*t + c up to a factor.
  for (int axis = 0; axis < 2; ++axis) {
    const double q0 = axis == 0 ? p0.x : p0.y;
    const double q1 = axis == 0 ? p1.x : p1.y;
    const double q2 = axis == 0 ? p2.x : p2.y;
    const double q3 = axis == 0 ? p3.x : p3.y;
    const double b = 6 * q0 - 12 * q1 + 6 * q2;
    const double a = -3 * q0 + 9 * q1 - 9 * q2 + 3 * q3;
    const double c = 3 * q1 - 3 * q0;
    if (std::fabs(a) < kEpsilon) {
      if (std::fabs(b) < kEpsilon) continue;
      addRoot(-c / b);
      continue;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) continue;
    const double sq = std::sqrt(disc);
    addRoot((-b + sq) / (2 * a));
    addRoot((-b - sq) / (2 * a));
  }

  bounds.add(p0);
  bounds.add(p3);
  for (int i = 0; i < rootCount; ++i) {
    const double t = roots[i];
    const double mt = 1 - t;
    const double w0 = mt * mt * mt;
    const double w1 = 3 * mt * mt * t;
    const double w2 = 3 * mt * t * t;
    const double w3 = t * t * t;
    bounds.add({w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
  }
}

}  // namespace

PathCommands parsePath(std::string_view text) {
  PathCommands out;
  std::size_t pos = 0;
  NumberReader reader(text, pos);
  while (pos < text.size()) {
    char letter = text[pos];
    const int arity = pathCommandArity(letter);
    // Text before the first command letter, and whatever of a command's run
    // could not form a complete group, is passed over here.
    if (arity < 0) {
      ++pos;
      continue;
    }
    ++pos;
    if (arity == 0) {
      out.push_back(PathCommand{letter, {}});
      continue;
    }
    const bool arc = letter == 'A' || letter == 'a';
    // Each complete group of numbers is one command; a command whose numbers
    // run out is dropped rather than padded, and the rest of its run with it.
    for (;;) {
      PathCommand command;
      command.op = letter;
      int read = 0;
      for (; read < arity; ++read) {
        double& slot = command.args[static_cast<std::size_t>(read)];
        const bool ok = arc && (read == 3 || read == 4) ? reader.flag(slot) : reader.number(slot);
        if (!ok) break;
      }
      if (read < arity) break;
      command.argc = static_cast<uint8_t>(arity);
      out.push_back(command);
      // Further pairs after a move are lines.
      if (letter == 'M') letter = 'L';
      else if (letter == 'm') letter = 'l';
    }
  }
  return out;
}

PathCommands makePathSimpler(const PathCommands& raw) {
  PathCommands out;
  out.reserve(raw.size());
  Point current{0, 0};
  Point subpathStart{0, 0};
  Point lastControl{0, 0};
  char lastLetter = 0;

  for (const PathCommand& source : raw) {
    const int arity = pathCommandArity(source.op);
    // Unknown letters and commands short of numbers cannot be drawn.
    if (arity < 0 || source.argc < arity) continue;

    PathCommand cmd = source;
    const bool relative = cmd.op >= 'a' && cmd.op <= 'z';
    const char op = relative ? static_cast<char>(cmd.op - 'a' + 'A') : cmd.op;
    if (relative) {
      switch (op) {
        case 'H': cmd.args[0] += current.x; break;
        case 'V': cmd.args[0] += current.y; break;
        case 'A':
          cmd.args[5] += current.x;
          cmd.args[6] += current.y;
          break;
        default:
          for (int i = 0; i + 1 < arity; i += 2) {
            cmd.args[static_cast<std::size_t>(i)] += current.x;
            cmd.args[static_cast<std::size_t>(i + 1)] += current.y;
          }
      }
    }
    const auto& v = cmd.args;
    // A relative command can carry the pen beyond what a double holds; such a
    // command cannot be drawn either, and the pen stays where it was.
    if (!std::all_of(v.begin(), v.begin() + arity, [](double n) { return std::isfinite(n); })) continue;

    switch (op) {
      case 'M':
        current = subpathStart = {v[0], v[1]};
        out.push_back(PathCommand{'M', {v[0], v[1]}});
        lastLetter = 'M';
        break;
      case 'L':
        current = {v[0], v[1]};
        out.push_back(PathCommand{'L', {v[0], v[1]}});
        lastLetter = 'L';
        break;
      case 'H':
        current = {v[0], current.y};
        out.push_back(PathCommand{'L', {current.x, current.y}});
        lastLetter = 'L';
        break;
      case 'V':
        current = {current.x, v[0]};
        out.push_back(PathCommand{'L', {current.x, current.y}});
        lastLetter = 'L';
        break;
      case 'C':
        out.push_back(PathCommand{'C', {v[0], v[1], v[2], v[3], v[4], v[5]}});
        lastControl = {v[2], v[3]};
        current = {v[4], v[5]};
        lastLetter = 'C';
        break;
      case 'S': {
        const Point c1 = lastLetter == 'C' ? reflect(lastControl, current) : current;
        // A reflection beyond what a double holds cannot be drawn.
        if (!std::isfinite(c1.x) || !std::isfinite(c1.y)) continue;
        out.push_back(PathCommand{'C', {c1.x, c1.y, v[0], v[1], v[2], v[3]}});
        lastControl = {v[0], v[1]};
        current = {v[2], v[3]};
        lastLetter = 'C';
        break;
      }
      case 'Q':
        out.push_back(PathCommand{'Q', {v[0], v[1], v[2], v[3]}});
        lastControl = {v[0], v[1]};
        current = {v[2], v[3]};
        lastLetter = 'Q';
        break;
      case 'T': {
        const Point c = lastLetter == 'Q' ? reflect(lastControl, current) : current;
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
        out.push_back(PathCommand{'Q', {c.x, c.y, v[0], v[1]}});
        lastControl = c;
        current = {v[0], v[1]};
        lastLetter = 'Q';
        break;
      }
      case 'A': {
        const Point end{v[5], v[6]};
        arcToCurves(current, v[0], v[1], v[2], v[3] != 0, v[4] != 0, end, out);
        current = end;
        // The curves of an arc give a following S or T nothing to reflect.
        lastLetter = 0;
        break;
      }
      case 'Z':
        out.push_back(PathCommand{'Z', {}});
        current = subpathStart;
        lastLetter = 'Z';
        break;
      default:
        break;
    }
  }
  return out;
}

std::pair<Point, Point> getBoundsOfCurve(Point p0, Point p1, Point p2, Point p3) {
  BoundsBuilder bounds;
  addCurveBounds(bounds, p0, p1, p2, p3);
  return {{bounds.minX, bounds.minY}, {bounds.maxX, bounds.maxY}};
}

// The points that count: for a line, the start of its subpath and its end
// point; for a cubic, the curve's exact box; for a quadratic with control q,
// the box of the cubic with both control points at q (which can reach beyond
// the quadratic itself). A move adds nothing and a close only returns the
// current point to the subpath start. No point at all gives the empty box.
Box pathBox(const PathCommands& commands) {
  BoundsBuilder bounds;
  Point current{0, 0};
  Point subpathStart{0, 0};
  auto addCurve = [&](Point p1, Point p2, Point end) {
    addCurveBounds(bounds, current, p1, p2, end);
  };

  for (const PathCommand& cmd : commands) {
    const int arity = pathCommandArity(cmd.op);
    if (arity < 0 || cmd.argc < arity) continue;
    const auto& v = cmd.args;
    switch (cmd.op) {
      case 'M':
        current = subpathStart = {v[0], v[1]};
        break;
      case 'L':
        current = {v[0], v[1]};
        bounds.add(subpathStart);
        bounds.add(current);
        break;
      case 'C':
        addCurve({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
        current = {v[4], v[5]};
        break;
      case 'Q':
        addCurve({v[0], v[1]}, {v[0], v[1]}, {v[2], v[3]});
        current = {v[2], v[3]};
        break;
      case 'Z':
        current = subpathStart;
        break;
      default:
        break;
    }
  }
  return bounds.box();
}

}  // namespace qs
