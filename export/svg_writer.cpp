/*
 * Turns drawing objects, or a display list already made, into SVG text. sceneSvg draws the objects
 * into a display list, and displayListSvg has SvgBuilder read that list op by op into two texts,
 * the shared definitions and the body. Pictures are known in the list only by handle, so
 * svgPicturesOf gathers their data from the same objects. A fill is held back so that a stroke of
 * the same path can join it in one element; ops that change the path or the transform, or write
 * other markup, must flush it first.
 */
#include "export/svg_writer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "canvas/group.h"
#include "canvas/image.h"
#include "common/constants.h"
#include "common/numbers.h"
#include "common/colour.h"
#include "export/xml_text.h"

namespace qs {

namespace {

constexpr int kCoord = 3;   // decimals of coordinates and sizes
// The linear part multiplies coordinates, so its rounding error grows with them: with 3 decimals
// an error of 0.0005 moves a point at x = 2000 by a whole unit, with 6 decimals by 0.001.
constexpr int kLinear = 6;  // decimals of the linear part of a matrix

bool isIdentity(const Matrix& m) { return m == Matrix::identity(); }

void appendMatrix(std::string& out, const Matrix& m) {
  out += "matrix(";
  appendRounded(out, m.a, kLinear);
  out += ' ';
  appendRounded(out, m.b, kLinear);
  out += ' ';
  appendRounded(out, m.c, kLinear);
  out += ' ';
  appendRounded(out, m.d, kLinear);
  out += ' ';
  appendRounded(out, m.e, kCoord);
  out += ' ';
  appendRounded(out, m.f, kCoord);
  out += ')';
}

void appendNum(std::string& out, double x) { appendRounded(out, x, kCoord); }

void attrNum(std::string& out, std::string_view name, double x) {
  out += ' ';
  out += name;
  out += "=\"";
  appendNum(out, x);
  out += '"';
}

// The modes of the canvas's composite operation that SVG can blend with.
bool blendMode(std::string_view mode) {
  static constexpr std::array<std::string_view, 15> kModes = {
      "multiply", "screen",     "overlay",    "darken",     "lighten",    "color-dodge", "color-burn", "hard-light",
      "soft-light", "difference", "exclusion", "hue",       "saturation", "color",       "luminosity",
  };
  // Any other mode, "source-over" among them, gives false; the builder then keeps an empty blend
  // and the element is painted in the normal way.
  return std::find(kModes.begin(), kModes.end(), mode) != kModes.end();
}

// A path as the display list builds it, in the space of the transform in
// force when it was begun.
struct PathData {
  // ops: 'M' (x y), 'L' (x y), 'C' (6), 'Q' (4), 'Z', 'E' (cx cy rx ry start sweep)
  std::vector<char> ops;
  // The numbers of the ops laid end to end with nothing between them. appendD steps through them
  // by each op's count, so an op pushed with a wrong number of values shifts all that follow.
  std::vector<double> nums;
  bool empty() const { return ops.empty(); }
  void clear() {
    ops.clear();
    nums.clear();
  }
};

struct SvgPaint {
  bool fill = false;
  std::string fillValue;  // "#rrggbb" or "url(#pN)"
  double fillOpacity = 1;
  bool evenOdd = false;
  bool stroke = false;
  std::string strokeColour;
  double strokeOpacity = 1;
  double strokeWidth = 1;
  // Caps: 0 butt, 1 round, 2 square. Joins: 0 miter, 1 round, 2 bevel. The zeros are SVG's
  // defaults and are not written.
  int cap = 0, join = 0;
  double miterLimit = 4;
  double dashOffset = 0;
  std::vector<double> dashes;
};

class SvgBuilder {
 public:
  // Both arguments are kept by reference, and text() hands out views into the list's strings, so
  // the list and the pictures must outlive the builder.
  SvgBuilder(const DisplayList& list, const SvgPictures& pictures) : list_(list), pictures_(pictures) {}

