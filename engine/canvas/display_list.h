// The display list: what the engine hands the page to draw. A flat stream
// of numbers (operation codes and their operands) and a table of strings
// (colours, fonts, texts, composite modes) that the stream refers to by
// index. The page replays it on a 2-D canvas context in order; every
// operation maps onto one or a few context calls.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/ink_rule.h"
#include "common/geometry.h"

namespace qs {

// Operation codes and their operands. Paths are built in the current
// transform, as on a 2-D context.
enum class DrawOp : int {
  Save = 1,         // ()
  Restore = 2,      // ()
  Transform = 3,    // (a, b, c, d, e, f): multiplies the current transform
  Alpha = 4,        // (alpha): multiplies the global alpha
  Composite = 5,    // (string): global composite operation
  BeginPath = 6,    // ()
  MoveTo = 7,       // (x, y)
  LineTo = 8,       // (x, y)
  CurveTo = 9,      // (x1, y1, x2, y2, x, y)
  QuadTo = 10,      // (x1, y1, x, y)
  ClosePath = 11,   // ()
  Ellipse = 12,     // (cx, cy, rx, ry, start radians, end radians, anticlockwise 0/1)
  FillColour = 13,  // (colour string, rule 0 nonzero / 1 evenodd)
  // (picture handle, repetition string, a, b, c, d, e, f, rule): fills with
  // a pattern of the picture; the matrix places the tile in the current
  // transform.
  FillPattern = 14,
  // (colour string, width, cap 0 butt/1 round/2 square, join 0 miter/1
  // round/2 bevel, miter limit, uniform 0/1, dash offset, dash count,
  // dash...): strokes the current path. With uniform set the width and the
  // dashes are measured in the base transform the replay started with.
  Stroke = 15,
  // (text string, font string, x, y, colour string, align 0 left/1 center/
  // 2 right): one line of text on its alphabetic baseline.
  FillText = 16,
  // (picture handle, sx, sy, sw, sh, dx, dy, dw, dh)
  DrawPicture = 17,
  // (x, y, w, h, colour string): a filled rectangle.
  FillRect = 18,
  // (): the current transform becomes the base transform that uniform
  // strokes are measured in.
  MarkBase = 19,
  // (x0, y0, step, width, height, radius, colour string): one filled circle
  // of the radius at every (x0 + i step, y0 + j step) below (width, height).
  DotGrid = 20,
  // (x0, y0, step, width, height, line width, colour string): vertical lines
  // at x0 + i step and horizontal lines at y0 + j step, each rounded to the
  // nearest whole pixel plus 0.5, across the rectangle, stroked as one path.
  LineGrid = 21,
  // (path text, w, h, weight): the ops up to TextBoxEnd draw the box around
  // a text, the outline `path text` in a w x h frame shifted by (-w/2,
  // -h/2), filled with its mask and stroked with its frame of that weight.
  // A replay draws those ops; an SVG writes the box as one path of the
  // outline.
  TextBoxBegin = 22,
  TextBoxEnd = 23,  // ()
  // (picture handle, repetition string, a, b, c, d, e, f, rule, colour
  // string): as FillPattern, with the picture's colour replaced by
  // `colour` (its alpha kept): a hatch drawn in another ink.
  FillTintedPattern = 24,
};

class DisplayList {
 public:
  void clear();

  const std::vector<double>& ops() const { return ops_; }
  const std::vector<std::string>& strings() const { return strings_; }

  void save() { op(DrawOp::Save); }
  void markBase() { op(DrawOp::MarkBase); }
  void restore() { op(DrawOp::Restore); }
  void transform(const Matrix& m);
  void alpha(double a);
  void composite(std::string_view mode);
  void beginPath() { op(DrawOp::BeginPath); }
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double x1, double y1, double x2, double y2, double x, double y);
  void quadTo(double x1, double y1, double x, double y);
  void closePath() { op(DrawOp::ClosePath); }
  void ellipse(double cx, double cy, double rx, double ry, double start, double end, bool anticlockwise);
  void fillColour(std::string_view colour, bool evenOdd);
  void fillPattern(int picture, std::string_view repetition, const Matrix& m, bool evenOdd);
  void fillTintedPattern(int picture, std::string_view repetition, const Matrix& m, bool evenOdd, std::string_view colour);
  void textBoxBegin(std::string_view pathText, double w, double h, double weight);
  void textBoxEnd() { op(DrawOp::TextBoxEnd); }
  struct StrokeStyle {
    std::string_view colour;
    double width = 1;
    int cap = 0;
    int join = 0;
    double miterLimit = 4;
    bool uniform = false;
    double dashOffset = 0;
    const std::vector<double>* dashes = nullptr;
  };
  void stroke(const StrokeStyle& s);
  void fillText(std::string_view text, std::string_view font, double x, double y, std::string_view colour, int align);
  void drawPicture(int picture, double sx, double sy, double sw, double sh, double dx, double dy, double dw, double dh);
  void fillRect(double x, double y, double w, double h, std::string_view colour);
  void dotGrid(double x0, double y0, double step, double w, double h, double radius, std::string_view colour);
  void lineGrid(double x0, double y0, double step, double w, double h, double lineWidth, std::string_view colour);

  // The ink rule the list is drawn with (none unless set; clear() keeps
  // it), and the surfaces under the ink being drawn, the paper's first.
  void setInkRule(InkRule rule) { ink_ = std::move(rule); }
  const InkRule& inkRule() const { return ink_; }
  void pushSurface(bool light) { surfaces_.push_back(light); }
  void popSurface() {
    if (!surfaces_.empty()) surfaces_.pop_back();
  }
  bool surfaceLight() const { return surfaces_.empty() ? ink_.paperLight() : surfaces_.back(); }
  // Ink on the surface drawn on now, or on a given one.
  std::string_view ink(std::string_view colour) const { return ink_.ink(colour, surfaceLight()); }
  std::string_view inkOn(std::string_view colour, bool light) const { return ink_.ink(colour, light); }

  // Room for `ops` numbers, made at once.
  void reserve(size_t ops) { ops_.reserve(ops); }
  size_t size() const { return ops_.size(); }

  // Hands the ops made so far to `take` (a picture's list taken in parts by
  // the page): the list goes on without them, its strings kept for the ops
  // to come, and counts how many it handed over. A list that handed ops
  // over has a number of its own, which names its parts (0 until then).
  template <typename Take>
  void handOverOps(Take&& take) {
    if (partsId_ == 0) partsId_ = nextPartsId();
    take(static_cast<const DisplayList&>(*this));
    handedOver_ += ops_.size();
    ops_.clear();
  }
  size_t handedOver() const { return handedOver_; }
  double partsId() const { return partsId_; }

  // The bytes the list holds, its storage kept for reuse included.
  size_t bytes() const;

  // A hash of the ops and strings, as a whole number below 2^53 (exact in
  // a double): two lists with equal hashes draw the same.
  double digest() const;

  // The index of a string in the table, adding it the first time.
  int intern(std::string_view s);

 private:
  void op(DrawOp code) { ops_.push_back(static_cast<double>(code)); }
  static double nextPartsId();

  std::vector<double> ops_;
  size_t handedOver_ = 0;
  double partsId_ = 0;
  std::vector<std::string> strings_;
  std::unordered_map<std::string, int> index_;
  InkRule ink_;
  std::vector<bool> surfaces_;
};

}  // namespace qs
