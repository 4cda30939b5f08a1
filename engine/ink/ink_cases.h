// One entry point to the hand-drawn generators by name, with the arguments
// as a JSON record, for the reference tables that the native tests and the
// WebAssembly tests check alike.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"
#include "common/path_data.h"

namespace qs {

// {"fn": name, ...arguments}. Path-text generators give their text; the
// others give JSON text (draws, points, dash arrays). An unknown name or
// arguments of the wrong kind give "".
//   inkRandom       rule ("seedOr17", "plainSeed", "seventeenWhenAbsent"),
//                   seed?, draws, centred? (amplitude of centred draws)
//   polygonRandom   seed?, draws
//   sketchyPolygon  points [[x, y]...], roughness, bowing,
//                   maxRandomnessOffset, seed?
//   roughPolygonPath, wobbleClosedPath, jitterPolyline   points, level, seed?
//   roughEllipsePath  w, h, level, seed?
//   diagramOutline  w, h, options?
//   cloudPath       w, h, level?, seed?, variant?
//   lineDash        style, width
//   seedSequence    count: the first seeds of a new engine
std::string runInkCase(const Json& args);

// For the outline generators (roughPolygonPath, wobbleClosedPath,
// roughEllipsePath, cloudPath), their command-list form; nothing for the
// others.
std::optional<PathCommands> runInkCaseCommands(const Json& args);

}  // namespace qs
