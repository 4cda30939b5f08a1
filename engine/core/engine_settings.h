// The engine's settings, which the page sets and reads by name. A setting
// is a field here and a row in the table of engine_settings.cpp; the page
// reaches every one through DrawingEngine::setting and setSetting.
#pragma once

#include <span>
#include <string_view>

#include "common/json.h"

namespace qs {

struct EngineSettings {
  // Moving elements snap onto the anchors of others.
  bool snapEnabled = true;
  // How far, in scene units, a point reaches for an anchor to snap to.
  double snapRadius = 14;
};

struct SettingInfo {
  std::string_view name;
  Json (*get)(const EngineSettings& settings);
  // False, leaving the setting as it was, for a value it does not take.
  bool (*set)(EngineSettings& settings, const Json& value);
};

// The row of that name; nullptr for none.
const SettingInfo* findSetting(std::string_view name);

}  // namespace qs
