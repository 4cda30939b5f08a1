/*
 * Draws a straight segment whose width and height are the spread between its two end points.
 * Records hold the ends relative to the centre, so writing goes through relativeStart, while
 * reading stores the numbers as they come. finishRevive derives the size afterwards, since it
 * needs both ends.
 */
#include "canvas/line.h"

#include <cmath>

#include "canvas/display_list.h"
#include "canvas/record_fields.h"

namespace qs {

// left and top are not touched, so new points change the size but not the stored position.
void Line::setPoints(Point a, Point b) {
  x1 = a.x;
  y1 = a.y;
  x2 = b.x;
  y2 = b.y;
  width = std::fabs(x2 - x1);
  height = std::fabs(y2 - y1);
}

// For ends (10, 40) and (50, 20) the size is 40 by 20. The first end is left of and below the
// second, so it becomes (-20, 10), and relativeEnd mirrors it to (20, -10).
Point Line::relativeStart() const {
  return {x1 <= x2 ? -width / 2 : width / 2, y1 <= y2 ? -height / 2 : height / 2};
}

Point Line::relativeEnd() const {
  const Point s = relativeStart();
  return {-s.x, -s.y};
}

namespace {

// Each end is written relative to the centre (relativeStart) and read as
// it is stored.
template <auto Member, double (*Written)(const Line&)>
RecordField<Line> endField(std::string_view key) {
  return {key, [](JsonWriter& w, std::string_view k, const Line& o) { w.field(k, Written(o)); },
          [](Line& o, std::string_view k, Json& v, ReviveContext& ctx) { ctx.number(k, v, o.*Member); }, true};
}

double startX(const Line& o) { return o.relativeStart().x; }
double startY(const Line& o) { return o.relativeStart().y; }
double endX(const Line& o) { return -o.relativeStart().x; }
double endY(const Line& o) { return -o.relativeStart().y; }

const RecordFields<Line>& lineFields() {
  static const RecordFields<Line> fields{
      endField<&Line::x1, startX>("x1"),
      endField<&Line::x2, endX>("x2"),
      endField<&Line::y1, startY>("y1"),
      endField<&Line::y2, endY>("y2"),
  };
  return fields;
}

}  // namespace

void Line::writeTrailKeys(JsonWriter& w) const { lineFields().write(w, *this, true); }

bool Line::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) { return lineFields().read(*this, key, value, ctx); }

void Line::finishRevive(ReviveContext&) {
  // The size follows from the end points; left and top stay as stored.
  width = std::fabs(x2 - x1);
  height = std::fabs(y2 - y1);
}

void Line::renderOwn(DisplayList& out) const {
  const Point s = relativeStart();
  out.beginPath();
  out.moveTo(s.x, s.y);
  out.lineTo(-s.x, -s.y);
  emitStroke(out);
}

}  // namespace qs
