// Diagram shapes: clouds, thought bubbles, block arrows, chevrons and
// ribbons. Their outline follows wholly from the qsDiagram record (kind,
// size, seed, level, options); every change builds the element afresh from
// it, and ribbons that were scaled are rebuilt at their new size.
#include <algorithm>
#include <cmath>
#include <set>

#include "canvas/path.h"
#include "common/geometry_helpers.h"
#include "core/drawing_engine.h"
#include "document/element_sets.h"
#include "ink/diagram_outlines.h"
#include "ink/sketchy.h"
#include "shapes/shape_records.h"

namespace qs {

namespace {

// Used for clean outlines in place of the style's own corner radius.
constexpr double kDiagramCornerRadius = 4;

// `w` is the width actually drawn, which can exceed the one asked for. `points` are the corners
// before rounding or roughening.
struct DiagramOutline {
  double w = 0;
  std::string path;
  std::vector<Point> points;  // none for a cloud
};

// The outline of a diagram shape; a ribbon is never narrower than tall.
DiagramOutline outlineOf(const std::string& kind, double w, double h, const DiagramOptions& options, int level,
                         double seed) {
  DiagramOutline out;
  const bool cloud = kind == "cloud";
  // A ribbon asked for at 40 by 100 becomes 100 by 100. Clouds keep their width even when the
  // options say ribbon.
  out.w = !cloud && options.variant == "ribbon" ? std::max(w, h) : w;
  if (cloud) {
    out.path = cloudPath(out.w, h, level, seed, options.cloud);
    return out;
  }
  out.points = diagramOutline(out.w, h, options);
  out.path = level == 1 || level == 2 ? roughPolygonPath(out.points, level, seed)
                                      : roundedPolygonPath(out.points, kDiagramCornerRadius);
  return out;
}

// Runs applyOptions first, so the round caps and records set afterwards win over anything the
// callback put there.
std::shared_ptr<Path> buildDiagram(const std::string& kind, double w, double h, const DiagramOptions& options,
                                   int level, double seed, const std::function<void(CanvasObject&)>& applyOptions) {
  const DiagramOutline outline = outlineOf(kind, w, h, options, level, seed);
  auto path = std::make_shared<Path>();
  applyOptions(*path);
  path->setPathText(outline.path);
  path->strokeLineCap = LineCap::Round;
  path->props.set(SceneProp::qsKind, Json(kind));
  path->props.set(SceneProp::qsInkVersion, Json(kInkVersion));
  // Stores the width from the outline, not the argument, so a later rebuild starts from the size
  // that was drawn.
  Json record = Json::object({{"kind", kind},
                              {"w", outline.w},
                              {"h", h},
                              {"seed", seed},
                              {"level", level},
                              {"options", diagramOptionsJson(options)}});
  // Goes by the variant alone, so a cloud carrying the ribbon variant is marked too;
  // normalizeRibbons() leaves clouds out by their kind.
  if (options.variant == "ribbon") record.set("ribbonVersion", Json(1));
  path->props.set(SceneProp::qsDiagram, std::move(record));
  if (kind != "cloud") path->props.set(SceneProp::qsPoly, pointsJson(outline.points));
  return path;
}

double numberOr(const Json& record, std::string_view key, double fallback) {
  const Json* v = record.find(key);
  return v && v->isNumber() ? v->asNumber() : fallback;
}

// A stored sloppiness level: 0, 1 or 2; anything else draws clean.
int levelOf(const Json& record) {
  // Compared as a double before the cast: a stored 1e300 would not fit an int, and 1.5 must give 0
  // rather than be cut to 1.
  const double level = numberOr(record, "level", 0);
  return level == 1 || level == 2 ? static_cast<int>(level) : 0;
}

}  // namespace

ObjectPtr DrawingEngine::diagramObject(const std::string& kind, double w, double h, const DiagramOptions& options,
                                       int level, double seed, const DragOptions& common) {
  return buildDiagram(kind, w, h, options, level, seed, [&](CanvasObject& o) { common.applyTo(o); });
}

// Reports the first selected element's own options. If that element has no diagram record, the
// style's options are reported, whatever else is selected.
DiagramOptions DrawingEngine::diagramOptions() const {
  const auto selection = getSelection();
  if (!selection.empty()) {
    if (const Json* record = selection.front()->props.get(SceneProp::qsDiagram)) {
      return diagramOptionsFrom(record->find("options"));
    }
  }
  return style.diagram;
}

// Changes the style for shapes to come and rebuilds the selected diagram shapes with the same
// partial options. Rebuilding swaps objects, so the selection is noted by qsId, released, and
// found again among the canvas objects at the end.
void DrawingEngine::setDiagramOptions(const Json& partial) {
  style.diagram = overlayDiagramOptions(style.diagram, partial);
  const std::vector<ObjectPtr> selection = getSelection();
  std::set<std::string> ids;
  for (const auto& o : selection) {
    if (o->props.has(SceneProp::qsId)) ids.emplace(o->props.text(SceneProp::qsId));
  }
  canvas.discardActiveObject();
  for (const ObjectPtr& element : selection) {
    const std::string_view kind = element->props.text(SceneProp::qsKind);
    if (const Json* stored = element->props.get(SceneProp::qsDiagram)) {
      Json record = *stored;
      // Laid over the shape's own options, so shapes that differ in the other options keep those
      // differences.
      record.set("options", diagramOptionsJson(overlayDiagramOptions(diagramOptionsFrom(stored->find("options")), partial)));
      replaceDiagram(element.get(), record);
    } else if (const Json* cloud = element->props.get(SceneProp::qsCloud)) {
      const Json record = Json::object({{"w", numberOr(*cloud, "w", element->width)},
                                        {"h", numberOr(*cloud, "h", element->height)},
                                        {"level", numberOr(*cloud, "level", 0)},
                                        {"seed", numberOr(*cloud, "seed", 0)},
                                        {"kind", "cloud"},
                                        {"options", diagramOptionsJson(diagramOptionsFrom(&partial))}});
      replaceDiagram(element.get(), record);
    } else if (kind == "blockarrow" || kind == "ribbon") {
      const Json record = Json::object({{"kind", std::string(kind)},
                                        {"w", element->width},
                                        {"h", element->height},
                                        {"seed", nextSeed()},
                                        {"level", 0},
                                        {"options", diagramOptionsJson(diagramOptionsFrom(&partial))}});
      replaceDiagram(element.get(), record);
    }
  }
  std::vector<ObjectPtr> again;
  for (const auto& o : canvas.objects()) {
    if (o->props.has(SceneProp::qsId) && ids.count(std::string(o->props.text(SceneProp::qsId)))) again.push_back(o);
  }
  selectObjects(again);
  // Reselected elements mean one commit for the whole change, however many were rebuilt. With
  // none, only the style changed, so listeners are told without a commit.
  if (!again.empty()) {
    commit();
  } else {
    emit();
  }
  canvas.requestRender();
}

// Swaps a top-level element for one built from `record`; null, grouped or nested elements are left
// alone. Scale, skew and flips carry over, since the record holds the unscaled size.
void DrawingEngine::replaceDiagram(CanvasObject* element, const Json& record) {
  if (!element || element->group()) return;
  const auto& tops = canvas.objects();
  if (std::none_of(tops.begin(), tops.end(), [&](const ObjectPtr& o) { return o.get() == element; })) return;
  const Point centre = element->centerPoint();
  const Json* kindValue = record.find("kind");
  const std::string kind = kindValue && kindValue->isString() ? kindValue->asString()
                                                              : std::string(element->props.text(SceneProp::qsKind));
  const double w = numberOr(record, "w", element->width);
  const double h = numberOr(record, "h", element->height);
  const int level = levelOf(record);
  const double seed = numberOr(record, "seed", 0);
  const DiagramOptions options = diagramOptionsFrom(record.find("options"));
  const CommonOptions common = cloneCommon(*element);
  auto rebuilt = buildDiagram(kind, w, h, options, level, seed, [&](CanvasObject& o) {
    common.applyTo(o);
    o.scaleX = element->scaleX;
    o.scaleY = element->scaleY;
    o.skewX = element->skewX;
    o.skewY = element->skewY;
    o.flipX = element->flipX;
    o.flipY = element->flipY;
  });
  // Placed by its centre once the path is set: a block arrow of 50 by 80 turned ribbon grows to 80
  // wide, equally on both sides.
  rebuilt->setCenterPoint(centre);
  replaceObject(element, rebuilt);
}

// Folds the scale of ribbons into their recorded size, including ribbons within groups; a null
// list means the whole canvas. Works on the element itself, so pointers to it and its id stay
// valid.
void DrawingEngine::normalizeRibbons(const std::vector<ObjectPtr>* elements) {
  for (CanvasObject* o : flattenGroups(elements ? *elements : canvas.objects())) {
    if (o->type() != ObjectType::Path) continue;
    Json* record = o->props.get(SceneProp::qsDiagram);
    if (!record || !record->isObject()) continue;
    const Json* kind = record->find("kind");
    if (kind && kind->isString() && kind->asString() == "cloud") continue;
    const DiagramOptions options = diagramOptionsFrom(record->find("options"));
    if (options.variant != "ribbon") continue;
    const Json* version = record->find("ribbonVersion");
    // A current, unscaled ribbon needs nothing, which makes repeated calls harmless: a rebuild
    // leaves exactly this state.
    if (version && version->isNumber() && version->asNumber() == 1 && o->scaleX == 1 && o->scaleY == 1) continue;
    const Point centre = o->centerPoint();
    const double h = numberOr(*record, "h", o->height) * std::fabs(o->scaleY);
    // The minimum applies after scaling: 200 by 60 at scaleX 0.2 gives 40, raised to 60.
    const double w = std::max(numberOr(*record, "w", o->width) * std::fabs(o->scaleX), h);
    const int level = levelOf(*record);
    const std::vector<Point> points = diagramOutline(w, h, options);
    auto* path = static_cast<Path*>(o);
    path->setPathText(level == 1 || level == 2 ? roughPolygonPath(points, level, numberOr(*record, "seed", 0))
                                               : roundedPolygonPath(points, kDiagramCornerRadius));
    // The new outline already contains the scale, so keeping it would apply it twice. The centre
    // is restored after both, as each alters the box.
    path->scaleX = path->scaleY = 1;
    path->setCenterPoint(centre);
    record->set("w", Json(w));
    record->set("h", Json(h));
    record->set("ribbonVersion", Json(1));
    path->props.set(SceneProp::qsPoly, pointsJson(points));
    canvas.elementChanged(*path);
  }
}

}  // namespace qs
