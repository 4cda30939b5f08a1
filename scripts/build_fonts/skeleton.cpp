/*
 * Turns the text of a skeleton file into a FamilySkeleton whose curves are flattened to points. A
 * line without indent is a directive that sets a family value or begins a glyph; the indented
 * lines after it add strokes to that glyph. The parser holds one glyph and one stroke in progress,
 * and the next directive or the end of the text stores the glyph. Lines, curves and arcs extend
 * the open stroke from its last point. A malformed line throws.
 */
#include "skeleton.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace fonts {
namespace {

// Curves are flattened to within this distance of their true course.
constexpr double kTolerance = 0.35;

std::vector<std::string> tokenize(std::string_view line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.emplace_back(line.substr(start, i - start));
  }
  return tokens;
}

// Good for one run, which moves the family out. The loader is held by reference and must outlive
// the parser.
class Parser {
 public:
  Parser(std::string name, const SkeletonLoader& load) : name_(std::move(name)), load_(load) {}

  FamilySkeleton run(std::string_view text) {
    std::size_t pos = 0;
    // With `<=` a text that ends in a newline yields one more, empty line; after the last line pos
    // is size + 1.
    while (pos <= text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      std::string_view raw = text.substr(pos, end - pos);
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      handleLine(raw);
      pos = end + 1;
    }
    finishGlyph();
    return std::move(family_);
  }

 private:
  [[noreturn]] void fail(const std::string& message) const {
    throw std::runtime_error(name_ + ":" + std::to_string(line_) + ": " + message);
  }

  // The whole token must be a finite number: `12x` stops strtod early, and `nan` or an overflowing
  // `1e999` fails isfinite.
  double number(const std::string& token) const {
    char* end = nullptr;
    double value = std::strtod(token.c_str(), &end);
    if (token.empty() || end != token.c_str() + token.size() || !std::isfinite(value)) fail("not a number: \"" + token + "\"");
    return value;
  }

  void handleLine(std::string_view raw) {
    std::vector<std::string> tokens = tokenize(raw);
    // Comments are dropped before the indent is looked at, so one at the margin does not end the
    // glyph around it.
    if (tokens.empty() || tokens[0][0] == '#') return;
    bool indented = raw[0] == ' ' || raw[0] == '\t';
    if (indented) {
      if (!glyph_) fail("a stroke line outside a glyph");
      strokeLine(tokens);
      return;
    }
    finishGlyph();
    const std::string& word = tokens[0];
    auto oneValue = [&]() {
      if (tokens.size() != 2) fail("\"" + word + "\" takes one value");
      return number(tokens[1]);
    };
    if (word == "inherit") {
      if (tokens.size() != 2) fail("\"inherit\" takes one file name");
      if (!family_.glyphs.empty()) fail("\"inherit\" must come before the glyphs");
      // This replaces the settings as well as the glyphs, so settings that should differ come
      // after it. Inherited glyphs are not entered in defined_, which is why they may be
      // redefined.
      family_ = load_(tokens[1]);
    } else if (word == "pen") {
      family_.pen = oneValue();
      if (family_.pen <= 0) fail("the pen must be wider than nothing");
    } else if (word == "slant") {
      family_.slant = oneValue();
    } else if (word == "markgap") {
      family_.markGap = oneValue();
    } else if (word == "capgap") {
      family_.capGap = oneValue();
    } else if (word == "loose") {
      family_.loose = oneValue();
    } else if (word == "glyph") {
      startGlyph(tokens);
    } else {
      fail("unknown directive \"" + word + "\"");
    }
  }

  // `U+00C1` and the character itself give the same key. The U+ form also names characters a token
  // cannot hold, such as the space. keyOf writes at most three bytes, hence the upper limit.
  std::string glyphKey(const std::string& token) const {
    if (token.size() > 2 && token[0] == 'U' && token[1] == '+') {
      char* end = nullptr;
      unsigned long code = std::strtoul(token.c_str() + 2, &end, 16);
      if (*end != '\0' || code == 0 || code > 0xFFFF) fail("bad code point \"" + token + "\"");
      return keyOf(char32_t(code));
    }
    return token;
  }

