/*
 * Records drawing calls as one flat run of numbers: an opcode followed by its operands in a fixed
 * order. Texts, fonts and colours go into a string table, and the run holds their positions in it.
 * Whatever reads the list must know the operand count and order of each opcode, so a change to
 * either here has to be made there too. Only stroke varies in length, and it writes its dash count
 * before the dashes.
 */
#include "canvas/display_list.h"

#include "common/hasher.h"

namespace qs {

// The first number given is 1, so the 0 that clear stores never equals a given one. The counter is
// shared by all lists and has no lock, so calls must not overlap between threads.
double DisplayList::nextPartsId() {
  // Numbers of lists handed over in parts, never given twice.
  static double last = 0;
  return ++last;
}

void DisplayList::clear() {
  // The vector keeps its capacity, so a list filled again for the next frame seldom has to grow.
  ops_.clear();
  handedOver_ = 0;
  partsId_ = 0;
  // The strings and their index are emptied together, because the index holds positions in the
  // string table.
  strings_.clear();
  index_.clear();
  surfaces_.clear();
}

size_t DisplayList::bytes() const {
  // Capacity is counted rather than size, since that is the memory held.
  size_t n = ops_.capacity() * sizeof(double) + strings_.capacity() * sizeof(std::string);
  for (const auto& s : strings_) n += s.capacity() + 1;
  // An estimate for the hash table: one pointer per bucket, and two pointers, the key and the
  // number per entry.
  return n + index_.bucket_count() * sizeof(void*) + index_.size() * (2 * sizeof(void*) + sizeof(std::string) + sizeof(int));
}

double DisplayList::digest() const {
  Hasher h;
  // The counts go in ahead of the contents, so the place where numbers end and strings begin is
  // part of the digest.
  h.addWord(ops_.size());
  for (double v : ops_) h.addNumber(v);
  h.addWord(strings_.size());
  for (const auto& s : strings_) h.addText(s);
  // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly.
  return static_cast<double>(h.digest().lo >> 11);
}

// Strings are numbered by first use: "red", "blue", "red" gives 0, 1, 0. Equal drawing calls in
// the same order after a clear therefore produce equal numbers.
int DisplayList::intern(std::string_view s) {
  auto it = index_.find(std::string(s));
  if (it != index_.end()) return it->second;
  // The position is taken before the string is appended, while the size still equals the new
  // index.
  const int i = static_cast<int>(strings_.size());
  strings_.emplace_back(s);
  index_.emplace(strings_.back(), i);
  return i;
}

void DisplayList::transform(const Matrix& m) {
  op(DrawOp::Transform);
  ops_.insert(ops_.end(), {m.a, m.b, m.c, m.d, m.e, m.f});
}

void DisplayList::alpha(double a) {
  op(DrawOp::Alpha);
  ops_.push_back(a);
}

void DisplayList::composite(std::string_view mode) {
  op(DrawOp::Composite);
  // Interning touches only the string table and its index, so doing it after the opcode leaves
  // opcode and operand next to each other.
  ops_.push_back(intern(mode));
}

void DisplayList::moveTo(double x, double y) {
  op(DrawOp::MoveTo);
  ops_.insert(ops_.end(), {x, y});
}

void DisplayList::lineTo(double x, double y) {
  op(DrawOp::LineTo);
  ops_.insert(ops_.end(), {x, y});
}

void DisplayList::curveTo(double x1, double y1, double x2, double y2, double x, double y) {
  op(DrawOp::CurveTo);
  ops_.insert(ops_.end(), {x1, y1, x2, y2, x, y});
}

void DisplayList::quadTo(double x1, double y1, double x, double y) {
  op(DrawOp::QuadTo);
  ops_.insert(ops_.end(), {x1, y1, x, y});
}

void DisplayList::ellipse(double cx, double cy, double rx, double ry, double start, double end, bool anticlockwise) {
  op(DrawOp::Ellipse);
  // Flags are stored as 1 or 0, since the run holds nothing but doubles.
  ops_.insert(ops_.end(), {cx, cy, rx, ry, start, end, anticlockwise ? 1.0 : 0.0});
}

void DisplayList::fillColour(std::string_view colour, bool evenOdd) {
  op(DrawOp::FillColour);
  ops_.insert(ops_.end(), {static_cast<double>(intern(colour)), evenOdd ? 1.0 : 0.0});
}

void DisplayList::fillPattern(int picture, std::string_view repetition, const Matrix& m, bool evenOdd) {
  op(DrawOp::FillPattern);
  ops_.insert(ops_.end(), {static_cast<double>(picture), static_cast<double>(intern(repetition)), m.a, m.b, m.c, m.d,
                           m.e, m.f, evenOdd ? 1.0 : 0.0});
}

void DisplayList::fillTintedPattern(int picture, std::string_view repetition, const Matrix& m, bool evenOdd,
                                    std::string_view colour) {
  op(DrawOp::FillTintedPattern);
  // The operands match those of fillPattern, with the tint colour added as a tenth at the end.
  ops_.insert(ops_.end(), {static_cast<double>(picture), static_cast<double>(intern(repetition)), m.a, m.b, m.c, m.d,
                           m.e, m.f, evenOdd ? 1.0 : 0.0, static_cast<double>(intern(colour))});
}

void DisplayList::textBoxBegin(std::string_view pathText, double w, double h, double weight) {
  op(DrawOp::TextBoxBegin);
  ops_.insert(ops_.end(), {static_cast<double>(intern(pathText)), w, h, weight});
}

void DisplayList::stroke(const StrokeStyle& s) {
  op(DrawOp::Stroke);
  // A null dash pointer and an empty dash list both count as no dashes.
  const size_t dashCount = s.dashes ? s.dashes->size() : 0;
  // The dash count is the eighth and last fixed operand, telling a reader how far to go on. Dashes
  // of 6 and 4 end the record with 2, 6, 4; a solid line ends it with 0.
  ops_.insert(ops_.end(), {static_cast<double>(intern(s.colour)), s.width, static_cast<double>(s.cap),
                           static_cast<double>(s.join), s.miterLimit, s.uniform ? 1.0 : 0.0, s.dashOffset,
                           static_cast<double>(dashCount)});
  if (dashCount) ops_.insert(ops_.end(), s.dashes->begin(), s.dashes->end());
}

void DisplayList::fillText(std::string_view text, std::string_view font, double x, double y, std::string_view colour,
                           int align) {
  op(DrawOp::FillText);
  // Text, font and colour are all stored as string numbers, and the alignment is passed on as the
  // number given.
  ops_.insert(ops_.end(), {static_cast<double>(intern(text)), static_cast<double>(intern(font)), x, y,
                           static_cast<double>(intern(colour)), static_cast<double>(align)});
}

void DisplayList::drawPicture(int picture, double sx, double sy, double sw, double sh, double dx, double dy, double dw,
                              double dh) {
  op(DrawOp::DrawPicture);
  ops_.insert(ops_.end(), {static_cast<double>(picture), sx, sy, sw, sh, dx, dy, dw, dh});
}

void DisplayList::fillRect(double x, double y, double w, double h, std::string_view colour) {
  op(DrawOp::FillRect);
  ops_.insert(ops_.end(), {x, y, w, h, static_cast<double>(intern(colour))});
}

void DisplayList::dotGrid(double x0, double y0, double step, double w, double h, double radius, std::string_view colour) {
  op(DrawOp::DotGrid);
  // As in fillRect and lineGrid, the colour comes last, after the measurements.
  ops_.insert(ops_.end(), {x0, y0, step, w, h, radius, static_cast<double>(intern(colour))});
}

void DisplayList::lineGrid(double x0, double y0, double step, double w, double h, double lineWidth,
                           std::string_view colour) {
  op(DrawOp::LineGrid);
  ops_.insert(ops_.end(), {x0, y0, step, w, h, lineWidth, static_cast<double>(intern(colour))});
}

}  // namespace qs
