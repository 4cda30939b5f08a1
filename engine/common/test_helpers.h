// Small checks and texts the engine's tests share.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "common/geometry.h"
#include "common/json.h"

namespace qs::testing_support {

// A scene text holding the given element records, separated by commas.
inline std::string scene(std::string_view records) {
  return std::string(R"({"version":"7.4.0","objects":[)") + std::string(records) + R"(],"background":"transparent"})";
}

// How many times `what` occurs in `text`, the occurrences apart.
inline size_t countOf(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The number a record holds under `key`.
inline double num(const Json& record, const char* key) { return record.find(key)->asNumber(); }

inline void expectNear(Point a, Point b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

#ifdef QS_FIXTURE_DIR
// The bytes of a file of the tests' data folder.
inline std::string fixture(const char* name) {
  std::ifstream in(std::string(QS_FIXTURE_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
#endif

}  // namespace qs::testing_support