  // Reads a line such as `glyph A 600 top=250,700 sx=0.9`. A second token without `=` is the
  // advance; if it is left out, the advance stays -1. An anchor without a comma gets y = 0.
  void startGlyph(const std::vector<std::string>& tokens) {
    if (tokens.size() < 2) fail("\"glyph\" needs a character or a name");
    current_ = GlyphSkeleton{};
    current_.key = glyphKey(tokens[1]);
    current_.line = line_;
    scaleX_ = 1;
    shiftX_ = 0;
    if (defined_.count(current_.key)) fail("glyph \"" + current_.key + "\" is defined twice");
    defined_.insert({current_.key, line_});
    std::size_t i = 2;
    if (i < tokens.size() && tokens[i].find('=') == std::string::npos) {
      current_.advance = int(number(tokens[i]));
      if (current_.advance < 0 || current_.advance > 2000) fail("advance out of range");
      ++i;
    }
    for (; i < tokens.size(); ++i) {
      std::size_t eq = tokens[i].find('=');
      if (eq == std::string::npos) fail("expected name=x or name=x,y, got \"" + tokens[i] + "\"");
      std::string anchor = tokens[i].substr(0, eq);
      std::string value = tokens[i].substr(eq + 1);
      if (anchor == "sx" || anchor == "dx") {
        (anchor == "sx" ? scaleX_ : shiftX_) = number(value);
        continue;
      }
      if (anchor != "top" && anchor != "bottom" && anchor != "ogonek" && anchor != "side") fail("unknown anchor \"" + anchor + "\"");
      std::size_t comma = value.find(',');
      Point p;
      p.x = number(value.substr(0, comma));
      p.y = comma == std::string::npos ? 0 : number(value.substr(comma + 1));
      current_.anchors[anchor] = p;
    }
    glyph_ = true;
  }

  // Does nothing when no glyph is open, so handleLine can call it before each directive. With
  // sx=0.5 and dx=10, x = 100 becomes 60; y, pen radii and the advance stay. A redefined glyph
  // replaces the inherited one whole.
  void finishGlyph() {
    if (!glyph_) return;
    closeStroke();
    // sx= and dx= widen and move the whole drawing, anchors included.
    auto place = [&](Point& p) { p.x = p.x * scaleX_ + shiftX_; };
    for (Stroke& s : current_.strokes)
      for (Point& p : s.points) place(p);
    for (auto& [name, p] : current_.anchors) place(p);
    family_.glyphs[current_.key] = std::move(current_);
    glyph_ = false;
  }

  // Resets the stroke state even when no stroke is open. `M 100 200` alone leaves one point, as
  // does a line back to the same point, and both become dots.
  void closeStroke() {
    if (open_) {
      if (stroke_.points.size() < 2) {
        stroke_.disc = true;  // a stroke that goes nowhere is a dot
        stroke_.points.resize(1);
      }
      current_.strokes.push_back(std::move(stroke_));
    }
    stroke_ = Stroke{};
    open_ = false;
    lastWasCurve_ = false;
  }

  void add(Point p) {
    Point last = stroke_.points.back();
    if (std::abs(last.x - p.x) < 1e-9 && std::abs(last.y - p.y) < 1e-9) return;
    stroke_.points.push_back(p);
  }

  // Halves the curve until each piece is flat, then adds the piece's end point; p0 must already be
  // in the stroke. The depth limit bounds the recursion at 2^17 pieces.
  void cubic(Point p0, Point c1, Point c2, Point p3, int depth = 0) {
    // Flat enough when both control points lie near the chord.
    double dx = p3.x - p0.x, dy = p3.y - p0.y;
    double len = std::hypot(dx, dy);
    auto dist = [&](Point c) {
      // When both ends coincide, the chord has no length to divide by, so the distance from that
      // point is measured instead.
      if (len < 1e-9) return std::hypot(c.x - p0.x, c.y - p0.y);
      return std::abs((c.x - p0.x) * dy - (c.y - p0.y) * dx) / len;
    };
    if (depth > 16 || std::max(dist(c1), dist(c2)) <= kTolerance) {
      add(p3);
      return;
    }
    auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    Point a = mid(p0, c1), b = mid(c1, c2), c = mid(c2, p3);
    Point d = mid(a, b), e = mid(b, c), m = mid(d, e);
    cubic(p0, a, d, m, depth + 1);
    cubic(m, e, c, p3, depth + 1);
  }

