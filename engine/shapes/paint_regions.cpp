// The paint-region finder. The strokes are cut into segments, the segments
// cut where they cross or where a stroke end stops within the tolerance of
// another stroke, the cut points merged into vertices, and the faces of the
// resulting planar graph walked; the region is the smallest bounded face
// around the point, and the faces inside it are its holes.
#include "shapes/paint_regions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "canvas/line.h"
#include "canvas/path.h"
#include "common/numbers.h"
#include "snapping/centre_line.h"

namespace qs {

namespace {

// Shorter pieces never become segments, so the zero-length ones left by repeated points are
// dropped here.
constexpr double kShortestSegment = 0.01;
// Compared with the raw cross product of two segment vectors, so it is an area and not an angle.
constexpr double kParallel = 1e-9;
// In square scene units; a face has to exceed it, so an area of exactly 4 is dropped.
constexpr double kSmallestFace = 4;

Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Steps for a curve piece from the length of its control polygon.
int curveSteps(const Point* control, int count) {
  double length = 0;
  for (int i = 1; i < count; ++i) length += std::hypot(control[i].x - control[i - 1].x, control[i].y - control[i - 1].y);
  // One step per five units, rounded up and held between 4 and 96: a length of 10 gives 4, 51
  // gives 11 and 1000 gives 96. The negated test also sends a NaN length to 4 before the cast to
  // int.
  const double steps = std::ceil(length / 5);
  if (!(steps >= 4)) return 4;
  return steps > 96 ? 96 : static_cast<int>(steps);
}

// One straight piece of a stroke. `cuts` holds parameters from 0 at `a` to 1 at `b`; both ends are
// there from the start, so a segment that nothing touches can still yield an edge. The terminal
// flags mark the outer ends of a polyline, the only points allowed to reach across a gap.
struct Segment {
  Point a, b;
  int source = 0;
  bool startTerminal = false;
  bool endTerminal = false;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  std::vector<double> cuts{0, 1};
};

// Cuts `onto` at the foot of the perpendicular from a stroke end, if the foot lies on the segment
// and within tolerance. For an end at (0, 1.5) and a segment from (-20, 0) to (100, 0), u is
// 20/120 and the cut falls at (0, 0). The end itself is not moved: VertexGrid later merges it with
// the foot, as both use the same tolerance.
void projectEnd(Point end, Segment& onto) {
  const Point d = sub(onto.b, onto.a);
  const double length2 = dot(d, d);
  if (!(length2 > 0)) return;
  const double u = dot(sub(end, onto.a), d) / length2;
  if (!(u >= 0 && u <= 1)) return;
  const Point q{onto.a.x + u * d.x, onto.a.y + u * d.y};
  if (std::hypot(end.x - q.x, end.y - q.y) <= kRegionTolerance) onto.cuts.push_back(u);
}

// Solves s.a + ts * d1 = t.a + tt * d2 and cuts both segments where the solution lies on both,
// ends included, so strokes that merely touch are joined too. Parallel pairs, overlapping ones
// among them, get no crossing and can be cut only by the end projections.
void intersect(Segment& s, Segment& t) {
  const Point d1 = sub(s.b, s.a), d2 = sub(t.b, t.a);
  const double c = cross(d1, d2);
  if (std::fabs(c) > kParallel) {
    const Point w = sub(t.a, s.a);
    const double ts = cross(w, d2) / c;
    const double tt = cross(w, d1) / c;
    if (ts >= 0 && ts <= 1 && tt >= 0 && tt <= 1) {
      s.cuts.push_back(ts);
      t.cuts.push_back(tt);
    }
  }
  // An end may project onto a crossing already cut above; the repeated cut disappears when the
  // cuts are made unique or their points merged.
  if (s.startTerminal) projectEnd(s.a, t);
  if (s.endTerminal) projectEnd(s.b, t);
  if (t.startTerminal) projectEnd(t.a, s);
  if (t.endTerminal) projectEnd(t.b, s);
}

// Points merged into vertices through a grid of tolerance-sized cells.
class VertexGrid {
 public:
  // Returns the first vertex found within tolerance, or adds one. Cells are as wide as the
  // tolerance, so the 3 by 3 block around the point covers its whole reach. A vertex keeps the
  // position of its first point and is not averaged: with 0, 1.5 and 3 along a line, 1.5 joins 0,
  // but 3 starts a new vertex. The order of calls therefore decides the positions.
  int vertexAt(Point p) {
    const int64_t cx = cell(p.x), cy = cell(p.y);
    for (int64_t x = cx - 1; x <= cx + 1; ++x) {
      for (int64_t y = cy - 1; y <= cy + 1; ++y) {
        auto it = cells_.find(key(x, y));
        if (it == cells_.end()) continue;
        for (int v : it->second) {
          const Point q = points[v];
          if (std::hypot(q.x - p.x, q.y - p.y) <= kRegionTolerance) return v;
        }
      }
    }
    const int v = static_cast<int>(points.size());
    points.push_back(p);
    cells_[key(cx, cy)].push_back(v);
    return v;
  }
  std::vector<Point> points;

