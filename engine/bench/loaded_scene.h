// A drawing engine on the test platform with a scene loaded, for the
// benchmarks.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bench/scene_generator.h"
#include "core/drawing_engine.h"
#include "platform/test_platform.h"

namespace qs {

struct LoadedScene {
  std::shared_ptr<TestPlatform> platform = std::make_shared<TestPlatform>();
  std::unique_ptr<DrawingEngine> engine;
  // `host` places the drawing area on the page (the test platform's own
  // place without it).
  explicit LoadedScene(const std::string& text, std::optional<Platform::HostRect> host = std::nullopt) {
    if (host) platform->host = *host;
    engine = std::make_unique<DrawingEngine>(platform);
    engine->loadSceneJSON(text);
  }
};

// The generated 10,000 plain shapes in a 1440 x 900 drawing area, loaded once.
inline LoadedScene& shapesScene() {
  static LoadedScene s(generatedShapesSceneText(10000), Platform::HostRect{0, 0, 1440, 900});
  return s;
}

}  // namespace qs
