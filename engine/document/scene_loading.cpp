// Loading a stored drawing in place of the canvas content.
#include "core/drawing_engine.h"
#include "document/scene_json.h"

namespace qs {

void DrawingEngine::loadSceneJSON(std::string_view text, std::function<void(const std::string& error)> done) {
  const int revision = ++sceneRevision;
  reviveSceneText(text, platform_.get(), [this, revision, done = std::move(done)](ReviveResult r) {
    if (disposed_ || revision != sceneRevision) {
      if (done) done("The drawing was replaced while it loaded.");
      return;
    }
    if (!r.ok) {
      if (done) done(r.error);
      return;
    }
    cancelTransient();
    canvas.replaceAll(std::move(r.objects));
    applyElementFlags();
    history.clear();
    hpos = -1;
    pushHistory();
    drawGrid();
    canvas.requestRender();
    emit();
    if (done) done("");
  });
}

}  // namespace qs
