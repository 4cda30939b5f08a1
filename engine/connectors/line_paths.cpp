/*
 * Turns placed points into path text. multiPointPath cuts the list into runs at hard corners, has
 * catmullRomPath write each run, and joins the texts; appendPoint and appendFixed handle the two
 * number formats.
 */
#include "connectors/line_paths.h"

#include "common/numbers.h"

namespace qs {

namespace {

// The separator is skipped on empty output, so the text begins with its letter.
void appendPoint(std::string& out, char op, Point p) {
  if (!out.empty()) out += ' ';
  out += op;
  out += ' ';
  appendNumberText(out, p.x);
  out += ' ';
  appendNumberText(out, p.y);
}

void appendFixed(std::string& out, double x) {
  out += ' ';
  out += fixedText(x, 2);
}

}  // namespace

std::string catmullRomPath(const std::vector<Point>& points, double tension) {
  const size_t n = points.size();
  if (n < 2) return {};
  std::string out;
  appendPoint(out, 'M', points[0]);
  if (n == 2 || tension <= 0) {
    for (size_t i = 1; i < n; ++i) appendPoint(out, 'L', points[i]);
    return out;
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    // At either end of the run the missing neighbour is replaced by the end point itself.
    const Point a = points[i == 0 ? 0 : i - 1];
    const Point b = points[i];
    const Point c = points[i + 1];
    const Point d = points[i + 2 < n ? i + 2 : i + 1];
    // The order of operations is part of the result: the two-decimal text
    // rounds the exact value these steps give.
    const double c1x = b.x + (c.x - a.x) / 6 * tension * 2;
    const double c1y = b.y + (c.y - a.y) / 6 * tension * 2;
    // For (0, 0), (100, 0), (100, 100) at tension 0.5, the first segment's control points are
    // (16.67, 0) and (83.33, -16.67).
    const double c2x = c.x - (d.x - b.x) / 6 * tension * 2;
    const double c2y = c.y - (d.y - b.y) / 6 * tension * 2;
    out += " C";
    for (double v : {c1x, c1y, c2x, c2y, c.x, c.y}) appendFixed(out, v);
  }
  return out;
}

std::string multiPointPath(const std::vector<LinePoint>& points, double tension) {
  const size_t n = points.size();
  if (n < 2) return {};
  if (n == 2) {
    std::string out;
    appendPoint(out, 'M', {points[0].x, points[0].y});
    appendPoint(out, 'L', {points[1].x, points[1].y});
    return out;
  }
  std::vector<std::vector<Point>> runs(1);
  runs.back().push_back({points[0].x, points[0].y});
  for (size_t i = 1; i < n; ++i) {
    const Point p{points[i].x, points[i].y};
    runs.back().push_back(p);
    // The corner ends one run and opens the next. A hard last point is ignored, since it would
    // open a run of one point, which has no text.
    if (points[i].hard && i + 1 < n) runs.push_back({p});
  }
  std::string out = catmullRomPath(runs[0], tension);
  for (size_t r = 1; r < runs.size(); ++r) {
    const std::string text = catmullRomPath(runs[r], tension);
    // Every run has two points or more, so its text starts with "M ".
    out += " L";
    // Copying from index 1 drops the M: "M 50 0 L 50 50" is added as " L 50 0 L 50 50".
    out.append(text, 1, std::string::npos);
  }
  return out;
}

}  // namespace qs
