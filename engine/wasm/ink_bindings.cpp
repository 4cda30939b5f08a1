// The hand-drawn generators as the page and the tests in Node.js reach them.
#include <emscripten/bind.h>

#include <string>

#include "common/json.h"
#include "ink/ink_cases.h"

namespace qs {

namespace {

// Runs one generator named by a JSON record of its arguments (see
// ink/ink_cases.h); "" for text that is no such record.
std::string inkCase(const std::string& argsJson) {
  const JsonParseResult parsed = parseJson(argsJson);
  if (!parsed.ok) return {};
  return runInkCase(parsed.value);
}

}  // namespace

}  // namespace qs

EMSCRIPTEN_BINDINGS(qsink) { emscripten::function("inkCase", &qs::inkCase); }
