// The editing commands of the engine for the page: arrangement, capture,
// clipboard and insertion, each named by its command.
#include "wasm/editing_bindings.h"

#include <cmath>

#include "core/drawing_engine.h"

namespace qs {

namespace {

using emscripten::val;

// A missing key, a value of another type or arguments that are no object all give the empty text.
std::string textArg(const Json& args, const char* key) {
  const Json* v = args.isObject() ? args.find(key) : nullptr;
  return v && v->isString() ? v->asString() : std::string();
}

// Falls back to 0 like textArg to the empty text, and for NaN and infinities too. A nudge with
// {"dx": 5} therefore moves by (5, 0).
double numberArg(const Json& args, const char* key) {
  const Json* v = args.isObject() ? args.find(key) : nullptr;
  return v && v->isNumber() && std::isfinite(v->asNumber()) ? v->asNumber() : 0;
}

// The copy of `done` inside the callback keeps the page's function alive until the command
// finishes. Anything but a function is ignored.
InsertDone reply(val done) {
  return [done](InsertResult r) {
    if (done.typeOf().as<std::string>() == "function") done(r.error, static_cast<int>(r.inserted.size()));
  };
}

}  // namespace

// Commands without a result, those that answer through `done` and unknown names all fall through
// to the final "null".
std::string editingCommand(DrawingEngine& e, const std::string& name, const std::string& argsJson, val done) {
  const Json args = parseJson(argsJson.empty() ? "{}" : argsJson).value;
  if (name == "deleteSelection") e.deleteSelection();
  else if (name == "selectAll") e.selectAll();
  else if (name == "group") e.group();
  else if (name == "ungroup") e.ungroup();
  else if (name == "zorder") e.zorder(textArg(args, "mode"));
  else if (name == "align") e.align(textArg(args, "mode"));
  else if (name == "distribute") e.distribute(textArg(args, "axis"));
  else if (name == "nudge") e.nudge(numberArg(args, "dx"), numberArg(args, "dy"));
  else if (name == "flipSelection") e.flipSelection(textArg(args, "axis"));
  else if (name == "copy") e.copy();
  else if (name == "cut") e.cut();
  else if (name == "layoutTargets") return std::to_string(e.layoutTargets().size());
  else if (name == "captureSelection") return toJsonText(e.captureSelection());
  else if (name == "selectionPreview") {
    const auto png = e.selectionPreview();
    // The picture's text comes back as a quoted JSON string, and its absence as a bare null.
    return png ? toJsonText(Json(*png)) : "null";
  } else if (name == "hasClip") {
    return e.clip && !e.clip->empty() ? "true" : "false";
  } else if (name == "duplicateSelection") {
    e.duplicateSelection(reply(done));
  } else if (name == "paste") {
    const Json* inPlace = args.isObject() ? args.find("inPlace") : nullptr;
    // Only a real boolean is passed on; otherwise the engine gets no value, which is distinct from
    // false.
    e.paste(inPlace && inPlace->isBool() ? std::optional<bool>(inPlace->asBool()) : std::nullopt, reply(done));
  } else if (name == "insertObjects") {
    const Json* records = args.isObject() ? args.find("records") : nullptr;
    // The offset comes as the text "center" or as an object, where {"x": 20} means (20, 0).
    // Anything else leaves the default InsertOffset.
    InsertOffset offset;
    if (textArg(args, "offset") == "center") {
      offset = InsertOffset::centred();
    } else if (const Json* o = args.isObject() ? args.find("offset") : nullptr; o && o->isObject()) {
      offset = {numberArg(*o, "x"), numberArg(*o, "y"), false};
    }
    e.insertObjects(records ? *records : Json(), offset, reply(done));
  }
  return "null";
}

}  // namespace qs
