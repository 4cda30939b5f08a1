/*
 * Runs one piece of connector geometry picked by name from a JSON record and returns the result as
 * text. Small readers turn the arguments into optionals, where empty means missing or of the wrong
 * kind, so runConnectorCase can give up with "" before it calls any geometry.
 */
#include "connectors/connector_cases.h"

#include <optional>
#include <vector>

#include "connectors/arrow_geometry.h"
#include "connectors/line_paths.h"
#include "ink/path_wobble.h"

namespace qs {

namespace {

std::optional<double> number(const Json& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v || !v->isNumber()) return std::nullopt;
  return v->asNumber();
}

// Extra elements are ignored, which lets linePoints read the x and y of an [x, y, hard] entry
// through it.
std::optional<Point> pair(const Json* v) {
  if (!v || !v->isArray() || v->asArray().size() < 2) return std::nullopt;
  const Json& x = v->asArray()[0];
  const Json& y = v->asArray()[1];
  if (!x.isNumber() || !y.isNumber()) return std::nullopt;
  return Point{x.asNumber(), y.asNumber()};
}

// One malformed point rejects the whole list, but a third element that is absent or not a boolean
// just means hard is false. An empty array is valid and gives an empty list.
std::optional<std::vector<LinePoint>> linePoints(const Json* v) {
  if (!v || !v->isArray()) return std::nullopt;
  std::vector<LinePoint> out;
  for (const Json& item : v->asArray()) {
    const auto p = pair(&item);
    if (!p) return std::nullopt;
    const auto& parts = item.asArray();
    out.push_back({p->x, p->y, parts.size() > 2 && parts[2].isBool() && parts[2].asBool()});
  }
  return out;
}

}  // namespace

std::string runConnectorCase(const Json& args) {
  if (!args.isObject()) return {};
  const Json* fn = args.find("fn");
  if (!fn || !fn->isString()) return {};
  const std::string& name = fn->asString();
  if (name == "wobble") {
    const Json* base = args.find("base");
    const auto level = number(args, "level");
    if (!base || !level) return {};
    // The cast drops any fraction of the level, and a missing seed is passed on as empty instead
    // of failing the case.
    return wobblePathCommandsAt(*base, static_cast<int>(*level), number(args, "seed"));
  }
  if (name == "catmullRom" || name == "multiPoint") {
    const auto points = linePoints(args.find("points"));
    const auto tension = number(args, "tension");
    if (!points || !tension) return {};
    if (name == "multiPoint") return multiPointPath(*points, *tension);
    std::vector<Point> plain;
    for (const LinePoint& p : *points) plain.push_back({p.x, p.y});
    return catmullRomPath(plain, *tension);
  }
  if (name == "route") {
    const auto start = pair(args.find("start"));
    const auto end = pair(args.find("end"));
    if (!start || !end) return {};
    // A route that is missing or not text means "straight"; any other text goes to routePoints as
    // it is.
    const Json* route = args.find("route");
    Json out;
    Json::Array& list = out.makeArray();
    for (const Point& p : routePoints(*start, *end, route && route->isString() ? route->asString() : "straight")) {
      list.push_back(Json::object({{"x", p.x}, {"y", p.y}}));
    }
    return toJsonText(out);
  }
  return {};
}

}  // namespace qs
