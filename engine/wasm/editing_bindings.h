// The editing commands as the page reaches them through the engine.
#pragma once

#include <emscripten/val.h>

#include <string>

namespace qs {

class DrawingEngine;

// Runs the editing command `name` with its arguments as JSON text and
// gives its result as JSON text ("null" for none). The commands that wait
// (duplicateSelection, paste, insertObjects) call `done` with the empty
// text and the number of inserted elements, or with why they failed.
std::string editingCommand(DrawingEngine& engine, const std::string& name, const std::string& argsJson,
                           emscripten::val done);

}  // namespace qs
