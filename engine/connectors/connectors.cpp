// Connectors: arrows, lines and splines, their ends and bindings. Until
// connectors are built there are none to select, drag or keep bound, and a
// gesture of their tools ends without drawing.
#include <cmath>

#include "canvas/path.h"
#include "common/numbers.h"
#include "connectors/connectors.h"
#include "core/drawing_engine.h"
#include "core/element_kinds.h"

namespace qs {

CanvasObject* Connectors::selectedArrow() const {
  CanvasObject* active = ctx_.canvas().activeObject();
  if (!active) return nullptr;
  return kindOf(*active).connector ? active : nullptr;
}

void Connectors::drawArrowEndpoints(DisplayList& out) const { (void)out; }

void Connectors::beginEndpointDrag(Point p) {
  CanvasObject* connector = selectedArrow();
  if (!connector) return;
  if (auto which = hitArrowEndpoint(*connector, p)) {
    ctx_.canvas().endCurrentTransform();
    endpointDrag_ = EndpointDrag{ctx_.canvas().shared(connector), *which, std::nullopt};
    ctx_.canvas().selection = false;
  }
}

std::optional<std::string> Connectors::hitArrowEndpoint(const CanvasObject& connector, Point p) const {
  (void)connector, (void)p;
  return std::nullopt;
}

void Connectors::dragEndpoint(Point p) { (void)p; }

void Connectors::endEndpointDrag() {
  endpointDrag_.reset();
  ctx_.canvas().selection = ctx_.tool() == ToolId::Select;
  ctx_.commit();
}

void Connectors::bakeArrowTransform(CanvasObject* element) { (void)element; }

void Connectors::updateConnectors() {
  if (rebuilding_) return;
  rebuilding_ = true;
  DrawingEngine& engine = ctx_.engine();
  engine.layoutLabels(engine.bgHex());
  engine.refreshPaintRegions();
  rebuilding_ = false;
}

std::vector<Point> Connectors::arrowRoutePoints(const CanvasObject& element) const {
  (void)element;
  return {};
}

// Until arrows are built they are not rebuilt at another level; lines and
// splines that are paths get their qsLine, straight-line objects are not
// swapped yet, and the wobble of a line's base commands is drawn at level 0
// only ("" keeps the stored outline at levels 1 and 2).
ObjectPtr Connectors::rebuildArrowAtLevel(const CanvasObject& arrow, int level) {
  (void)arrow, (void)level;
  return nullptr;
}

CanvasObject* Connectors::ensureLinePath(CanvasObject* element) {
  if (!element) return nullptr;
  const std::string_view kind = element->props.text(SceneProp::qsKind);
  if (kind != "line" && kind != "spline") return nullptr;
  if (element->type() != ObjectType::Path) return nullptr;
  if (!element->props.has(SceneProp::qsLine)) {
    Json base;
    Json::Array& commands = base.makeArray();
    for (const PathCommand& c : static_cast<const Path&>(*element).commands()) {
      Json::Array item;
      item.emplace_back(std::string(1, c.op));
      for (int i = 0; i < c.argc; ++i) item.emplace_back(c.args[static_cast<size_t>(i)]);
      commands.emplace_back(std::move(item));
    }
    element->props.set(SceneProp::qsLine, Json::object({{"base", std::move(base)}, {"level", 0}, {"seed", ctx_.nextSeed()}}));
  }
  return element;
}


std::string wobblePathCommands(const Json& base, int level, std::optional<double> seed) {
  (void)seed;
  if (level != 0 || !base.isArray()) return {};
  std::string out;
  for (const Json& command : base.asArray()) {
    if (!command.isArray() || command.asArray().empty()) continue;
    std::string item;
    for (const Json& part : command.asArray()) {
      if (!item.empty()) item += ' ';
      if (part.isString()) {
        item += part.asString();
      } else if (part.isNumber() && std::isfinite(part.asNumber())) {
        appendNumberText(item, part.asNumber());
      } else {
        return {};
      }
    }
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

}  // namespace qs