  // Reads an op code, then the operands that belong to it. An unknown code or a list that ends
  // inside an op returns false, because without the operand count the place of the next op is
  // lost. On false the body may hold open groups and must not be used.
  bool run() {
    const std::vector<double>& ops = list_.ops();
    size_t i = 0;
    // At this point i is already past the op code, so n counts operands only.
    auto need = [&](size_t n) { return i + n <= ops.size(); };
    while (i < ops.size()) {
      const int code = static_cast<int>(ops[i++]);
      switch (static_cast<DrawOp>(code)) {
        case DrawOp::Save:
          flush();
          stack_.push_back(cur_);
          // The saved copy keeps its own count and the new level starts at 0, so that Restore
          // closes just the groups opened since this Save. For a transform, a save and another
          // transform, Restore closes one group and the first stays open.
          cur_.opened = 0;
          break;
        case DrawOp::Restore:
          flush();
          closeGroups();
          if (!stack_.empty()) {
            cur_ = stack_.back();
            stack_.pop_back();
          }
          break;
        case DrawOp::Transform: {
          if (!need(6)) return false;
          const Matrix m{ops[i], ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4], ops[i + 5]};
          i += 6;
          // The waiting path was drawn under the old transform, so it has to be written before the
          // new group opens around what follows.
          flush();
          if (!isIdentity(m)) {
            body_ += "<g transform=\"";
            appendMatrix(body_, m);
            body_ += "\">";
            ++cur_.opened;
            cur_.ctm = multiply(cur_.ctm, m);
          }
          break;
        }
        case DrawOp::Alpha: {
          if (!need(1)) return false;
          const double a = ops[i++];
          const double next = cur_.alpha * a;
          // Alphas multiply down the levels: 0.5 inside 0.5 gives 0.25. A product outside 0 to 1,
          // or one that is no number, leaves the alpha as it was. No flush is needed here, since a
          // waiting fill carries the alpha it was started with.
          if (std::isfinite(next) && next >= 0 && next <= 1) cur_.alpha = next;
          break;
        }
        case DrawOp::Composite: {
          if (!need(1)) return false;
          const std::string_view mode = text(ops[i++]);
          flush();
          cur_.blend = blendMode(mode) ? std::string(mode) : std::string();
          break;
        }
        case DrawOp::BeginPath:
          flush();
          path_.clear();
          // Points may be added later under other transforms; they are all brought back to this
          // one, so the path has a single space.
          pathCtm_ = cur_.ctm;
          break;
        case DrawOp::MoveTo:
          if (!need(2)) return false;
          addPoints('M', &ops[i], 1);
          i += 2;
          break;
        case DrawOp::LineTo:
          if (!need(2)) return false;
          addPoints('L', &ops[i], 1);
          i += 2;
          break;
        case DrawOp::CurveTo:
          if (!need(6)) return false;
          addPoints('C', &ops[i], 3);
          i += 6;
          break;
        case DrawOp::QuadTo:
          if (!need(4)) return false;
          addPoints('Q', &ops[i], 2);
          i += 4;
          break;
        case DrawOp::ClosePath:
          flush();
          path_.ops.push_back('Z');
          break;
        case DrawOp::Ellipse:
          if (!need(7)) return false;
          addEllipse(&ops[i]);
          i += 7;
          break;
        case DrawOp::FillColour: {
          if (!need(2)) return false;
          const std::string_view colour = text(ops[i]);
          const bool evenOdd = ops[i + 1] != 0;
          i += 2;
          // Between TextBoxBegin and TextBoxEnd a colour fill is only noted down. writeTextBox
          // puts it on the one path element it writes for the box.
          if (box_.open) {
            box_.fill = colour;
            break;
          }
          fillColour(colour, evenOdd);
          break;
        }
        case DrawOp::TextBoxBegin:
          if (!need(4)) return false;
          flush();
          box_ = TextBoxMarkup{};
          box_.open = true;
          box_.d = text(ops[i]);
          box_.w = ops[i + 1];
          box_.h = ops[i + 2];
          box_.weight = ops[i + 3];
          i += 4;
          break;
        case DrawOp::TextBoxEnd:
          if (box_.open) writeTextBox();
          box_ = TextBoxMarkup{};
          // Path ops inside the box have built its outline as well. It is dropped here, or a later
          // fill would paint the box a second time.
          path_.clear();
          break;
        case DrawOp::FillTintedPattern: {
          // The same nine operands as FillPattern, followed by the string index of the tint.
          if (!need(10)) return false;
          fillPattern(static_cast<int>(ops[i]), text(ops[i + 1]),
                      Matrix{ops[i + 2], ops[i + 3], ops[i + 4], ops[i + 5], ops[i + 6], ops[i + 7]}, ops[i + 8] != 0,
                      text(ops[i + 9]));
          i += 10;
          break;
        }
        case DrawOp::FillPattern: {
          if (!need(9)) return false;
          fillPattern(static_cast<int>(ops[i]), text(ops[i + 1]),
                      Matrix{ops[i + 2], ops[i + 3], ops[i + 4], ops[i + 5], ops[i + 6], ops[i + 7]}, ops[i + 8] != 0);
          i += 9;
          break;
        }
        case DrawOp::Stroke: {
          if (!need(8)) return false;
          // The count is a double from the list and is clamped before the cast, since casting a
          // value out of range is undefined; NaN comes out as 0. The second check then makes sure
          // the dashes are there: a count of 2 needs 10 operands.
          const auto dashCount = static_cast<size_t>(std::max(0.0, std::min(ops[i + 7], 1e6)));
          if (!need(8 + dashCount)) return false;
          if (box_.open) {
            box_.stroke = text(ops[i]);
            // Only the colour and the dashes are taken from this op. The width of the box's stroke
            // is the weight given with TextBoxBegin.
            box_.dash.assign(&ops[i + 8], &ops[i + 8] + dashCount);
            i += 8 + dashCount;
            break;
          }
          stroke(&ops[i], dashCount);
          i += 8 + dashCount;
          break;
        }
        case DrawOp::FillText:
          if (!need(6)) return false;
          fillText(text(ops[i]), text(ops[i + 1]), ops[i + 2], ops[i + 3], text(ops[i + 4]), static_cast<int>(ops[i + 5]));
          i += 6;
          break;
        case DrawOp::DrawPicture:
          if (!need(9)) return false;
          drawPicture(&ops[i]);
          i += 9;
          break;
        case DrawOp::FillRect:
          if (!need(5)) return false;
          fillRect(ops[i], ops[i + 1], ops[i + 2], ops[i + 3], text(ops[i + 4]));
          i += 5;
          break;
        case DrawOp::MarkBase:
          // Remembers the transform in which uniform strokes measure their width; see the uniform
          // branch of stroke().
          base_ = cur_.ctm;
          break;
        case DrawOp::DotGrid:
        case DrawOp::LineGrid:
          // Only the grid canvas draws these; an export has no grid.
          if (!need(7)) return false;
          i += 7;
          break;
        default:
          return false;
      }
    }
    // The last fill may still be waiting. After it, the groups of the current level and of every
    // Save without a Restore are closed, so the markup stays balanced.
    flush();
    while (true) {
      closeGroups();
      if (stack_.empty()) break;
      cur_ = stack_.back();
      stack_.pop_back();
    }
    return true;
  }

  // Moves the text out, so it can be taken once, and after run().
  std::string takeDefs() { return std::move(defs_); }
  std::string takeBody() { return std::move(body_); }

 private:
  struct State {
    Matrix ctm;
    double alpha = 1;
    std::string blend;
    // The g elements opened at this level and not yet closed.
    int opened = 0;
  };

  std::string_view text(double index) const {
    const auto& s = list_.strings();
    // String indexes come as doubles. Written this way the test also turns away NaN, which a plain
    // index < 0 would let through to the cast.
    if (!(index >= 0) || index >= static_cast<double>(s.size())) return {};
    return s[static_cast<size_t>(index)];
  }

  void closeGroups() {
    for (; cur_.opened > 0; --cur_.opened) body_ += "</g>";
  }

