// The engine's interface to the page.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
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
  // The text may come as a string or, quicker for large scenes, as the
  // UTF-8 bytes in a Uint8Array.
  void load(const std::string& text, emscripten::val done) {
    std::weak_ptr<Canvas> weak = canvas_;
    auto platform = platform_;
    reviveSceneText(text, platform_.get(), [weak, platform, done](ReviveResult r) {
      if (auto canvas = weak.lock(); canvas && r.ok) canvas->replaceAll(std::move(r.objects));
      done(r.ok ? std::string() : r.error);
    });
  }

  // A buffer of `size` bytes for the page to write SceneJSON text into (as
  // UTF-8) before calling loadInput; valid until the next call.
  emscripten::val inputBuffer(unsigned size) {
    input_.assign(size, '\0');
    return emscripten::val(emscripten::typed_memory_view(input_.size(), reinterpret_cast<uint8_t*>(input_.data())));
  }

  // Reads the first `length` bytes of the input buffer, as load does.
  void loadInput(unsigned length, emscripten::val done) {
    input_.resize(std::min<size_t>(length, input_.size()));
    std::string text = std::move(input_);
    input_ = std::string();
    load(text, std::move(done));
  }

  std::string serialize() const { return sceneText(canvas_->objects()); }

  // The SceneJSON text as UTF-8 bytes, a view into the engine's memory that
  // stays valid until the next call; the page decodes it itself, which is
  // far quicker for large scenes than a text crossing the boundary.
  emscripten::val serializeBytes() {
    text_ = sceneText(canvas_->objects());
    return emscripten::val(emscripten::typed_memory_view(text_.size(), reinterpret_cast<const uint8_t*>(text_.data())));
  }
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
  std::string text_;
  std::string input_;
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
      .function("inputBuffer", &qs::SceneView::inputBuffer)
      .function("loadInput", &qs::SceneView::loadInput)
      .function("serialize", &qs::SceneView::serialize)
      .function("serializeBytes", &qs::SceneView::serializeBytes)
      .function("objectCount", &qs::SceneView::objectCount)
      .function("render", &qs::SceneView::render)
      .function("displayOps", &qs::SceneView::displayOps)
      .function("displayStrings", &qs::SceneView::displayStrings);
}
