// Sloppiness changes of existing elements, and bringing stored ink up to
// date at every load and restore.
//
// Records come from stored drawings and may hold anything. A record that
// lacks what its outline needs (points, size), holds a level other than 0,
// 1 or 2, or a seed that is no number leaves its element as it was; so does
// an outline that cannot be drawn in finite numbers.
#include <algorithm>
#include <cmath>

#include "canvas/ellipse.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "canvas/rect.h"
#include "common/geometry_helpers.h"
#include "core/drawing_engine.h"
#include "document/element_sets.h"
#include "ink/diagram_outlines.h"
#include "ink/path_text.h"
#include "connectors/connectors.h"
#include "ink/sketchy.h"
#include "shapes/shape_records.h"

namespace qs {

namespace {

bool isText(const CanvasObject& e) { return e.type() == ObjectType::IText || e.type() == ObjectType::Textbox; }

// A stored level: 0, 1 or 2, else nothing.
std::optional<int> levelOf(const Json* v) {
  if (!v || !v->isNumber()) return std::nullopt;
  const double level = v->asNumber();
  if (level == 0 || level == 1 || level == 2) return static_cast<int>(level);
  return std::nullopt;
}

// A stored seed: absent (missing or null), a finite number, or unusable.
struct StoredSeed {
  bool usable = true;
  std::optional<double> value;
};

StoredSeed seedOf(const Json& record) {
  const Json* v = record.find("seed");
  if (!v || v->isNull()) return {};
  if (v->isNumber() && std::isfinite(v->asNumber())) return {true, v->asNumber()};
  return {false, std::nullopt};
}

std::optional<double> finiteNumber(const Json& record, std::string_view key) {
  const Json* v = record.find(key);
  if (!v || !v->isNumber() || !std::isfinite(v->asNumber())) return std::nullopt;
  return v->asNumber();
}

// A list of {x, y}, or nothing when any entry is not such a point.
std::optional<std::vector<Point>> pointsOf(const Json* list) {
  if (!list || !list->isArray()) return std::nullopt;
  std::vector<Point> points;
  points.reserve(list->asArray().size());
  for (const Json& p : list->asArray()) {
    if (!p.isObject()) return std::nullopt;
    const auto x = finiteNumber(p, "x");
    const auto y = finiteNumber(p, "y");
    if (!x || !y) return std::nullopt;
    points.push_back({*x, *y});
  }
  return points;
}

// The outline of a sketchy record (qsSloppy) at a level; none when the
// record cannot give one.
PathCommands sloppyOutline(const Json& S, int level) {
  if (!S.isObject()) return {};
  const StoredSeed seed = seedOf(S);
  if (!seed.usable) return {};
  const Json* kind = S.find("kind");
  if (kind && kind->isString() && kind->asString() == "ellipse") {
    const auto w = finiteNumber(S, "w");
    const auto h = finiteNumber(S, "h");
    if (!w || !h) return {};
    return roughEllipseCommands(*w, *h, level, seed.value);
  }
  const auto pts = pointsOf(S.find("pts"));
  if (!pts || pts->size() < 3) return {};
  return roughPolygonCommands(*pts, level, seed.value);
}

// The outline of a diagram record (qsDiagram) at its level.
PathCommands diagramOutlineCommands(const Json& D, int level) {
  const StoredSeed seed = seedOf(D);
  const auto w = finiteNumber(D, "w");
  const auto h = finiteNumber(D, "h");
  if (!seed.usable || !w || !h) return {};
  const DiagramOptions options = diagramOptionsFrom(D.find("options"));
  const Json* kind = D.find("kind");
  if (kind && kind->isString() && kind->asString() == "cloud") return cloudCommands(*w, *h, level, seed.value, options.cloud);
  return roughPolygonCommands(diagramOutline(*w, *h, options), level, seed.value);
}

// The outline of a legacy cloud record (qsCloud) at a level.
PathCommands legacyCloudCommands(const Json& C, int level) {
  const StoredSeed seed = seedOf(C);
  const auto w = finiteNumber(C, "w");
  const auto h = finiteNumber(C, "h");
  if (!seed.usable || !w || !h) return {};
  return cloudCommands(*w, *h, level, seed.value);
}

// The outline a line or spline's qsLine draws; "" when it cannot.
std::string lineText(const Json& L) {
  if (!L.isObject()) return {};
  const auto level = levelOf(L.find("level"));
  const StoredSeed seed = seedOf(L);
  const Json* base = L.find("base");
  if (!level || !seed.usable || !base) return {};
  return wobblePathCommands(*base, *level, seed.value);
}

// What a stored sketchy path is regenerated to: nothing when no record has
// a nonzero level (or the deciding record is unusable), else its outline,
// empty when it cannot be drawn.
std::optional<PathCommands> storedOutline(const CanvasObject& e) {
  struct Source {
    SceneProp prop;
    PathCommands (*outline)(const Json&, int);
  };
  static constexpr Source kSources[] = {
      {SceneProp::qsSloppy, sloppyOutline},
      {SceneProp::qsDiagram, diagramOutlineCommands},
      {SceneProp::qsCloud, legacyCloudCommands},
  };
  for (const Source& source : kSources) {
    // Read without unpacking it: the record stays as it is.
    const std::optional<Json> read = e.props.copyOf(source.prop);
    const Json* record = read ? &*read : nullptr;
    if (!record || !record->isObject()) continue;
    const Json* levelValue = record->find("level");
    if (levelValue && levelValue->isNumber() && levelValue->asNumber() == 0) continue;
    if (!levelValue || levelValue->isNull()) continue;
    const auto level = levelOf(levelValue);
    if (!level) return std::nullopt;
    return source.outline(*record, *level);
  }
  return std::nullopt;
}

// Numbers far enough inside the double range that no box or placement made
// from them can overflow.
constexpr double kModest = 1e150;

bool modestNumbers(const PathCommands& commands) {
  for (const PathCommand& c : commands) {
    for (int i = 0; i < c.argc; ++i) {
      if (!(std::fabs(c.args[static_cast<size_t>(i)]) < kModest)) return false;
    }
  }
  return true;
}

bool modestPlacement(const CanvasObject& o) {
  for (double v : {o.left, o.top, o.scaleX, o.scaleY, o.strokeWidth}) {
    if (!(std::fabs(v) < kModest)) return false;
  }
  return o.skewX == 0 && o.skewY == 0;
}

void placeLike(CanvasObject& fresh, const CanvasObject& old) { fresh.setCenterPoint(old.centerPoint()); }

// The straight polygon as a rounded polygon path of radius 0, so that a
// later corner-radius change can round it.
ObjectPtr straightPolygon(const std::vector<Point>& points, const CommonOptions& options) {
  auto path = std::make_shared<Path>();
  options.applyTo(*path);
  path->setPathText(roundedPolygonPath(points, 0));
  path->props.set(SceneProp::qsPoly, pointsJson(points));
  path->props.set(SceneProp::qsRoundedPoly, Json(true));
  return path;
}

// The outline replaced in place; false when the element keeps its own.
bool placeOutline(CanvasObject& element, const PathCommands& commands) {
  if (element.type() != ObjectType::Path) return false;
  auto& path = static_cast<Path&>(element);
  // An outline must have a command and finite numbers, and so must the
  // placement that follows from it; the old outline is kept aside only when
  // its numbers are large enough for that to fail.
  const bool drawable = std::any_of(commands.begin(), commands.end(), [](const PathCommand& c) {
    const int arity = pathCommandArity(c.op);
    return arity >= 0 && c.argc >= arity;
  });
  if (!drawable) return false;
  const bool modest = modestPlacement(path) && modestNumbers(commands);
  if (!modest && !finiteCommands(commands)) return false;
  PathCommands previous;
  if (!modest) previous = path.commands();
  const Point c0 = path.geometryCenter();
  const Point before = path.ownMatrix().apply({-c0.x, -c0.y});
  path.setCommands(commands);
  const Point c1 = path.geometryCenter();
  const Point after = path.ownMatrix().apply({-c1.x, -c1.y});
  const double left = path.left + (before.x - after.x);
  const double top = path.top + (before.y - after.y);
  if (path.commands().empty() || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(path.width) ||
      !std::isfinite(path.height)) {
    if (!modest) path.setCommands(previous);
    return false;
  }
  path.left = left;
  path.top = top;
  return true;
}

}  // namespace

void DrawingEngine::setPathInPlace(CanvasObject& element, std::string_view text) {
  if (element.type() != ObjectType::Path) return;
  setPathInPlace(element, parsePath(text));
}

void DrawingEngine::setPathInPlace(CanvasObject& element, const PathCommands& commands) {
  if (!placeOutline(element, commands)) return;
  canvas.elementChanged(element);
  canvas.sceneMayHaveChanged();
}

void DrawingEngine::swapPathData(CanvasObject& path, std::string_view text) { setPathInPlace(path, text); }

void DrawingEngine::normalizeInk() {
  // One render request for the whole pass.
  bool changed = false;
  for (CanvasObject* e : flattenGroups(canvas.objects())) {
    if (isText(*e)) {
      patchTextBox(*e);
      if (const int level = textRoughness(*e); level != 0) applyHandLettering(*e, textFontKey(*e), level);
      continue;
    }
    if (e->type() != ObjectType::Path) continue;
    if (const Json* line = e->props.get(SceneProp::qsLine)) {
      const std::string text = lineText(*line);
      if (!text.empty()) changed = placeOutline(*e, parsePath(text)) || changed;
      continue;
    }
    const Json* version = e->props.get(SceneProp::qsInkVersion);
    if (version && version->isNumber() && version->asNumber() == kInkVersion) continue;
    const std::optional<PathCommands> outline = storedOutline(*e);
    if (!outline || outline->empty() || !placeOutline(*e, *outline)) continue;
    e->props.set(SceneProp::qsInkVersion, Json(kInkVersion));
    changed = true;
  }
  if (changed) canvas.requestRender();
}

void DrawingEngine::reSloppy(CanvasObject* e, int level) {
  if (!e || level < 0 || level > 2) return;
  const int t = level;

  // Callouts: only the lettering of their text changes.
  if (calloutTextOf(*e)) {
    if (ObjectPtr rebuilt = rebuildCallout(*e, Json::object({{"roughness", t}}))) replaceObject(e, rebuilt);
    return;
  }
  if (isText(*e)) {
    applyHandLettering(*e, textFontKey(*e), t);
    return;
  }
  const std::string kind(e->props.text(SceneProp::qsKind));
  if (kind == "arrow") {
    if (!e->props.has(SceneProp::qsArrow)) return;
    ObjectPtr rebuilt = connectors.rebuildArrowAtLevel(*e, t);
    if (!rebuilt) return;
    rebuilt->props.set(SceneProp::qsKind, Json("arrow"));
    for (SceneProp bind : {SceneProp::qsStartBind, SceneProp::qsEndBind}) {
      if (const Json* b = e->props.get(bind)) {
        rebuilt->props.set(bind, *b);
      } else {
        rebuilt->props.erase(bind);
      }
    }
    replaceObject(e, rebuilt);
    return;
  }
  if (kind == "line" || kind == "spline") {
    CanvasObject* path = ensureLinePath(e);
    if (!path) return;
    const Json* line = path->props.get(SceneProp::qsLine);
    if (!line || !line->isObject()) return;
    Json updated = *line;
    updated.set("level", Json(t));
    const std::string text = lineText(updated);
    path->props.set(SceneProp::qsLine, std::move(updated));
    if (!text.empty()) setPathInPlace(*path, text);
    return;
  }
  if (const Json* diagram = e->props.get(SceneProp::qsDiagram)) {
    if (!diagram->isObject()) return;
    Json record = *diagram;
    record.set("level", Json(t));
    replaceDiagram(e, record);
    return;
  }
  if (const Json* cloud = e->props.get(SceneProp::qsCloud)) {
    if (!cloud->isObject()) return;
    const PathCommands outline = legacyCloudCommands(*cloud, t);
    if (outline.empty()) return;
    auto path = std::make_shared<Path>();
    cloneCommon(*e).applyTo(*path);
    path->scaleX = e->scaleX;
    path->scaleY = e->scaleY;
    path->skewX = e->skewX;
    path->skewY = e->skewY;
    path->setCommands(outline);
    path->props.set(SceneProp::qsKind, Json("cloud"));
    Json record = *cloud;
    record.set("level", Json(t));
    path->props.set(SceneProp::qsCloud, std::move(record));
    placeLike(*path, *e);
    replaceObject(e, path);
    return;
  }

  const bool isPath = e->type() == ObjectType::Path;
  if (isPath && e->props.has(SceneProp::qsSloppy)) {
    Json* sloppy = e->props.get(SceneProp::qsSloppy);
    if (!sloppy->isObject()) return;
    if (t > 0) {
      const PathCommands outline = sloppyOutline(*sloppy, t);
      if (outline.empty()) return;
      setPathInPlace(*e, outline);
      sloppy->set("level", Json(t));
      e->props.set(SceneProp::qsInkVersion, Json(kInkVersion));
      return;
    }
    // Back to the clean element the sketchy one was made from.
    const Json* origin = e->props.get(SceneProp::qsOrigin);
    const std::string_view originType =
        origin && origin->isObject() && origin->find("type") && origin->find("type")->isString()
            ? std::string_view(origin->find("type")->asString())
            : std::string_view();
    const Json* sloppyKind = sloppy->find("kind");
    const bool sloppyEllipse = sloppyKind && sloppyKind->isString() && sloppyKind->asString() == "ellipse";
    const CommonOptions options = cloneCommon(*e);
    ObjectPtr clean;
    if (originType == "rect") {
      const auto w = finiteNumber(*origin, "w");
      const auto h = finiteNumber(*origin, "h");
      if (!w || !h) return;
      const double r = finiteNumber(*origin, "r").value_or(0);
      auto rect = std::make_shared<Rect>();
      options.applyTo(*rect);
      rect->width = *w;
      rect->height = *h;
      rect->rx = r;
      rect->ry = r;
      clean = rect;
    } else if (originType == "ellipse" || sloppyEllipse) {
      const Json& sizes = originType == "ellipse" ? *origin : *sloppy;
      const auto w = finiteNumber(sizes, "w");
      const auto h = finiteNumber(sizes, "h");
      if (!w || !h) return;
      auto ellipse = std::make_shared<Ellipse>();
      options.applyTo(*ellipse);
      ellipse->rx = *w / 2;
      ellipse->ry = *h / 2;
      ellipse->width = ellipse->rx * 2;
      ellipse->height = ellipse->ry * 2;
      clean = ellipse;
    } else {
      const auto pts = pointsOf(originType == "poly" ? origin->find("pts") : sloppy->find("pts"));
      if (!pts || pts->size() < 3) return;
      clean = straightPolygon(*pts, options);
    }
    clean->scaleX = e->scaleX;
    clean->scaleY = e->scaleY;
    if (!kind.empty()) clean->props.set(SceneProp::qsKind, Json(kind));
    placeLike(*clean, *e);
    replaceObject(e, clean);
    return;
  }
  if (t == 0) return;

  // A clean element made sketchy.
  std::vector<Point> points;
  std::optional<std::pair<double, double>> ellipseSize;
  Json origin;
  bool keepScale = false;
  if (e->type() == ObjectType::Rect) {
    const auto& rect = static_cast<const Rect&>(*e);
    const double w = rect.width * rect.scaleX;
    const double h = rect.height * rect.scaleY;
    points = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    origin = Json::object({{"type", "rect"}, {"w", w}, {"h", h}, {"r", rect.rx}});
  } else if (e->type() == ObjectType::Ellipse) {
    const auto& ellipse = static_cast<const Ellipse&>(*e);
    const double w = ellipse.rx * 2 * ellipse.scaleX;
    const double h = ellipse.ry * 2 * ellipse.scaleY;
    ellipseSize = {w, h};
    origin = Json::object({{"type", "ellipse"}, {"w", w}, {"h", h}});
  } else if (e->type() == ObjectType::Polygon) {
    points = static_cast<const Polygon&>(*e).points;
    origin = Json::object({{"type", "poly"}, {"pts", pointsJson(points)}, {"rounded", false}});
    keepScale = true;
  } else if (e->props.has(SceneProp::qsRoundedPoly) && e->props.has(SceneProp::qsPoly)) {
    const auto pts = pointsOf(e->props.get(SceneProp::qsPoly));
    if (!pts) return;
    points = *pts;
    origin = Json::object({{"type", "poly"}, {"pts", pointsJson(points)}, {"rounded", true}});
    keepScale = isPath;
  } else {
    return;
  }
  if (!ellipseSize && points.size() < 3) return;
  for (Point p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  }

  const double seed = nextSeed();
  PathCommands outline;
  Json sloppy;
  if (ellipseSize) {
    const auto [w, h] = *ellipseSize;
    outline = roughEllipseCommands(w, h, t, seed);
    sloppy = Json::object({{"kind", "ellipse"}, {"w", w}, {"h", h}, {"seed", seed}, {"level", t}});
  } else {
    outline = roughPolygonCommands(points, t, seed);
    sloppy = Json::object({{"kind", "poly"}, {"pts", pointsJson(points)}, {"seed", seed}, {"level", t}});
  }
  if (outline.empty()) return;
  auto path = std::make_shared<Path>();
  cloneCommon(*e).applyTo(*path);
  if (keepScale) {
    path->scaleX = e->scaleX;
    path->scaleY = e->scaleY;
  }
  path->setCommands(outline);
  placeLike(*path, *e);
  path->props.set(SceneProp::qsInkVersion, Json(kInkVersion));
  path->props.set(SceneProp::qsSloppy, std::move(sloppy));
  path->props.set(SceneProp::qsOrigin, std::move(origin));
  if (!kind.empty()) path->props.set(SceneProp::qsKind, Json(kind));
  replaceObject(e, path);
}

}  // namespace qs