  // Points given in the current transform, kept in the path's own space.
  void addPoints(char op, const double* xy, int count) {
    // A waiting fill reads path_ when it is written, so it must go out before more points are
    // added. The path itself stays, as on the canvas, where a fill does not end it.
    flushKeepPath();
    path_.ops.push_back(op);
    const bool same = cur_.ctm == pathCtm_;
    // Brings a point from the transform now in force into the path's space. For a path begun under
    // a scale of 2 and then moved by (10, 0), this matrix is the move alone, and (1, 1) is kept as
    // (11, 1).
    const Matrix toPath = same ? Matrix{} : multiply(pathCtm_.inverted(), cur_.ctm);
    for (int k = 0; k < count; ++k) {
      Point p{xy[2 * k], xy[2 * k + 1]};
      if (!same) p = toPath.apply(p);
      path_.nums.push_back(p.x);
      path_.nums.push_back(p.y);
    }
  }

  void addEllipse(const double* v) {
    flushKeepPath();
    const double cx = v[0], cy = v[1], rx = v[2], ry = v[3], start = v[4], end = v[5];
    const bool anticlockwise = v[6] != 0;
    constexpr double kTurn = 2 * M_PI;
    double sweep;
    // A full turn or more is cut to one turn. Left to fmod, a sweep of exactly 2 pi would become 0
    // and the circle would vanish.
    if (!anticlockwise && end - start >= kTurn) {
      sweep = kTurn;
    } else if (anticlockwise && start - end >= kTurn) {
      sweep = -kTurn;
    } else if (!anticlockwise) {
      // The end angle is taken the way round that the direction asks for. Clockwise from 3/2 pi to
      // 0 gives -3/2 pi, plus a turn: a sweep of pi/2. Anticlockwise from 0 to pi/2 gives 3/2 pi,
      // stored with a minus sign.
      sweep = std::fmod(end - start, kTurn);
      if (sweep < 0) sweep += kTurn;
    } else {
      sweep = std::fmod(start - end, kTurn);
      if (sweep < 0) sweep += kTurn;
      sweep = -sweep;
    }
    // An angle that is NaN passes through fmod as NaN, and the arc is left out.
    if (!std::isfinite(sweep)) return;
    // In the path's own space the ellipse stays an op of its own, so that appendD can still write
    // true arcs.
    if (cur_.ctm == pathCtm_) {
      path_.ops.push_back('E');
      path_.nums.insert(path_.nums.end(), {cx, cy, rx, ry, start, sweep});
      return;
    }
    // Under another transform the arc is kept as curves in the path's space.
    const Matrix toPath = multiply(pathCtm_.inverted(), cur_.ctm);
    // Pieces of at most a quarter turn: a sweep of 3/4 pi makes two. The small amount taken off
    // keeps rounding from making a fifth piece of a full turn, and max gives a zero sweep one
    // piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    const double step = sweep / pieces;
    // Handle length, relative to the radius, for a cubic curve that follows the arc; about 0.5523
    // for a quarter turn. A negative step makes it negative, which turns the handles to the other
    // direction.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double t) { return Point{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    auto push = [&](char op, std::initializer_list<Point> pts) {
      path_.ops.push_back(op);
      for (Point p : pts) {
        const Point q = toPath.apply(p);
        path_.nums.push_back(q.x);
        path_.nums.push_back(q.y);
      }
    };
    // As on the canvas, an arc is joined by a straight line to the point before it, and starts the
    // path only when there is none.
    push(hasCurrentPoint() ? 'L' : 'M', {at(start)});
    for (int n = 0; n < pieces; ++n) {
      const double t0 = start + step * n, t1 = t0 + step;
      const Point p0 = at(t0), p1 = at(t1);
      push('C', {{p0.x - k * rx * std::sin(t0), p0.y + k * ry * std::cos(t0)},
                 {p1.x + k * rx * std::sin(t1), p1.y - k * ry * std::cos(t1)},
                 p1});
    }
  }

  bool hasCurrentPoint() const { return !path_.ops.empty(); }

