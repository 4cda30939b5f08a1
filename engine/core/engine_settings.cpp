/*
 * Lets a caller holding only a name and a Json value read or write a typed field of
 * EngineSettings. Each table row is built from a member pointer given as a template argument, so
 * its lambdas capture nothing and convert to the plain function pointers that SettingInfo stores.
 */
#include "core/engine_settings.h"

#include <array>
#include <cmath>

namespace qs {

namespace {

template <auto Member>
constexpr SettingInfo flagSetting(std::string_view name) {
  return {name, [](const EngineSettings& s) { return Json(s.*Member); },
          [](EngineSettings& s, const Json& v) {
            if (!v.isBool()) return false;
            s.*Member = v.asBool();
            return true;
          }};
}

template <auto Member>
constexpr SettingInfo numberSetting(std::string_view name) {
  return {name, [](const EngineSettings& s) { return Json(s.*Member); },
          [](EngineSettings& s, const Json& v) {
            // Checked before the assignment, so a refused NaN or infinity leaves the old number in
            // place.
            if (!v.isNumber() || !std::isfinite(v.asNumber())) return false;
            s.*Member = v.asNumber();
            return true;
          }};
}

const std::array kSettings{
    flagSetting<&EngineSettings::snapEnabled>("snapEnabled"),
    numberSetting<&EngineSettings::snapRadius>("snapRadius"),
};

}  // namespace

const SettingInfo* findSetting(std::string_view name) {
  for (const SettingInfo& s : kSettings) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace qs