 private:
  // Cells far out share the outermost ones (the distance test above keeps
  // the merging right), so that the neighbours of a cell are always cells.
  static int64_t cell(double v) {
    constexpr double kReach = 1099511627776.0;  // 2^40 cells either way
    // Floor rather than truncation, so that the cells on both sides of zero have the same width:
    // -1 falls in cell -1 and 1 in cell 0.
    return clampedCast<int64_t>(std::clamp(std::floor(v / kRegionTolerance), -kReach, kReach));
  }
  static uint64_t key(int64_t x, int64_t y) {
    // Only the low 32 bits of each coordinate survive, so distant cells may share a bucket;
    // vertexAt compares distances and does not rely on the key alone.
    return (static_cast<uint64_t>(x) << 32) ^ (static_cast<uint64_t>(y) & 0xffffffffu);
  }
  std::unordered_map<uint64_t, std::vector<int>> cells_;
};

// One direction of an edge. Both directions carry the same `edge`, the index into the source
// lists, and `twin` leads from one to the other. `position` is valid only after the outgoing lists
// are sorted by angle.
struct HalfEdge {
  int from = 0, to = 0;
  int twin = 0;
  int edge = 0;
  int position = 0;  // index in the sorted list of its start vertex
};

// A bounded face as walked. The ring does not repeat its first point at the end, but may pass a
// vertex twice where a dangling stroke is followed out and back.
struct Face {
  std::vector<Point> ring;
  double area = 0;
  std::vector<int> sources;
  Box box;
};

bool insideBox(const Box& b, Point p) { return p.x >= b.left && p.x <= b.right() && p.y >= b.top && p.y <= b.bottom(); }

}  // namespace

// Each edge crossed by the ray from `p` towards larger x flips the result. Comparing both ends
// with a strict > counts a vertex at the height of `p` for one side only, and rules out horizontal
// edges, so the division never meets b.y == a.y. An empty ring gives false, since the loop does
// not run although n - 1 wraps.
bool insideRing(const std::vector<Point>& ring, Point p) {
  bool inside = false;
  const size_t n = ring.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point a = ring[i], b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

std::vector<std::vector<Point>> strokePolylines(const CanvasObject& element) {
  const std::string_view kind = element.props.text(SceneProp::qsKind);
  if (kind != "line" && kind != "spline" && kind != "pencil") return {};
  const Matrix m = element.sceneMatrix();
  if (element.type() == ObjectType::Line) {
    if (kind == "pencil") return {};
    // The end is the mirror image of the start, both being relative to the centre that the matrix
    // places.
    const Point s = static_cast<const Line&>(element).relativeStart();
    return {{m.apply(s), m.apply({-s.x, -s.y})}};
  }
  if (element.type() != ObjectType::Path) return {};
  const Point centre = element.geometryCenter();
  // Path coordinates are made relative to the geometry centre before the scene matrix applies.
  auto place = [&](Point p) { return m.apply({p.x - centre.x, p.y - centre.y}); };
  if (kind == "pencil") {
    std::vector<Point> line;
    for (Point p : pencilCentreLine(element)) line.push_back(place(p));
    if (line.empty()) return {};
    return {std::move(line)};
  }
  std::vector<std::vector<Point>> out;
  std::vector<Point> current;
  Point at, subpathStart;  // scene points
  for (const PathCommand& c : static_cast<const Path&>(element).commands()) {
    switch (c.op) {
      case 'M':
        if (!current.empty()) out.push_back(std::move(current));
        // A moved-from vector has no specified content, so it is cleared before the next subpath
        // starts.
        current.clear();
        at = subpathStart = place({c[0], c[1]});
        current.push_back(at);
        break;
      case 'L':
        at = place({c[0], c[1]});
        current.push_back(at);
        break;
      case 'C': {
        // Control points are mapped before the steps are counted, so an enlarged curve is sampled
        // more finely. `at` is already a scene point and must not be placed again.
        const Point control[4] = {at, place({c[0], c[1]}), place({c[2], c[3]}), place({c[4], c[5]})};
        const int steps = curveSteps(control, 4);
        for (int k = 1; k <= steps; ++k) current.push_back(cubicPoint(control[0], control[1], control[2], control[3], double(k) / steps));
        at = control[3];
        break;
      }
      case 'Q': {
        const Point control[3] = {at, place({c[0], c[1]}), place({c[2], c[3]})};
        const int steps = curveSteps(control, 3);
        for (int k = 1; k <= steps; ++k) current.push_back(quadPoint(control[0], control[1], control[2], double(k) / steps));
        at = control[2];
        break;
      }
      case 'Z':
        // Closing adds the start point again but does not end the polyline: an L after Z continues
        // from there in the same one.
        current.push_back(subpathStart);
        at = subpathStart;
        break;
      default:
        break;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::optional<PaintRegion> findPaintRegion(const std::vector<CanvasObject*>& elements, Point p) {
  // Segments.
  std::vector<std::string> sourceIds;
  std::vector<Segment> segments;
  for (CanvasObject* element : elements) {
    if (!element || !element->props.has(SceneProp::qsId) || !element->visible || element->excludeFromExport) continue;
    const auto polylines = strokePolylines(*element);
    if (polylines.empty()) continue;
    // Strokes are known by their index in `sourceIds` until the result is built; an element
    // without polylines takes no index.
    const int source = static_cast<int>(sourceIds.size());
    sourceIds.emplace_back(element->props.text(SceneProp::qsId));
    for (const auto& line : polylines) {
      for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Point a = line[i], b = line[i + 1];
        if (!finite(a) || !finite(b)) continue;
        // Written as a negation so that a NaN length is skipped as well.
        if (!(std::hypot(b.x - a.x, b.y - a.y) >= kShortestSegment)) continue;
        Segment s;
        s.a = a;
        s.b = b;
        s.source = source;
        // The two ends of a polyline closed by Z are marked too, as nothing here tells it from an
        // open one.
        s.startTerminal = i == 0;
        s.endTerminal = i + 2 == line.size();
        s.minX = std::min(a.x, b.x);
        s.maxX = std::max(a.x, b.x);
        s.minY = std::min(a.y, b.y);
        s.maxY = std::max(a.y, b.y);
        segments.push_back(std::move(s));
      }
    }
  }
  if (segments.empty()) return std::nullopt;

  // Intersections, by a sweep along x.
  std::vector<size_t> order(segments.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorting indices leaves `segments` in stroke order, which the vertex and source order below
  // depend on.
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return segments[x].minX < segments[y].minX; });
  for (size_t i = 0; i < order.size(); ++i) {
    Segment& s = segments[order[i]];
    for (size_t j = i + 1; j < order.size(); ++j) {
      Segment& t = segments[order[j]];
      // Every later segment starts at least as far right, so none of them can reach `s`. The
      // tolerance is added because a stroke end may stop short of `s` and still have to be joined.
      if (t.minX > s.maxX + kRegionTolerance) break;
      // The vertical distance between the two boxes, negative when they overlap.
      const double gap = std::max(t.minY - s.maxY, s.minY - t.maxY);
      if (gap > kRegionTolerance) continue;
      intersect(s, t);
    }
  }

  // Vertices and edges.
  VertexGrid grid;
  std::vector<HalfEdge> halves;
  std::vector<std::vector<int>> edgeSources;
  std::vector<std::vector<int>> outgoing;
  std::unordered_map<uint64_t, int> edgeOf;
  for (Segment& s : segments) {
    std::sort(s.cuts.begin(), s.cuts.end());
    // Removes exact repeats only; cuts that nearly coincide are caught below, when they give the
    // same vertex.
    s.cuts.erase(std::unique(s.cuts.begin(), s.cuts.end()), s.cuts.end());
    const Point d = sub(s.b, s.a);
    int previous = -1;
    for (size_t k = 0; k < s.cuts.size(); ++k) {
      const double t = s.cuts[k];
      const int v = grid.vertexAt({s.a.x + t * d.x, s.a.y + t * d.y});
      // Pieces whose ends merged into one vertex are skipped, so no edge is a loop.
      if (k > 0 && v != previous) {
        // The smaller vertex goes first, so a piece drawn in either direction finds the same edge.
        // Overlapping strokes thus share one edge that lists them all, instead of enclosing an
        // empty face between them.
        const uint64_t key = (static_cast<uint64_t>(std::min(v, previous)) << 32) | static_cast<uint32_t>(std::max(v, previous));
        auto found = edgeOf.find(key);
        if (found != edgeOf.end()) {
          auto& list = edgeSources[found->second];
          if (std::find(list.begin(), list.end(), s.source) == list.end()) list.push_back(s.source);
        } else {
          const int edge = static_cast<int>(edgeSources.size());
          edgeSources.push_back({s.source});
          edgeOf.emplace(key, edge);
          const int h = static_cast<int>(halves.size());
          // The two directions are pushed together, so the twins are h and h + 1.
          halves.push_back({previous, v, h + 1, edge, 0});
          halves.push_back({v, previous, h, edge, 0});
          if (outgoing.size() < grid.points.size()) outgoing.resize(grid.points.size());
          outgoing[previous].push_back(h);
          outgoing[v].push_back(h + 1);
        }
      }
      previous = v;
    }
  }
  if (halves.empty()) return std::nullopt;
  // Vertices added after the last new edge have no list yet; they get an empty one.
  outgoing.resize(grid.points.size());
  const auto& vertices = grid.points;
  for (auto& list : outgoing) {
    if (list.empty()) continue;
    const Point origin = vertices[halves[list[0]].from];
    std::vector<std::pair<double, int>> keyed;
    keyed.reserve(list.size());
    for (int h : list) {
      const Point end = vertices[halves[h].to];
      // Outgoing half-edges are ordered by angle around their vertex, from -pi to pi, which is
      // what lets the walk pick the neighbouring edge.
      keyed.emplace_back(std::atan2(end.y - origin.y, end.x - origin.x), h);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < keyed.size(); ++i) {
      list[i] = keyed[i].second;
      halves[list[i]].position = static_cast<int>(i);
    }
  }

  // Faces.
  std::vector<Face> faces;
  std::vector<char> used(halves.size(), 0);
  std::vector<int> walk;
  for (size_t start = 0; start < halves.size(); ++start) {
    if (used[start]) continue;
    walk.clear();
    int current = static_cast<int>(start);
    bool closed = false;
    for (;;) {
      used[current] = 1;
      walk.push_back(current);
      const HalfEdge& h = halves[current];
      const auto& list = outgoing[h.to];
      const int n = static_cast<int>(list.size());
      // Takes the edge just before the way back in angle order, which keeps the same face
      // alongside. At a loose end n is 1, so the index is (0 - 1 + 1) % 1 = 0 and the walk turns
      // back along the twin. Each half-edge has one successor and one predecessor, so it belongs
      // to a single walk.
      const int next = list[(halves[h.twin].position - 1 + n) % n];
      if (used[next]) {
        closed = next == static_cast<int>(start);
        break;
      }
      current = next;
    }
    // Two half-edges are a lone stroke piece walked out and back, which encloses nothing.
    if (!closed || walk.size() < 3) continue;
    Face face;
    face.ring.reserve(walk.size());
    BoundsBuilder bounds;
    for (int h : walk) {
      face.ring.push_back(vertices[halves[h].from]);
      bounds.add(face.ring.back());
    }
    double twice = 0;
    for (size_t k = 0; k < face.ring.size(); ++k) {
      const Point a = face.ring[k], b = face.ring[(k + 1) % face.ring.size()];
      // The shoelace sum, which is twice the signed area. With this turning rule bounded faces
      // come out positive: the square (0,0), (100,0), (100,100), (0,100) sums to 20000. The walk
      // around its outside gives -20000 and fails the size test below.
      twice += a.x * b.y - a.y * b.x;
    }
    face.area = twice / 2;
    if (!(face.area > kSmallestFace)) continue;
    face.box = bounds.box();
    for (int h : walk) {
      for (int source : edgeSources[halves[h].edge]) {
        if (std::find(face.sources.begin(), face.sources.end(), source) == face.sources.end()) face.sources.push_back(source);
      }
    }
    faces.push_back(std::move(face));
  }

  // The candidate: the smallest face around the point.
  const Face* candidate = nullptr;
  for (const Face& f : faces) {
    // A strict comparison, so of equal areas the first face found stays.
    if (candidate && !(f.area < candidate->area)) continue;
    if (!insideBox(f.box, p) || !insideRing(f.ring, p)) continue;
    candidate = &f;
  }
  if (!candidate) return std::nullopt;

  // Holes: the outermost of the smaller faces lying wholly inside it.
  std::vector<const Face*> possible;
  // Strokes that do not touch the candidate's boundary are never reached by its walk, so faces
  // within it have to be found by containment. The box test spares most of the ring tests.
  for (const Face& f : faces) {
    if (&f == candidate || !(f.area < candidate->area)) continue;
    if (f.box.left < candidate->box.left || f.box.right() > candidate->box.right() || f.box.top < candidate->box.top ||
        f.box.bottom() > candidate->box.bottom()) {
      continue;
    }
    if (insideBox(f.box, p) && insideRing(f.ring, p)) continue;
    bool within = true;
    for (Point q : f.ring) {
      if (!insideRing(candidate->ring, q)) {
        within = false;
        break;
      }
    }
    if (within) possible.push_back(&f);
  }
  PaintRegion region;
  region.points = candidate->ring;
  // The area inside the outer ring; holes are not subtracted.
  region.area = candidate->area;
  std::vector<int> sources = candidate->sources;
  for (const Face* hole : possible) {
    const Point first = hole->ring.front();
    bool nested = false;
    for (const Face* other : possible) {
      // A hole inside a larger one is already covered by it. Squares of 60 and 20 inside one
      // another have areas 3600 and 400, so the small one is dropped because its first corner lies
      // in the other.
      if (other == hole || !(other->area > hole->area)) continue;
      if (insideBox(other->box, first) && insideRing(other->ring, first)) {
        nested = true;
        break;
      }
    }
    if (nested) continue;
    region.holes.push_back(hole->ring);
    for (int source : hole->sources) {
      if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
    }
  }
  region.sources.reserve(sources.size());
  // The candidate's own strokes come first, then those that only its holes add.
  for (int source : sources) region.sources.push_back(sourceIds[source]);
  return region;
}

// An empty ring writes nothing. Z draws the last side, so the first point is not repeated.
PathCommands regionCommands(const std::vector<Point>& outer, const std::vector<std::vector<Point>>& holes) {
  PathCommands out;
  auto ring = [&](const std::vector<Point>& points) {
    if (points.empty()) return;
    // The list type is spelled out because emplace_back cannot deduce it from bare braces.
    out.emplace_back('M', std::initializer_list<double>{points[0].x, points[0].y});
    for (size_t i = 1; i < points.size(); ++i) out.emplace_back('L', std::initializer_list<double>{points[i].x, points[i].y});
    out.emplace_back('Z', std::initializer_list<double>{});
  };
  ring(outer);
  for (const auto& hole : holes) ring(hole);
  return out;
}

}  // namespace qs