  // Writes the path's d, mapped by `m` from the path's space.
  void appendD(std::string& out, const Matrix& m) const {
    // Without a mapping the numbers are written as kept, and ellipses can be written as arcs.
    const bool plain = isIdentity(m);
    size_t k = 0;
    bool any = false;
    auto point = [&](double x, double y) {
      Point p{x, y};
      if (!plain) p = m.apply(p);
      out += ' ';
      appendNum(out, p.x);
      out += ' ';
      appendNum(out, p.y);
    };
    for (size_t index = 0; index < path_.ops.size(); ++index) {
      const char op = path_.ops[index];
      if (any) out += ' ';
      any = true;
      switch (op) {
        case 'M':
        case 'L':
          out += op;
          point(path_.nums[k], path_.nums[k + 1]);
          k += 2;
          break;
        case 'C':
          out += 'C';
          for (int n = 0; n < 3; ++n) point(path_.nums[k + 2 * n], path_.nums[k + 2 * n + 1]);
          k += 6;
          break;
        case 'Q':
          out += 'Q';
          for (int n = 0; n < 2; ++n) point(path_.nums[k + 2 * n], path_.nums[k + 2 * n + 1]);
          k += 4;
          break;
        case 'Z':
          out += 'Z';
          break;
        case 'E': {
          const double cx = path_.nums[k], cy = path_.nums[k + 1], rx = path_.nums[k + 2], ry = path_.nums[k + 3];
          const double start = path_.nums[k + 4], sweep = path_.nums[k + 5];
          k += 6;
          auto at = [&](double t) { return Point{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
          const Point s = at(start);
          // An ellipse kept as the first op must open the path itself; later ones are joined by a
          // line.
          out += index == 0 ? 'M' : 'L';
          point(s.x, s.y);
          const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
          const double step = sweep / pieces;
          // An SVG arc takes two radii and an angle, which a general matrix would change, so
          // mapped ellipses go out as curves. So do those with a zero radius, for which SVG would
          // draw a straight line. A whole circle also needs the split into pieces, because an arc
          // that ends where it starts draws nothing.
          if (plain && rx > 0 && ry > 0) {
            for (int n = 1; n <= pieces; ++n) {
              const Point e = at(start + step * n);
              out += " A ";
              appendNum(out, rx);
              out += ' ';
              appendNum(out, ry);
              // The three flags are the axis rotation, the large arc and the direction. No piece
              // is longer than a quarter turn, so the large arc flag stays 0; direction 1 is that
              // of growing angles.
              out += sweep > 0 ? " 0 0 1" : " 0 0 0";
              point(e.x, e.y);
            }
          } else {
            const double kk = 4.0 / 3.0 * std::tan(step / 4);
            for (int n = 0; n < pieces; ++n) {
              const double t0 = start + step * n, t1 = t0 + step;
              const Point p0 = at(t0), p1 = at(t1);
              out += " C";
              point(p0.x - kk * rx * std::sin(t0), p0.y + kk * ry * std::cos(t0));
              point(p1.x + kk * rx * std::sin(t1), p1.y - kk * ry * std::cos(t1));
              point(p1.x, p1.y);
            }
          }
          break;
        }
        default:
          break;
      }
    }
  }

  // --- painting ---

  // The pending element: the current path with the paint given so far.
  struct Pending {
    // Set by startPending and cleared by flush. While it is set, path_ and the transform must stay
    // as they are.
    bool active = false;
    SvgPaint paint;
    double alpha = 1;
    std::string blend;
  };

  void flushKeepPath() { flush(); }

  // Writes the waiting fill from path_ and cur_.ctm as they stand now, which is why callers flush
  // before they change either. With nothing waiting it does nothing, so an extra call is harmless.
  void flush() {
    if (!pending_.active) return;
    writePathElement(pending_.paint, pending_.alpha, pending_.blend, nullptr);
    pending_ = Pending{};
  }

  void startPending() {
    pending_.active = true;
    pending_.paint = SvgPaint{};
    // Alpha and blend are copied, since an Alpha op may change the state while this fill still
    // waits.
    pending_.alpha = cur_.alpha;
    pending_.blend = cur_.blend;
  }

  void fillColour(std::string_view colourText, bool evenOdd) {
    // A path filled twice makes two elements. After this flush, an empty path or a colour that
    // cannot be seen leaves nothing waiting, and a stroke that follows is written on its own.
    flush();
    if (path_.empty()) return;
    const auto c = parseColour(colourText);
    if (!c || c->a <= 0) return;
    startPending();
    pending_.paint.fill = true;
    pending_.paint.fillValue = hexOf(*c);
    pending_.paint.fillOpacity = c->a;
    pending_.paint.evenOdd = evenOdd;
  }

  void fillPattern(int picture, std::string_view repetition, const Matrix& m, bool evenOdd, std::string_view tint = {}) {
    flush();
    if (path_.empty()) return;
    // Adds the pattern to the definitions before the fill is set up. An empty id means the picture
    // cannot be used, and nothing is filled.
    const std::string id = patternFor(picture, repetition, m, tint);
    if (id.empty()) return;
    startPending();
    pending_.paint.fill = true;
    pending_.paint.fillValue = "url(#" + id + ")";
    pending_.paint.evenOdd = evenOdd;
  }

  // Layout of v: colour index, width, cap, join, miter limit, uniform flag, dash offset, dash
  // count, then the dashes from v[8] on.
  void stroke(const double* v, size_t dashCount) {
    const auto c = parseColour(text(v[0]));
    const double width = v[1];
    if (path_.empty() || !c || c->a <= 0 || !std::isfinite(width) || !(width > 0)) {
      // A stroke that draws nothing still lets the waiting fill out.
      flush();
      return;
    }
    SvgPaint s;
    s.stroke = true;
    s.strokeColour = hexOf(*c);
    s.strokeOpacity = c->a;
    s.strokeWidth = width;
    s.cap = static_cast<int>(v[2]);
    s.join = static_cast<int>(v[3]);
    s.miterLimit = std::isfinite(v[4]) && v[4] > 0 ? v[4] : 4;
    const bool uniform = v[5] != 0;
    s.dashOffset = std::isfinite(v[6]) ? v[6] : 0;
    // The canvas ignores a dash list with an entry that is negative or no
    // number, and a list of zeros draws solid.
    bool dashOk = dashCount > 0;
    double dashSum = 0;
    for (size_t k = 0; k < dashCount; ++k) {
      const double d = v[8 + k];
      if (!std::isfinite(d) || d < 0) dashOk = false;
      dashSum += d;
    }
    if (dashOk && dashSum > 0) {
      s.dashes.assign(v + 8, v + 8 + dashCount);
      // An odd list is written twice, so that dashes and gaps change places on the second pass: 5
      // 3 2 becomes 5 3 2 5 3 2. The copy is read from v, because a vector must not insert a range
      // of itself.
      if (s.dashes.size() % 2) s.dashes.insert(s.dashes.end(), v + 8, v + 8 + dashCount);
    }
    if (uniform) {
      // The fill is written on its own first, since the stroke's outline is given in another
      // space.
      flush();
      // Measured in the base transform: the element undoes the transform
      // in force and its outline is given in the base's space.
      const Matrix back = multiply(cur_.ctm.inverted(), base_);
      // With the base at identity and a scale of 3 in force, a path point at 10 is written as 30
      // and the element gets a scale of 1/3. Inside the group's scale of 3 it lands at 30 again,
      // while a stroke width of 2 stays 2.
      const Matrix toBase = multiply(base_.inverted(), pathCtm_);
      writePathElement(s, cur_.alpha, cur_.blend, &back, &toBase);
      return;
    }
    // The stroke joins the waiting fill only when both have the same alpha and blend mode and the
    // path was begun in the transform now in force. SVG paints an element's fill before its
    // stroke, so the order is kept. In other cases the fill is written first and the stroke
    // follows as a second element.
    if (pending_.active && pending_.paint.fill && !pending_.paint.stroke && pathCtm_ == cur_.ctm &&
        pending_.alpha == cur_.alpha && pending_.blend == cur_.blend) {
      SvgPaint& p = pending_.paint;
      p.stroke = true;
      p.strokeColour = s.strokeColour;
      p.strokeOpacity = s.strokeOpacity;
      p.strokeWidth = s.strokeWidth;
      p.cap = s.cap;
      p.join = s.join;
      p.miterLimit = s.miterLimit;
      p.dashOffset = s.dashOffset;
      p.dashes = std::move(s.dashes);
      flush();
      return;
    }
    flush();
    writePathElement(s, cur_.alpha, cur_.blend, nullptr);
  }

  void appendCommon(double alpha, const std::string& blend) {
    if (alpha < 1) attrNumPrecise(body_, "opacity", alpha);
    if (!blend.empty()) {
      body_ += " style=\"mix-blend-mode:";
      // The mode can go in without escaping, because the state only ever holds a name from
      // blendMode's list.
      body_ += blend;
      body_ += '"';
    }
  }

  static void attrNumPrecise(std::string& out, std::string_view name, double x) {
    out += ' ';
    out += name;
    out += "=\"";
    // Opacities take 4 decimals, one more than coordinates: 1/255 is written as 0.0039, not 0.004.
    appendRounded(out, x, 4);
    out += '"';
  }

  // Writes the current path with `paint`. `elementTransform` is put on the
  // element; `mapPoints` maps the outline from the path's space.
  void writePathElement(const SvgPaint& paint, double alpha, const std::string& blend, const Matrix* elementTransform,
                        const Matrix* mapPoints = nullptr) {
    if (path_.empty()) return;
    Matrix m;
    // The open groups already apply cur_.ctm, so the outline has to be given in that space. A path
    // begun under a scale of 2 and painted after a Restore to identity is mapped by that scale
    // here. A caller's own mapping takes the place of this one.
    if (mapPoints) {
      m = *mapPoints;
    } else if (!(pathCtm_ == cur_.ctm)) {
      m = multiply(cur_.ctm.inverted(), pathCtm_);
    }
    body_ += "<path d=\"";
    appendD(body_, m);
    body_ += '"';
    if (elementTransform && !isIdentity(*elementTransform)) {
      body_ += " transform=\"";
      appendMatrix(body_, *elementTransform);
      body_ += '"';
    }
    if (paint.fill) {
      body_ += " fill=\"";
      body_ += paint.fillValue;
      body_ += '"';
      if (paint.fillOpacity < 1) attrNumPrecise(body_, "fill-opacity", paint.fillOpacity);
      if (paint.evenOdd) body_ += " fill-rule=\"evenodd\"";
    } else {
      // Has to be written out, since SVG fills a path in black when no fill is given.
      body_ += " fill=\"none\"";
    }
    if (paint.stroke) {
      body_ += " stroke=\"";
      body_ += paint.strokeColour;
      body_ += '"';
      if (paint.strokeOpacity < 1) attrNumPrecise(body_, "stroke-opacity", paint.strokeOpacity);
      attrNum(body_, "stroke-width", paint.strokeWidth);
      if (paint.cap == 1) body_ += " stroke-linecap=\"round\"";
      if (paint.cap == 2) body_ += " stroke-linecap=\"square\"";
      if (paint.join == 1) body_ += " stroke-linejoin=\"round\"";
      if (paint.join == 2) body_ += " stroke-linejoin=\"bevel\"";
      // SVG allows no miter limit below 1, so smaller ones are raised to 1. The limit matters for
      // miter joins only, and 4 is SVG's default.
      if (paint.join == 0 && paint.miterLimit != 4) attrNum(body_, "stroke-miterlimit", std::max(1.0, paint.miterLimit));
      if (!paint.dashes.empty()) {
        body_ += " stroke-dasharray=\"";
        for (size_t k = 0; k < paint.dashes.size(); ++k) {
          if (k) body_ += ' ';
          appendNum(body_, paint.dashes[k]);
        }
        body_ += '"';
        if (paint.dashOffset != 0) attrNum(body_, "stroke-dashoffset", paint.dashOffset);
      }
    }
    appendCommon(alpha, blend);
    body_ += "/>";
  }

  void fillRect(double x, double y, double w, double h, std::string_view colourText) {
    // The rectangle does not use the current path, but a waiting fill was drawn earlier and must
    // lie beneath it.
    flush();
    const auto c = parseColour(colourText);
    if (!c || c->a <= 0 || !(std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h))) return;
    // The canvas draws a rectangle of negative size from its other corner.
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    body_ += "<rect";
    attrNum(body_, "x", x);
    attrNum(body_, "y", y);
    attrNum(body_, "width", w);
    attrNum(body_, "height", h);
    body_ += " fill=\"";
    body_ += hexOf(*c);
    body_ += '"';
    if (c->a < 1) attrNumPrecise(body_, "fill-opacity", c->a);
    appendCommon(cur_.alpha, cur_.blend);
    body_ += "/>";
  }

  // Splits the CSS font shorthand the text code writes: style, weight,
  // size in px, family.
  struct Font {
    // These defaults make up the canvas's own default font, 10px sans-serif. They stand wherever
    // parseFont finds no usable value.
    std::string style = "normal";
    std::string weight = "normal";
    double size = 10;
    std::string family = "sans-serif";
  };
  // Works outwards from the first "px ": the word it ends is the size, the rest after it the
  // family, and the words before it the style and then the weight. In "italic bold 20px Arial"
  // these are 20, Arial, italic and bold. A text without "px " gives the defaults.
  static Font parseFont(std::string_view css) {
    Font f;
    const size_t px = css.find("px ");
    if (px == std::string_view::npos) return f;
    size_t sizeStart = css.rfind(' ', px);
    sizeStart = sizeStart == std::string_view::npos ? 0 : sizeStart + 1;
    const auto size = parseNumberText(css.substr(sizeStart, px - sizeStart));
    if (size && std::isfinite(*size) && *size > 0) f.size = *size;
    f.family = std::string(css.substr(px + 3));
    const std::string_view head = css.substr(0, sizeStart);
    const size_t gap = head.find(' ');
    const std::string_view style = head.substr(0, gap);
    // The head ends with the blank before the size, so the 2 taken off stands for that blank and
    // the one after the style. In "italic bold " that is 12 - 6 - 2 = 4 letters. With a style
    // alone the length wraps round to a huge value, and substr cuts it to an empty text.
    const std::string_view weight =
        gap == std::string_view::npos ? std::string_view() : head.substr(gap + 1, head.size() - gap - 2);
    if (style == "italic" || style == "oblique") f.style = std::string(style);
    if (weight == "bold" || weight == "bolder" || weight == "lighter") {
      // Here only the named weights pass; a number passes below when it lies in CSS's range of 1
      // to 1000.
      f.weight = std::string(weight);
    } else if (const auto w = parseNumberText(weight); w && std::isfinite(*w) && *w >= 1 && *w <= 1000) {
      f.weight = numberText(*w);
    }
    return f;
  }

  void fillText(std::string_view content, std::string_view fontCss, double x, double y, std::string_view colourText,
                int align) {
    flush();
    const auto c = parseColour(colourText);
    if (!c || c->a <= 0 || content.empty() || !std::isfinite(x) || !std::isfinite(y)) return;
    const Font font = parseFont(fontCss);
    // Without xml:space SVG would merge runs of blanks and drop those at the ends, and the text
    // would no longer match the canvas.
    body_ += "<text xml:space=\"preserve\"";
    attrNum(body_, "x", x);
    attrNum(body_, "y", y);
    body_ += " font-family=\"";
    appendXmlEscaped(body_, font.family, true);
    body_ += '"';
    attrNum(body_, "font-size", font.size);
    if (font.style != "normal") body_ += " font-style=\"" + font.style + '"';
    if (font.weight != "normal") body_ += " font-weight=\"" + font.weight + '"';
    if (align == 1) body_ += " text-anchor=\"middle\"";
    if (align == 2) body_ += " text-anchor=\"end\"";
    body_ += " fill=\"";
    body_ += hexOf(*c);
    body_ += '"';
    if (c->a < 1) attrNumPrecise(body_, "fill-opacity", c->a);
    appendCommon(cur_.alpha, cur_.blend);
    body_ += '>';
    appendXmlEscaped(body_, content, true);
    body_ += "</text>";
  }

  // The id of the picture's image in the definitions, made once.
  std::string imageFor(int handle) {
    auto it = images_.find(handle);
    if (it != images_.end()) return it->second;
    const auto pic = pictures_.find(handle);
    if (pic == pictures_.end() || !isPictureDataUrl(pic->second.url) || !(pic->second.width > 0) ||
        !(pic->second.height > 0)) {
      // The refusal is remembered as an empty id, so the next use of this handle returns at once.
      images_.emplace(handle, std::string());
      return {};
    }
    // The same picture shown by several elements is defined once.
    const std::string key = pic->second.url + '#' + numberText(pic->second.width) + 'x' + numberText(pic->second.height);
    if (auto same = imagesByUrl_.find(key); same != imagesByUrl_.end()) {
      images_.emplace(handle, same->second);
      return same->second;
    }
    // Numbered by the pictures defined so far, before this one is added, so ids run i0, i1, i2
    // without gaps. The key holds the size too, since the image element carries it.
    std::string id = "i" + std::to_string(imagesByUrl_.size());
    imagesByUrl_.emplace(key, id);
    defs_ += "<image id=\"" + id + "\"";
    attrNum(defs_, "width", pic->second.width);
    attrNum(defs_, "height", pic->second.height);
    defs_ += " preserveAspectRatio=\"none\" xlink:href=\"";
    appendXmlEscaped(defs_, pic->second.url, true);
    defs_ += "\"/>";
    images_.emplace(handle, id);
    return id;
  }

  // The filter that paints what it is given in `colour`, keeping its alpha;
  // none for a text that is no colour.
  std::string tintFor(std::string_view colourText) {
    const auto c = parseColour(colourText);
    if (!c) return {};
    // Built from the parsed colour, so two spellings of one colour share a filter.
    const std::string key = hexOf(*c) + '/' + numberText(c->a);
    if (auto it = tints_.find(key); it != tints_.end()) return it->second;
    std::string id = "t" + std::to_string(tints_.size());
    // The filter's region is just the box of the picture, without the margin SVG adds by default.
    // Filters also work in linearRGB unless told otherwise; sRGB is the space the colour is given
    // in.
    defs_ += "<filter id=\"" + id + "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" color-interpolation-filters=\"sRGB\">";
    defs_ += "<feFlood flood-color=\"" + hexOf(*c) + '"';
    if (c->a < 1) attrNumPrecise(defs_, "flood-opacity", c->a);
    // The flood fills the whole region, and "in" keeps it only where the picture has alpha, so the
    // picture serves as a mask and its own colours are lost.
    defs_ += "/><feComposite in2=\"SourceGraphic\" operator=\"in\"/></filter>";
    tints_.emplace(key, id);
    return id;
  }

  std::string patternFor(int handle, std::string_view repetition, const Matrix& m, std::string_view tint = {}) {
    const std::string image = imageFor(handle);
    if (image.empty()) return {};
    // A tint that is no colour gives no filter, and the pattern shows the picture in its own
    // colours.
    const std::string filter = tint.empty() ? std::string() : tintFor(tint);
    // The lookup cannot fail here: imageFor gives an id only for a handle found in pictures_.
    const SvgPicture& pic = pictures_.at(handle);
    // A direction that does not repeat gets a tile too large to repeat.
    constexpr double kOnce = 1e7;
    // An empty repetition repeats both ways, as on the canvas. For "repeat-x" the tile is as wide
    // as the picture but 10,000,000 units high, so it shows one row.
    const bool repeatX = repetition == "repeat" || repetition == "repeat-x" || repetition.empty();
    const bool repeatY = repetition == "repeat" || repetition == "repeat-y" || repetition.empty();
    // Each fill gets a pattern of its own, as the matrix may differ; the image inside it is
    // shared.
    std::string id = "p" + std::to_string(patterns_++);
    defs_ += "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\"";
    attrNum(defs_, "width", repeatX ? pic.width : kOnce);
    attrNum(defs_, "height", repeatY ? pic.height : kOnce);
    if (!isIdentity(m)) {
      defs_ += " patternTransform=\"";
      appendMatrix(defs_, m);
      defs_ += '"';
    }
    if (filter.empty()) {
      defs_ += "><use xlink:href=\"#" + image + "\"/></pattern>";
    } else {
      defs_ += "><use xlink:href=\"#" + image + "\" filter=\"url(#" + filter + ")\"/></pattern>";
    }
    return id;
  }

  // Layout of v: picture handle, the part of the picture to show (x, y, width, height), then the
  // box it fills on the canvas in the same order.
  void drawPicture(const double* v) {
    flush();
    const std::string image = imageFor(static_cast<int>(v[0]));
    const double sx = v[1], sy = v[2], sw = v[3], sh = v[4], dx = v[5], dy = v[6], dw = v[7], dh = v[8];
    for (int k = 1; k < 9; ++k) {
      if (!std::isfinite(v[k])) return;
    }
    if (image.empty() || !(sw > 0) || !(sh > 0) || !(dw > 0) || !(dh > 0)) return;
    // The shown part: a view of the whole picture, clipped to its box.
    body_ += "<svg";
    attrNum(body_, "x", dx);
    attrNum(body_, "y", dy);
    attrNum(body_, "width", dw);
    attrNum(body_, "height", dh);
    // The viewBox is in the picture's own units. Showing 100 of its units in a box 300 wide draws
    // them three times as large, and what lies outside the box is cut off.
    body_ += " viewBox=\"";
    appendNum(body_, sx);
    body_ += ' ';
    appendNum(body_, sy);
    body_ += ' ';
    appendNum(body_, sw);
    body_ += ' ';
    appendNum(body_, sh);
    body_ += "\" preserveAspectRatio=\"none\" overflow=\"hidden\"";
    appendCommon(cur_.alpha, cur_.blend);
    body_ += "><use xlink:href=\"#" + image + "\"/></svg>";
  }

  // The box around a text: its outline, then the mask's colour and the
  // frame's stroke from the ops that draw them.
  struct TextBoxMarkup {
    bool open = false;
    // The views point into the strings of the display list, which does not change while the
    // builder reads it.
    std::string_view d;
    double w = 0, h = 0, weight = 0;
    std::string_view fill, stroke;
    std::vector<double> dash;
  };

  // A colour attribute of the box: the colour as drawn, with &, " and <
  // written as entities; none for a text that is no colour.
  void attrColour(std::string_view name, std::string_view colour) {
    body_ += ' ';
    body_ += name;
    body_ += "=\"";
    // Unlike the other elements, which write a hex colour and a separate opacity, the box keeps
    // the colour's own text and any alpha within it.
    if (colour.empty() || !parseColour(colour)) {
      body_ += "none";
    } else {
      for (char ch : colour) {
        if (ch == '&') body_ += "&amp;";
        else if (ch == '"') body_ += "&quot;";
        else if (ch == '<') body_ += "&lt;";
        else body_ += ch;
      }
    }
    body_ += '"';
  }

  void writeTextBox() {
    const bool finite = std::isfinite(box_.w) && std::isfinite(box_.h) && std::isfinite(box_.weight);
    if (!finite || box_.d.empty()) return;
    body_ += "<path d=\"";
    appendXmlEscaped(body_, box_.d, true);
    // The outline counts from the box's top left corner, while the box is drawn around the origin.
    // A box of 80 x 20 is moved by -40 and -10.
    body_ += "\" transform=\"translate(" + numberText(-box_.w / 2) + ' ' + numberText(-box_.h / 2) + ")\"";
    attrColour("fill", box_.fill);
    attrColour("stroke", box_.stroke);
    body_ += " stroke-width=\"" + numberText(box_.weight) + '"';
    // A dash of no length draws solid, as the canvas draws it.
    bool dashed = false;
    for (double d : box_.dash) dashed = dashed || (std::isfinite(d) && d > 0);
    body_ += " stroke-dasharray=\"";
    if (dashed) {
      for (size_t k = 0; k < box_.dash.size(); ++k) {
        if (k) body_ += ' ';
        // Entries that are negative or no number are written as 0, since SVG accepts no negative
        // dash: 5 and -1 become 5 0.
        body_ += numberText(std::isfinite(box_.dash[k]) && box_.dash[k] > 0 ? box_.dash[k] : 0);
      }
    } else {
      body_ += "none";
    }
    body_ += '"';
    appendCommon(cur_.alpha, cur_.blend);
    body_ += "/>";
  }

  const DisplayList& list_;
  const SvgPictures& pictures_;
  TextBoxMarkup box_;
  std::unordered_map<std::string, std::string> tints_;
  std::vector<State> stack_;
  State cur_;
  Matrix base_;
  PathData path_;
  Matrix pathCtm_;
  Pending pending_;
  // Picture handle to image id, with an empty id for pictures that cannot be used.
  std::unordered_map<int, std::string> images_;
  // Picture data and size to image id, so that several handles can share one definition.
  std::unordered_map<std::string, std::string> imagesByUrl_;
  size_t patterns_ = 0;
  std::string defs_;
  std::string body_;
};

// Gathers the data behind the picture handles, going down into groups. Hidden objects are gathered
// too, which adds nothing to the output, as imageFor defines only what the list draws. A handle
// met again keeps its first entry.
void collectPictures(const CanvasObject& o, SvgPictures& out) {
  if (o.fill.kind == qs::Paint::Kind::Pattern && o.fill.pattern && o.fill.pattern->tile) {
    const Picture& p = o.fill.pattern->tile->picture();
    out.emplace(p.handle, SvgPicture{o.fill.pattern->source, p.width, p.height});
  }
  if (o.type() == ObjectType::Image) {
    const auto& image = static_cast<const Image&>(o);
    // An image with no picture or no source has nothing to embed and is passed over.
    if (image.picture && image.src) {
      const Picture& p = image.picture->picture();
      out.emplace(p.handle, SvgPicture{*image.src, p.width, p.height});
    }
  }
  if (o.type() == ObjectType::Group) {
    for (const auto& m : static_cast<const Group&>(o).objects()) collectPictures(*m, out);
  }
}

// Draws an exportable object; the members of a group that are not
// exportable are left out.
void renderExportable(const CanvasObject& o, DisplayList& out) {
  if (!isExportable(o)) return;
  // Other objects draw themselves. A group is taken apart here so that each member, at any depth,
  // passes the isExportable test.
  if (o.type() != ObjectType::Group) {
    o.render(out);
    return;
  }
  // As CanvasObject::render draws a group, member by member.
  out.save();
  out.transform(o.ownMatrix());
  if (o.opacity != 1) out.alpha(o.opacity);
  if (o.globalCompositeOperation != "source-over") out.composite(o.globalCompositeOperation);
  if (!o.backgroundColor.empty()) {
    // The group's matrix puts the origin at its centre, so the background starts half the size to
    // the left and above.
    out.fillRect(-o.width / 2, -o.height / 2, o.width, o.height, out.inkRule().surface(o.backgroundColor));
  }
  const auto& members = static_cast<const Group&>(o).objects();
  // The words of a sticky note stand on its sheet.
  const std::optional<bool> sheet = out.inkRule().on() ? surfaceOfElement(o, out.inkRule()) : std::nullopt;
  for (const auto& m : members) {
    // The first member is the sheet itself and is drawn on what lies under the group; the others
    // take the sheet as their surface. Each push has its pop, or the objects after the group would
    // take the wrong ink.
    if (sheet && m != members.front()) out.pushSurface(*sheet);
    renderExportable(*m, out);
    if (sheet && m != members.front()) out.popSurface();
  }
  out.restore();
}

}  // namespace

