// The bucket: fills the shape under a click, or the area the free strokes
// enclose there with a paint region; and the upkeep that keeps every paint
// region in step with the strokes bounding it.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "canvas/ellipse.h"
#include "canvas/group.h"
#include "canvas/hit.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "canvas/rect.h"
#include "core/drawing_engine.h"
#include "core/element_kinds.h"
#include "document/element_sets.h"
#include "shapes/paint_regions.h"

namespace qs {

namespace {

bool isRegion(const CanvasObject& o) { return o.type() == ObjectType::Path && o.props.has(SceneProp::qsPaintRegion); }
// Looks inside groups too, so a grouped region also counts.
bool holdsRegion(const CanvasObject& o) { return anyFlattened(o, isRegion); }

// A missing or malformed record gives an empty list. An id that is not a string keeps its place as
// an empty one, so the length still matches the record.
std::vector<std::string> regionSources(const CanvasObject& region) {
  std::vector<std::string> out;
  const Json* record = region.props.get(SceneProp::qsPaintRegion);
  const Json* sources = record ? record->find("sources") : nullptr;
  if (!sources || !sources->isArray()) return out;
  for (const Json& id : sources->asArray()) out.push_back(id.isString() ? id.asString() : std::string());
  return out;
}

// Whether a top-level element is, or contains, one of the ids.
bool holdsAny(const ObjectPtr& top, const std::set<std::string>& ids) {
  for (CanvasObject* o : flattenGroups({top})) {
    if (o->props.has(SceneProp::qsId) && ids.count(std::string(o->props.text(SceneProp::qsId)))) return true;
  }
  return false;
}

// Whether the scene point lies inside the element, in its own coordinates.
bool insideElement(const CanvasObject& o, Point scenePoint) {
  // Undoing the element's whole transform lets the tests below ignore rotation, scale and groups.
  // The origin is the element's centre, so its box runs from minus half to plus half of each side.
  const Point q = o.sceneMatrix().inverted().apply(scenePoint);
  const bool inBox = std::fabs(q.x) <= o.width / 2 && std::fabs(q.y) <= o.height / 2;
  switch (o.type()) {
    case ObjectType::Path:
      return insidePolylines(flattenOutline(o, Matrix::identity()), q, false);
    case ObjectType::Ellipse: {
      const auto& e = static_cast<const Ellipse&>(o);
      // Written as a negation so that a NaN radius is turned away along with zero, before the
      // divisions below.
      if (!(e.rx > 0) || !(e.ry > 0)) return false;
      const double x = q.x / e.rx, y = q.y / e.ry;
      return x * x + y * y <= 1;
    }
    case ObjectType::Rect: {
      if (!inBox) return false;
      const auto& r = static_cast<const Rect&>(o);
      // The corner cannot be rounder than half the shorter side: with rx and ry of 30, a box 20
      // high gets a radius of 10.
      const double radius = std::max(0.0, std::min({r.rx, r.ry, o.width / 2, o.height / 2}));
      const double cx = o.width / 2 - radius, cy = o.height / 2 - radius;
      const double x = std::fabs(q.x), y = std::fabs(q.y);
      // Only the four corner squares need the distance test; a point level with a straight part of
      // an edge is already inside.
      if (x <= cx || y <= cy) return true;
      return std::hypot(x - cx, y - cy) <= radius;
    }
    case ObjectType::Polygon:
      return insidePolylines(flattenOutline(o, Matrix::identity()), q, false);
    default:
      return inBox;
  }
}

void reportColour(DrawingEngine& engine) {
  // Only colours written with a leading # are reported, so choosing "none" is not.
  if (engine.onColorUsed && engine.style.fill.starts_with('#')) engine.onColorUsed(engine.style.fill);
}

// What gets the colour depends on the kind: a picture its border, a note its card, anything else
// its own fill. Only the last case records the fill colour and hatch on the element.
void fillElement(DrawingEngine& engine, CanvasObject& o) {
  const std::string_view kind = o.props.text(SceneProp::qsKind);
  if (kind == "image") {
    o.stroke = engine.style.fill == "none" ? Paint::null() : Paint::colour(engine.style.fill);
    // A thin or missing border is widened to 3, and a wider one is kept.
    o.strokeWidth = std::max(3.0, o.strokeWidth);
    o.strokeUniform = true;
  } else if (kind == "note") {
    if (o.type() == ObjectType::Group) {
      for (const auto& member : static_cast<Group&>(o).objects()) {
        if (member->type() == ObjectType::Rect) {
          member->fill = engine.resolveFill();
          // Only the first rectangle in the group is the card; later ones keep their fill.
          break;
        }
      }
    }
  } else {
    o.fill = engine.resolveFill();
    o.props.set(SceneProp::qsFillColor, Json(engine.style.fill));
    o.props.set(SceneProp::qsFillHatch, Json(engine.style.fillHatch));
  }
  reportColour(engine);
  engine.canvas.requestRender();
  engine.commit();
}

// Recolours the region already on this area, removes it when the style has no fill, or inserts a
// new one. It commits once, unless there is nothing to remove.
void paintRegion(DrawingEngine& engine, const PaintRegion& found, Point p, const std::vector<CanvasObject*>& all) {
  const std::set<std::string> sources(found.sources.begin(), found.sources.end());
  // A reference to the live list, which the removal and insertion below change. The shared pointer
  // in existing keeps its region alive regardless.
  const auto& tops = engine.canvas.objects();
  // An existing region over the same strokes.
  ObjectPtr existing;
  for (size_t i = tops.size(); i-- > 0;) {
    const ObjectPtr& o = tops[i];
    if (!isRegion(*o)) continue;
    const auto own = regionSources(*o);
    if (own.size() != found.sources.size()) continue;
    // With equal lengths and no repeated ids, this means the same set of strokes in whatever
    // order.
    if (!std::all_of(own.begin(), own.end(), [&](const std::string& id) { return sources.count(id) > 0; })) continue;
    // The same strokes can enclose several separate areas, so the click must also fall inside this
    // region's outline.
    if (!insidePolylines(flattenOutline(*o, o->sceneMatrix()), p, true)) continue;
    existing = o;
    break;
  }
  const DrawingStyle& style = engine.style;
  if (style.fill == "none" || style.fillHatch == "none") {
    // Leaves before the commit, so a click with nothing to clear adds no undo step.
    if (!existing) return;
    engine.canvas.remove(existing.get());
  } else if (existing) {
    existing->fill = engine.resolveFill();
    existing->opacity = style.opacity;
    existing->props.set(SceneProp::qsFillColor, Json(style.fill));
    existing->props.set(SceneProp::qsFillHatch, Json(style.fillHatch));
  } else {
    const CanvasObject* first = nullptr;
    for (CanvasObject* o : all) {
      if (o->props.has(SceneProp::qsId) && o->props.text(SceneProp::qsId) == found.sources.front()) first = o;
    }
    // Stored in the first source's own coordinates, so the seed moves, turns and scales with that
    // stroke and can find the area again later.
    const Point seed = first ? first->sceneMatrix().inverted().apply(p) : p;
    auto region = std::make_shared<Path>();
    region->setCommands(regionCommands(found.points, found.holes));
    region->setCenterPoint(region->geometryCenter());
    // Even-odd filling leaves the holes unpainted, as they are rings within the same path.
    region->fillRule = FillRule::EvenOdd;
    region->stroke = Paint::null();
    region->strokeWidth = 0;
    region->fill = engine.resolveFill();
    region->opacity = style.opacity;
    region->props.set(SceneProp::qsFillColor, Json(style.fill));
    region->props.set(SceneProp::qsFillHatch, Json(style.fillHatch));
    engine.tag(*region, "paint-region");
    Json::Array ids;
    for (const auto& id : found.sources) ids.emplace_back(id);
    region->props.set(SceneProp::qsPaintRegion,
                      Json::object({{"sources", Json(std::move(ids))},
                                    {"seed", Json::object({{"x", seed.x}, {"y", seed.y}})}}));
    // Pointer events pass the paint by and reach the strokes and shapes around it.
    region->selectable = false;
    region->evented = false;
    // Goes directly beneath the lowest source, so the strokes stay visible over the paint. Without
    // a match it goes on top.
    size_t index = tops.size();
    for (size_t i = 0; i < tops.size(); ++i) {
      if (holdsAny(tops[i], sources)) {
        index = i;
        break;
      }
    }
    engine.canvas.insertAt(index, region);
  }
  reportColour(engine);
  engine.commit();
  engine.canvas.requestRender();
}

}  // namespace

// The topmost candidate wins. The enclosed area takes the stacking place of its highest source
// stroke, so a fillable shape above that stroke is filled instead, and one below it is not
// reached.
void DrawingEngine::paintAt(Point p) {
  const std::vector<CanvasObject*> all = flattenGroups(canvas.objects());
  const std::optional<PaintRegion> found = findPaintRegion(all, p);
  const std::vector<ObjectPtr> tops = canvas.objects();
  ObjectPtr holder;
  if (found) {
    const std::set<std::string> sources(found->sources.begin(), found->sources.end());
    for (size_t i = tops.size(); i-- > 0;) {
      if (holdsAny(tops[i], sources)) {
        holder = tops[i];
        break;
      }
    }
  }
  for (size_t i = tops.size(); i-- > 0;) {
    const ObjectPtr& o = tops[i];
    // Holder is set only when an area was found, so reading found here is valid.
    if (holder && o == holder) {
      paintRegion(*this, *found, p, all);
      return;
    }
    if (!o->visible || isTransient(o.get())) continue;
    if (!kindOf(*o).fillable) continue;
    if (insideElement(*o, p)) {
      fillElement(*this, *o);
      return;
    }
  }
}

void DrawingEngine::refreshPaintRegions() {
  // The map is keyed by raw pointers, so entries of regions that no longer exist are dropped
  // first.
  std::erase_if(regionSignatures_, [](const auto& entry) { return entry.second.first.expired(); });
  // Runs on every step of a move: the scene is looked through only when it
  // has paint regions.
  if (canvas.census(regionHolders_, holdsRegion).empty()) return;
  const std::vector<CanvasObject*> all = flattenGroups(canvas.objects());
  // The keys are views into the elements' own ids, which must not change while the map is in use.
  std::unordered_map<std::string_view, CanvasObject*> byId;
  for (CanvasObject* o : all) {
    if (o->props.has(SceneProp::qsId)) byId[o->props.text(SceneProp::qsId)] = o;
  }
  // Removal waits until after the loop, because all holds raw pointers, and taking an object out
  // now could destroy one still to be visited.
  std::vector<ObjectPtr> removed;
  for (CanvasObject* region : all) {
    if (!isRegion(*region)) continue;
    region->selectable = false;
    region->evented = false;
    const std::vector<std::string> ids = regionSources(*region);
    std::vector<CanvasObject*> sources;
    bool missing = false;
    for (const auto& id : ids) {
      auto it = byId.find(id);
      if (it == byId.end()) {
        missing = true;
        break;
      }
      sources.push_back(it->second);
    }
    if (missing) {
      removed.push_back(region->shared_from_this());
      continue;
    }
    // The signature covers each source's visibility, its transform and, for paths and lines, its
    // geometry. While it stays the same the costly search is skipped.
    Hasher h;
    for (CanvasObject* s : sources) {
      h.addWord(s->visible ? 1 : 0);
      const Matrix m = s->sceneMatrix();
      for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) h.addNumber(v);
      if (s->type() == ObjectType::Path) {
        for (const PathCommand& c : static_cast<const Path*>(s)->commands()) {
          h.addWord(static_cast<uint64_t>(c.op));
          for (int k = 0; k < c.argc; ++k) h.addNumber(c[k]);
        }
      } else if (s->type() == ObjectType::Line) {
        const auto* l = static_cast<const Line*>(s);
        for (double v : {l->x1, l->y1, l->x2, l->y2}) h.addNumber(v);
      }
    }
    const Hash128 signature = h.digest();
    auto known = regionSignatures_.find(region);
    // The address alone is not enough: a new region may be allocated where an old one was, so the
    // weak pointer must still lead to this object.
    if (known != regionSignatures_.end() && known->second.first.lock().get() == region && known->second.second == signature) {
      continue;
    }
    // Stored before the search, so an area that is open is not searched again until one of its
    // sources changes.
    regionSignatures_[region] = {region->weak_from_this(), signature};
    Point seed;
    if (const Json* s = region->props.get(SceneProp::qsPaintRegion)->find("seed")) {
      const Json* x = s->find("x");
      const Json* y = s->find("y");
      seed = {x && x->isNumber() ? x->asNumber() : 0, y && y->isNumber() ? y->asNumber() : 0};
    }
    // Brings the seed back into the scene: if the first stroke has moved 200 to the right, so has
    // the point searched from.
    const Point at = sources.empty() ? seed : sources.front()->sceneMatrix().apply(seed);
    const std::optional<PaintRegion> found = findPaintRegion(sources, at);
    if (!found) {
      // Hidden but kept, so the region can return once the strokes close the area again.
      region->visible = false;
      canvas.elementChanged(*region);
      continue;
    }
    region->visible = true;
    // The search gives scene points, while a grouped region's outline is laid out in its group's
    // coordinates.
    const Matrix toParent = region->group() ? region->group()->sceneMatrix().inverted() : Matrix::identity();
    auto mapRing = [&](std::vector<Point> ring) {
      for (Point& q : ring) q = toParent.apply(q);
      return ring;
    };
    std::vector<std::vector<Point>> holes;
    for (const auto& hole : found->holes) holes.push_back(mapRing(hole));
    auto* path = static_cast<Path*>(region);
    path->setCommands(regionCommands(mapRing(found->points), holes));
    // The new outline already has its final size and direction, so a leftover scale, turn or flip
    // would be applied on top of it.
    path->scaleX = path->scaleY = 1;
    path->angle = 0;
    path->skewX = path->skewY = 0;
    path->flipX = path->flipY = false;
    path->setCenterPoint(path->geometryCenter());
    canvas.elementChanged(*path);
  }
  for (const ObjectPtr& region : removed) {
    regionSignatures_.erase(region.get());
    // A grouped region is not in the canvas's top-level list, so its group has to let it go.
    if (Group* g = region->group()) {
      g->removeMember(region.get());
      canvas.elementChanged(*g);
    } else {
      canvas.remove(region.get());
    }
  }
}

}  // namespace qs
