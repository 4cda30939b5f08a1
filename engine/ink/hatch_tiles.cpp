/*
 * Describes each hatch tile as marks in tile units, then replays those marks into a display list
 * at a chosen scale. hatchTileGeometry picks the marks from the id, hatchTilePixels gives the
 * raster side, and drawHatchTile strokes or fills the marks in their stored order. Keeping
 * geometry apart from scale lets one tile serve several resolutions.
 */
#include "ink/hatch_tiles.h"

#include <cmath>

#include "canvas/display_list.h"

namespace qs {

// Each id here has a branch in hatchTileGeometry; an id added without one would draw an empty
// tile.
const std::array<HatchPattern, 5> hatchPatterns = {{
    {"diagonal", "Diagonal"},
    {"earth", "Earth"},
    {"concrete", "Concrete"},
    {"crosshatch", "Cross"},
    {"brick", "Brick"},
}};

// With y growing downwards the first corner is the tip: centre (7, 8) and radius 1.6 give (7,
// 6.4), (8.6, 9.6) and (5.4, 9.6).
std::array<Point, 3> HatchMark::triangle() const {
  const double cx = centre.x, cy = centre.y, r = radius;
  return {{{cx, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}}};
}

namespace {

// Lines rising to the right every 24 units, running off both edges.
HatchMark rising() {
  HatchMark m;
  // The line from -24 leaves the left edge at y = 24, where the line from 24 meets the right edge,
  // so neighbouring tiles join. The outermost two touch just a corner and fill in the stroke's
  // width there.
  for (double e : {-48.0, -24.0, 0.0, 24.0, 48.0}) m.lines.push_back({{e, 48}, {e + 48, 0}});
  return m;
}

HatchMark dot(double x, double y, double r) {
  HatchMark m;
  m.kind = HatchMark::Kind::Dot;
  m.centre = {x, y};
  m.radius = r;
  return m;
}

}  // namespace

HatchTileGeometry hatchTileGeometry(std::string_view id) {
  HatchTileGeometry t;
  // The other ids keep the defaults of 16 units and line width 1.
  if (id == "diagonal" || id == "crosshatch" || id == "earth") {
    t.units = 48;
    t.lineWidth = 3;
  }
  if (id == "diagonal") {
    t.marks.push_back(rising());
  } else if (id == "crosshatch") {
    HatchMark m;
    for (double e : {-48.0, -24.0, 0.0, 24.0, 48.0}) {
      m.lines.push_back({{e, 48}, {e + 48, 0}});
      m.lines.push_back({{e, 0}, {e + 48, 48}});
    }
    t.marks.push_back(std::move(m));
  } else if (id == "earth") {
    t.marks.push_back(rising());
    t.marks.push_back(dot(12, 12, 1.6));
    t.marks.push_back(dot(36, 36, 1.6));
  } else if (id == "concrete") {
    for (Point p : {Point{3, 4}, Point{9, 2}, Point{13, 7}, Point{5, 11}, Point{11, 13}, Point{2, 9}}) {
      t.marks.push_back(dot(p.x, p.y, 0.8));
    }
    for (auto [x, y, r] : {std::array<double, 3>{7, 8, 1.6}, std::array<double, 3>{13, 12, 1.3}}) {
      HatchMark m = dot(x, y, r);
      m.kind = HatchMark::Kind::Triangle;
      t.marks.push_back(m);
    }
  } else if (id == "brick") {
    HatchMark m;
    // The upper joints lie on the tile's sides and the lower one at x = 8, which shifts the
    // courses by half a brick. The lines at 0.5 and 15.5 keep their full width of 1 inside the
    // tile.
    m.lines = {{{0, 8}, {16, 8}}, {{0, 0.5}, {16, 0.5}}, {{0, 15.5}, {16, 15.5}},
               {{0, 0}, {0, 8}},  {{16, 0}, {16, 8}},    {{8, 8}, {8, 16}}};
    t.marks.push_back(std::move(m));
  }
  return t;
}

int hatchTilePixels(const HatchTileGeometry& tile, double scale) {
  const double side = std::round(tile.units * scale);
  // Written negated so that a NaN side also gives 1; the cap below keeps the cast to int in range.
  if (!(side >= 1)) return 1;
  return side > 4096 ? 4096 : static_cast<int>(side);
}

void drawHatchTile(DisplayList& out, const HatchTileGeometry& tile, std::string_view colour, double scale) {
  out.save();
  // Scaling the canvas scales the strokes too: width 3 at scale 2 covers 6 pixels.
  out.transform(Matrix::scaling(scale, scale));
  DisplayList::StrokeStyle stroke;
  stroke.colour = colour;
  stroke.width = tile.lineWidth;
  stroke.cap = 1;  // round
  stroke.miterLimit = 10;
  for (const HatchMark& m : tile.marks) {
    out.beginPath();
    switch (m.kind) {
      case HatchMark::Kind::Lines:
        for (const auto& [a, b] : m.lines) {
          out.moveTo(a.x, a.y);
          out.lineTo(b.x, b.y);
        }
        out.stroke(stroke);
        break;
      case HatchMark::Kind::Dot:
        out.ellipse(m.centre.x, m.centre.y, m.radius, m.radius, 0, 2 * M_PI, false);
        out.fillColour(colour, false);
        break;
      case HatchMark::Kind::Triangle: {
        const auto corners = m.triangle();
        out.moveTo(corners[0].x, corners[0].y);
        out.lineTo(corners[1].x, corners[1].y);
        out.lineTo(corners[2].x, corners[2].y);
        out.closePath();
        out.stroke(stroke);
        break;
      }
    }
  }
  out.restore();
}

}  // namespace qs