bool isExportable(const CanvasObject& o) {
  // Both the SVG and the region pictures use this test, so they leave out the same top-level
  // objects.
  return o.visible && !o.excludeFromExport && !o.props.has(SceneProp::isGuide);
}

SvgPictures svgPicturesOf(const std::vector<ObjectPtr>& objects) {
  SvgPictures out;
  for (const auto& o : objects) collectPictures(*o, out);
  return out;
}

// Gives a fragment without an svg root. With pictures in it, the root around it has to declare the
// xlink prefix, as sceneSvg does. A list that cannot be read gives nullopt, not half a drawing.
std::optional<std::string> displayListSvg(const DisplayList& list, const SvgPictures& pictures) {
  SvgBuilder b(list, pictures);
  if (!b.run()) return std::nullopt;
  std::string defs = b.takeDefs();
  std::string body = b.takeBody();
  if (defs.empty()) return body;
  return "<defs>" + defs + "</defs>" + body;
}

SvgResult sceneSvg(const std::vector<ObjectPtr>& objects, const SvgOptions& options) {
  SvgResult result;
  DisplayList list;
  // Comes before the surfaces and the drawing, because both read the list's rule.
  list.setInkRule(InkRule::onPaper(options.paperColour));
  const TextSurfaces surfaces(objects, list.inkRule());
  for (size_t i = 0; i < objects.size(); ++i) {
    const CanvasObject& o = *objects[i];
    // Skipped here and not taken out beforehand, because surfaces.under(i) counts in the full
    // list.
    if (options.withoutFrames && o.props.text(SceneProp::qsKind) == "frame") continue;
    const auto surface = surfaces.under(i);
    if (surface) list.pushSurface(*surface);
    renderExportable(o, list);
    if (surface) list.popSurface();
  }
  const auto content = displayListSvg(list, svgPicturesOf(objects));
  if (!content) {
    result.error = "Could not create this output.";
    return result;
  }
  const Box& r = options.rect;
  // Scales only the stated size; the viewBox stays in scene units. A 200 x 100 region at scale 2
  // is 400 x 200 with a viewBox of 200 x 100. A scale of 0 or less, or one that is not finite,
  // counts as 1.
  const double scale = std::isfinite(options.scale) && options.scale > 0 ? options.scale : 1;
  std::string& out = result.text;
  out.reserve(content->size() + 1024);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n";
  out += "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"";
  attrNum(out, "width", r.width * scale);
  attrNum(out, "height", r.height * scale);
  out += " viewBox=\"";
  appendNum(out, r.left);
  out += ' ';
  appendNum(out, r.top);
  out += ' ';
  appendNum(out, r.width);
  out += ' ';
  appendNum(out, r.height);
  out += "\" xml:space=\"preserve\">";
  // The paper covers just the region and is written before the content, so it lies beneath it. An
  // empty or unreadable colour leaves the picture without paper.
  if (const auto paper = parseColour(options.paperColour); paper && !options.paperColour.empty()) {
    out += "<rect";
    attrNum(out, "x", r.left);
    attrNum(out, "y", r.top);
    attrNum(out, "width", r.width);
    attrNum(out, "height", r.height);
    out += " fill=\"";
    out += hexOf(*paper);
    out += '"';
    if (paper->a < 1) {
      out += " fill-opacity=\"";
      appendRounded(out, paper->a, 4);
      out += '"';
    }
    out += "/>";
  }
  // Marks the byte just after the paper and before the content. It stays right because the text
  // from here on only grows at its end.
  result.fontInsertAt = out.size();
  out += "<desc>Created with Quilora Sketch</desc>";
  out += *content;
  out += "</svg>\n";
  // The limit is checked on the finished text, before anything is put in at fontInsertAt. Past it
  // the text is dropped and only the error is returned, with no font families listed.
  if (out.size() > kMaxSvgBytes) {
    result.text.clear();
    result.text.shrink_to_fit();
    result.error = std::string(kSvgTooLarge);
    return result;
  }
  result.fontFamilies = svgFontFamilies(result.text);
  return result;
}

// A plain search through the whole text, so a family named in the words of the drawing counts as
// well. That can list a font too many, but misses none that is written by its plain name.
std::vector<std::string> svgFontFamilies(std::string_view svg) {
  std::vector<std::string> out;
  for (std::string_view family : ownFontFamilies) {
    if (svg.find(family) != std::string_view::npos) out.emplace_back(family);
  }
  if (svg.find("Patrick Hand") != std::string_view::npos) out.emplace_back("Patrick Hand");
  return out;
}

// Drops the blanks and adds the ending: "Two Words" gives "TwoWords-Regular.ttf".
std::string fontFileName(std::string_view family) {
  if (family == "Patrick Hand") return "PatrickHand-Regular.ttf";
  std::string out;
  for (char c : family) {
    if (c != ' ') out += c;
  }
  return out + "-Regular.ttf";
}

}  // namespace qs