  void arc(double cx, double cy, double rx, double ry, double a0, double a1, bool join) {
    double r = std::max(std::abs(rx), std::abs(ry));
    if (r <= 0) fail("an arc needs a radius");
    // A chord over this angle strays from a circle of radius r by kTolerance: r = 250 gives about
    // 0.106 radians, so a full turn takes 60 pieces. The clamp keeps acos defined for r below
    // 0.175.
    double step = 2 * std::acos(std::max(-1.0, 1 - kTolerance / r));
    double sweep = (a1 - a0) * std::numbers::pi / 180;
    int n = std::max(2, int(std::ceil(std::abs(sweep) / step)));
    double start = a0 * std::numbers::pi / 180;
    Point first{cx + rx * std::cos(start), cy + ry * std::sin(start)};
    // A new stroke has no point yet for add() to compare with. A joined arc that starts elsewhere
    // is reached by a straight segment.
    if (!join) {
      stroke_.points.push_back(first);
    } else {
      add(first);
    }
    for (int i = 1; i <= n; ++i) {
      double t = start + sweep * i / n;
      add({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
  }

  // Takes `count` numbers after tokens[i].
  std::vector<double> take(const std::vector<std::string>& tokens, std::size_t& i, std::size_t count, const char* command) {
    // Leaves i on the last number taken, so the caller's loop steps to the next command.
    std::vector<double> values;
    for (std::size_t k = 0; k < count; ++k) {
      if (i + 1 >= tokens.size()) fail(std::string("\"") + command + "\" needs " + std::to_string(count) + " numbers");
      values.push_back(number(tokens[++i]));
    }
    return values;
  }

  // How many numbers follow tokens[i] before the next command.
  std::size_t numbersAfter(const std::vector<std::string>& tokens, std::size_t i) const {
    std::size_t n = 0;
    while (i + 1 + n < tokens.size()) {
      const std::string& t = tokens[i + 1 + n];
      char c = t[0];
      if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) break;
      ++n;
    }
    return n;
  }

  void needOpen(const char* command) const {
    if (!open_) fail(std::string("\"") + command + "\" needs a stroke begun by M");
  }

  // Strokes and the P setting end with their line. A stroke keeps the pen set when it began, so a
  // P in its middle affects the next stroke; 0 stands for the family's pen.
  void strokeLine(const std::vector<std::string>& tokens) {
    double pen = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string& t = tokens[i];
      if (t == "P") {
        pen = take(tokens, i, 1, "P")[0];
        if (pen <= 0) fail("the pen must be wider than nothing");
      } else if (t == "M") {
        closeStroke();
        auto v = take(tokens, i, 2, "M");
        stroke_.points.push_back({v[0], v[1]});
        stroke_.pen = pen;
        open_ = true;
      } else if (t == "L") {
        needOpen("L");
        std::size_t n = numbersAfter(tokens, i);
        if (n == 0 || n % 2) fail("\"L\" takes pairs of numbers");
        auto v = take(tokens, i, n, "L");
        for (std::size_t k = 0; k < n; k += 2) add({v[k], v[k + 1]});
        lastWasCurve_ = false;
      } else if (t == "Q") {
        needOpen("Q");
        auto v = take(tokens, i, 4, "Q");
        // The same curve as a cubic: each control point lies two thirds of the way from an end to
        // c. (0,0), (30,60), (60,0) gives (20,40) and (40,40).
        Point p0 = stroke_.points.back(), c{v[0], v[1]}, p{v[2], v[3]};
        cubic(p0, {p0.x + 2 * (c.x - p0.x) / 3, p0.y + 2 * (c.y - p0.y) / 3}, {p.x + 2 * (c.x - p.x) / 3, p.y + 2 * (c.y - p.y) / 3}, p);
        lastWasCurve_ = false;
      } else if (t == "C") {
        needOpen("C");
        auto v = take(tokens, i, 6, "C");
        cubic(stroke_.points.back(), {v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
        lastWasCurve_ = false;
      } else if (t == "K") {
        needOpen("K");
        std::size_t n = numbersAfter(tokens, i);
        if (n == 0 || n % 2) fail("\"K\" takes pairs of numbers");
        auto v = take(tokens, i, n, "K");
        smooth(v);
      } else if (t == "E") {
        auto v = take(tokens, i, 6, "E");
        if (!open_) {
          closeStroke();
          stroke_.pen = pen;
          open_ = true;
          arc(v[0], v[1], v[2], v[3], v[4], v[5], false);
        } else {
          arc(v[0], v[1], v[2], v[3], v[4], v[5], true);
        }
        lastWasCurve_ = false;
      } else if (t == "O") {
        closeStroke();
        auto v = take(tokens, i, 4, "O");
        stroke_.pen = pen;
        open_ = true;
        // A full turn from the top, whose last point repeats the first and has to go.
        arc(v[0], v[1], v[2], v[3], 90, 450, false);
        stroke_.points.pop_back();  // the ring closes itself
        stroke_.closed = true;
        closeStroke();
      } else if (t == "Z") {
        needOpen("Z");
        if (stroke_.points.size() < 3) fail("\"Z\" needs three points");
        stroke_.closed = true;
        closeStroke();
      } else if (t == "D") {
        closeStroke();
        std::size_t n = numbersAfter(tokens, i);
        if (n != 2 && n != 3) fail("\"D\" takes x y and an optional radius");
        auto v = take(tokens, i, n, "D");
        Stroke dot;
        dot.disc = true;
        dot.points.push_back({v[0], v[1]});
        dot.pen = n == 3 ? v[2] : pen;
        current_.strokes.push_back(dot);
      } else if (t == "use") {
        closeStroke();
        if (i + 1 >= tokens.size()) fail("\"use\" needs a glyph");
        std::string key = glyphKey(tokens[++i]);
        std::size_t n = numbersAfter(tokens, i);
        if (n != 0 && n != 2) fail("\"use\" takes an optional dx dy");
        auto v = take(tokens, i, n, "use");
        double dx = n ? v[0] : 0, dy = n ? v[1] : 0;
        // The current glyph is not stored yet, so its own key finds the inherited drawing, if
        // there is one. Copied strokes already carry their glyph's sx and dx and get this glyph's
        // as well.
        auto found = family_.glyphs.find(key);
        if (found == family_.glyphs.end()) fail("\"use\" of glyph \"" + key + "\", which is not defined above");
        for (Stroke s : found->second.strokes) {
          for (Point& p : s.points) p = {p.x + dx, p.y + dy};
          current_.strokes.push_back(std::move(s));
        }
      } else {
        fail("unknown stroke command \"" + t + "\"");
      }
    }
    closeStroke();
  }

  // A smooth curve from the current point through the given points
  // (Catmull-Rom, entering along the previous segment when the stroke's
  // last command was a curve too).
  void smooth(const std::vector<double>& v) {
    std::vector<Point> pts;
    Point before = stroke_.points.size() >= 2 && lastWasCurve_ ? stroke_.points[stroke_.points.size() - 2] : Point{};
    bool hasBefore = stroke_.points.size() >= 2 && lastWasCurve_;
    pts.push_back(stroke_.points.back());
    for (std::size_t k = 0; k < v.size(); k += 2) pts.push_back({v[k], v[k + 1]});
    std::size_t n = pts.size();
    // Missing neighbours are mirrored: (0,0) followed by (10,20) gets (-10,-20) in front. After
    // another K the stroke's real previous point is used, so the curve goes on in the direction it
    // arrived.
    auto at = [&](long i) -> Point {
      if (i < 0) {
        if (hasBefore) return before;
        return {2 * pts[0].x - pts[1].x, 2 * pts[0].y - pts[1].y};
      }
      if (i >= long(n)) return {2 * pts[n - 1].x - pts[n - 2].x, 2 * pts[n - 1].y - pts[n - 2].y};
      return pts[std::size_t(i)];
    };
    for (long i = 0; i + 1 < long(n); ++i) {
      Point p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
      // The pieces on both sides of a point take their direction from the same two neighbours, so
      // they meet without a corner.
      Point c1{p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6};
      Point c2{p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6};
      cubic(p1, c1, c2, p2);
    }
    lastWasCurve_ = true;
  }

  std::string name_;
  const SkeletonLoader& load_;
  FamilySkeleton family_;
  std::map<std::string, int> defined_;
  GlyphSkeleton current_;
  Stroke stroke_;
  bool glyph_ = false;
  bool open_ = false;
  // Set by K and cleared by L, Q, C, E and the end of a stroke; smooth() reads it.
  bool lastWasCurve_ = false;
  double scaleX_ = 1;
  double shiftX_ = 0;
  int line_ = 0;
};

}  // namespace

// U+00C1 becomes C3 81 and U+2014 becomes E2 80 94. Codes above 0xFFFF have no form here.
std::string keyOf(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
  return out;
}

// Each call has its own parser, so a loader may call this again for an inherited file without
// disturbing the current one.
FamilySkeleton parseSkeleton(std::string_view text, const std::string& name, const SkeletonLoader& load) {
  return Parser(name, load).run(text);
}

}  // namespace fonts
