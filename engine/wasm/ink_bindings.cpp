// The hand-drawn generators and the connector path geometry as the page and
// the tests in Node.js reach them.
#include <emscripten/bind.h>

#include <string>

#include "common/json.h"
#include "connectors/connector_cases.h"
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

// Runs one case of the connector path geometry (see
// connectors/connector_cases.h); "" for text that is no such record.
std::string connectorCase(const std::string& argsJson) {
  const JsonParseResult parsed = parseJson(argsJson);
  if (!parsed.ok) return {};
  return runConnectorCase(parsed.value);
}

}  // namespace

}  // namespace qs

EMSCRIPTEN_BINDINGS(qsink) {
  emscripten::function("inkCase", &qs::inkCase);
  emscripten::function("connectorCase", &qs::connectorCase);
}
