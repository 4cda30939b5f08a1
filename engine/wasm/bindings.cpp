// The engine's interface to the page.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>

#include "canvas/canvas.h"
#include "canvas/display_list.h"
#include "common/numbers.h"
#include "document/scene_json.h"
#include "wasm/wasm_platform.h"

namespace qs {

namespace {

// A canvas of revived objects that the page can load, write and draw.
class SceneView {
 public:
  explicit SceneView(emscripten::val platform)
      : platform_(std::make_shared<WasmPlatform>(std::move(platform))), canvas_(std::make_shared<Canvas>()) {}

  // Reads SceneJSON text in place of the content; `done` gets the empty
  // text on success, else the reason. A failed read leaves the content.
  void load(const std::string& text, emscripten::val done) {
    std::weak_ptr<Canvas> weak = canvas_;
    auto platform = platform_;
    reviveSceneText(text, platform_.get(), [weak, platform, done](ReviveResult r) {
      if (auto canvas = weak.lock(); canvas && r.ok) canvas->replaceAll(std::move(r.objects));
      done(r.ok ? std::string() : r.error);
    });
  }

  std::string serialize() const { return sceneText(canvas_->objects()); }
  int objectCount() const { return static_cast<int>(canvas_->size()); }

  void render(double a, double b, double c, double d, double e, double f) {
    list_.clear();
    canvas_->render(list_, Matrix{a, b, c, d, e, f});
  }

  emscripten::val displayOps() const {
    return emscripten::val(emscripten::typed_memory_view(list_.ops().size(), list_.ops().data()));
  }

  emscripten::val displayStrings() const {
    emscripten::val out = emscripten::val::array();
    for (const auto& s : list_.strings()) out.call<void>("push", s);
    return out;
  }

 private:
  std::shared_ptr<WasmPlatform> platform_;
  std::shared_ptr<Canvas> canvas_;
  DisplayList list_;
};

}  // namespace

}  // namespace qs

EMSCRIPTEN_BINDINGS(qsengine) {
  using namespace emscripten;
  function("numberText", &qs::numberText);
  function("fixedText", &qs::fixedText);
  function("pictureDecoded", &qs::pictureDecoded);
  class_<qs::SceneView>("SceneView")
      .constructor<val>()
      .function("load", &qs::SceneView::load)
      .function("serialize", &qs::SceneView::serialize)
      .function("objectCount", &qs::SceneView::objectCount)
      .function("render", &qs::SceneView::render)
      .function("displayOps", &qs::SceneView::displayOps)
      .function("displayStrings", &qs::SceneView::displayStrings);
}
