// One entry point to the connector path geometry by name, with the
// arguments as a JSON record, for the reference table that the native tests
// check (engine/connectors/testdata/connector_goldens.json) and that the
// WebAssembly module can run alike.
#pragma once

#include <string>

#include "common/json.h"

namespace qs {

// {"fn": name, ...arguments}; an unknown name or arguments of the wrong
// kind give "".
//   wobble      base (stored command list), level, seed?  -> path text
//   catmullRom  points [[x, y]...], tension                -> path text
//   multiPoint  points [[x, y, hard]...], tension          -> path text
//   route       start [x, y], end [x, y], route?           -> JSON [{x, y}...]
std::string runConnectorCase(const Json& args);

}  // namespace qs
