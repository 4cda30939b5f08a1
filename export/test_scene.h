// Test helper: element records read into objects on the test platform.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/scene_json.h"
#include "platform/test_platform.h"

namespace qs::export_testing {

inline std::vector<ObjectPtr> readRecords(const std::string& records, TestPlatform& platform) {
  std::vector<ObjectPtr> out;
  bool done = false;
  reviveSceneText(R"({"version":"7.4.0","objects":[)" + records + R"(]})", &platform, [&](ReviveResult r) {
    EXPECT_TRUE(r.ok) << r.error;
    out = std::move(r.objects);
    done = true;
  });
  EXPECT_TRUE(done);
  return out;
}

// A 2 x 1 PNG (red, then half-transparent blue) as a data URL.
inline constexpr const char* kTinyPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQg0AD3oDfnfpf5cAAAAASUVORK5CYII=";

}  // namespace qs::export_testing
