/*
 * Runs one ink function chosen by the "fn" key of a JSON object and hands back its result, as text
 * from runInkCase or as path commands from runInkCaseCommands. Small readers at the top turn
 * loosely typed arguments into numbers, strings and points, replacing unusable values with
 * fallbacks or reporting them as absent. The results depend on the arguments alone, with the seed
 * passed on as given or as absent, so the same case can be repeated and compared.
 */
#include "ink/ink_cases.h"

#include <cmath>

#include "core/drawing_engine.h"
#include "ink/diagram_outlines.h"
#include "ink/ink_random.h"
#include "ink/sketchy.h"

namespace qs {

namespace {

// A missing key and a value of another type look the same to the caller, which then picks its own
// default or, for the seed, passes the absence on.
std::optional<double> number(const Json& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v || !v->isNumber()) return std::nullopt;
  return v->asNumber();
}

std::string text(const Json& args, std::string_view key, std::string fallback) {
  const Json* v = args.find(key);
  return v && v->isString() ? v->asString() : fallback;
}

// A whole number from the arguments, kept to a small range.
int whole(const Json& args, std::string_view key, int fallback) {
  // NaN fails both comparisons and so takes the fallback, as do values at or beyond a million
  // either way. The range check must come before the cast, which drops the fraction: 2.9 becomes
  // 2.
  const double v = number(args, key).value_or(fallback);
  if (!(v > -1000000 && v < 1000000)) return fallback;
  return static_cast<int>(v);
}

int level(const Json& args) { return whole(args, "level", 0); }

// One malformed pair rejects the whole list, while an empty array is valid and gives an empty
// vector.
std::optional<std::vector<Point>> points(const Json& args) {
  const Json* list = args.find("points");
  if (!list || !list->isArray()) return std::nullopt;
  std::vector<Point> out;
  for (const Json& p : list->asArray()) {
    if (!p.isArray() || p.asArray().size() != 2 || !p.asArray()[0].isNumber() || !p.asArray()[1].isNumber()) {
      return std::nullopt;
    }
    out.push_back({p.asArray()[0].asNumber(), p.asArray()[1].asNumber()});
  }
  return out;
}

Json pointPairs(const std::vector<Point>& pts) {
  Json::Array list;
  for (Point p : pts) list.emplace_back(Json::array({p.x, p.y}));
  return Json(std::move(list));
}

}  // namespace

std::string runInkCase(const Json& args) {
  // An empty string stands for a case that could not be run: no object, an unknown function or
  // unusable points.
  if (!args.isObject()) return {};
  const std::string fn = text(args, "fn", "");
  const std::optional<double> seed = number(args, "seed");

  if (fn == "inkRandom") {
    const std::string rule = text(args, "rule", "seedOr17");
    // The rules differ in how they treat the seed, so the choice matters when it is absent or 0.
    // An unrecognised rule falls to seedOr17.
    InkRandom random = rule == "plainSeed"             ? InkRandom::plainSeed(seed)
                       : rule == "seventeenWhenAbsent" ? InkRandom::seventeenWhenAbsent(seed)
                                                       : InkRandom::seedOr17(seed);
    const auto centred = number(args, "centred");
    Json::Array draws;
    // A zero or negative count skips the loop and gives an empty JSON array.
    for (int i = 0, n = whole(args, "draws", 0); i < n; ++i) {
      // With "centred" the draw is nextCentred of that amplitude, otherwise the plain next value;
      // the generator advances through the loop, so order matters.
      draws.emplace_back(centred ? random.nextCentred(*centred) : random.next());
    }
    return toJsonText(Json(std::move(draws)));
  }
  if (fn == "polygonRandom") {
    PolygonRandom random(seed);
    Json::Array draws;
    for (int i = 0, n = whole(args, "draws", 0); i < n; ++i) draws.emplace_back(random.next());
    return toJsonText(Json(std::move(draws)));
  }
  if (fn == "sketchyPolygon") {
    const auto pts = points(args);
    if (!pts) return {};
    RoughOptions options;
    options.roughness = number(args, "roughness").value_or(1);
    options.bowing = number(args, "bowing").value_or(1);
    options.maxRandomnessOffset = number(args, "maxRandomnessOffset").value_or(2);
    options.seed = seed;
    return sketchyPolygon(*pts, options);
  }
  if (fn == "roughPolygonPath" || fn == "wobbleClosedPath" || fn == "jitterPolyline") {
    const auto pts = points(args);
    if (!pts) return {};
    if (fn == "roughPolygonPath") return roughPolygonPath(*pts, level(args), seed);
    if (fn == "wobbleClosedPath") return wobbleClosedPath(*pts, level(args), seed);
    return toJsonText(pointPairs(jitterPolyline(*pts, level(args), seed)));
  }
  // Sizes are read after the point-based functions have returned, and an absent one counts as 0.
  const double w = number(args, "w").value_or(0);
  const double h = number(args, "h").value_or(0);
  if (fn == "roughEllipsePath") return roughEllipsePath(w, h, level(args), seed);
  // find may give null here, which diagramOptionsFrom turns into the defaults.
  if (fn == "diagramOutline") return toJsonText(pointPairs(diagramOutline(w, h, diagramOptionsFrom(args.find("options")))));
  if (fn == "cloudPath") return cloudPath(w, h, level(args), seed, text(args, "variant", "cloud"));
  if (fn == "seedSequence") {
    // The first `count` seeds a new engine hands out.
    Json::Array seeds;
    double counter = 1;
    const double count = number(args, "count").value_or(0);
    // The assignment inside the call feeds every seed into the next: the first is seedAfter(1),
    // the second seedAfter of that. A NaN count fails the comparison and gives none, and a huge
    // one stops at a million.
    for (double i = 0; i < count && i < 1e6; ++i) seeds.emplace_back(counter = seedAfter(counter));
    return toJsonText(Json(std::move(seeds)));
  }
  if (fn == "lineDash") {
    const auto dash = DrawingEngine::lineDash(text(args, "style", "solid"), number(args, "width").value_or(1));
    // The JSON text null marks a style without a dash list, distinct from the empty string of a
    // failed case.
    if (!dash) return "null";
    Json::Array list(dash->begin(), dash->end());
    return toJsonText(Json(std::move(list)));
  }
  return {};
}

// Covers the four functions that have a command form. nullopt means the case has no such form or
// bad arguments, whereas an empty list is a real result, such as a cloud whose size is not finite.
std::optional<PathCommands> runInkCaseCommands(const Json& args) {
  if (!args.isObject()) return std::nullopt;
  const std::string fn = text(args, "fn", "");
  const std::optional<double> seed = number(args, "seed");
  if (fn == "roughPolygonPath" || fn == "wobbleClosedPath") {
    const auto pts = points(args);
    if (!pts) return std::nullopt;
    // Level and seed are read exactly as in runInkCase, so both forms of a case describe the same
    // drawing.
    return fn == "roughPolygonPath" ? roughPolygonCommands(*pts, level(args), seed)
                                    : wobbleClosedCommands(*pts, level(args), seed);
  }
  const double w = number(args, "w").value_or(0);
  const double h = number(args, "h").value_or(0);
  if (fn == "roughEllipsePath") return roughEllipseCommands(w, h, level(args), seed);
  if (fn == "cloudPath") return cloudCommands(w, h, level(args), seed, text(args, "variant", "cloud"));
  return std::nullopt;
}

}  // namespace qs
