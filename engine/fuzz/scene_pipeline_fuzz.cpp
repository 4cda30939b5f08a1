// Feeds arbitrary bytes to the whole pipeline a stored scene goes through:
// the load (reading, reviving, the upkeep of ribbons, ink, connectors and
// paint regions), the grid index (drawing, finding, the rubber band), a
// commit, undo and redo, a drag after them, the edits of a selection, and
// the writer. It must never crash, every snapshot must be the scene written
// afresh, every update of the index that follows told changes the one made
// from every element, and what it writes must load and write again to the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/drawing_engine.h"
#include "platform/test_platform.h"

namespace {

// Loads `text` into a fresh engine; gives whether it loaded.
bool load(qs::DrawingEngine& engine, const std::string& text) {
  bool ok = false;
  engine.loadSceneJSON(text, [&](const std::string& error) { ok = error.empty(); });
  return ok;
}

qs::PointerInput at(const qs::DrawingEngine& engine, qs::Point scene, int buttons) {
  qs::PointerInput e;
  e.local = engine.canvas.localFromScene(scene);
  e.client = e.local;
  e.buttons = buttons;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every snapshot taken from kept records is checked against the scene
  // written afresh, and every update of the index, the bounds and the
  // censuses that follows told changes against one made from every element.
  qs::DrawingEngine::checkSnapshots = true;
  qs::InteractiveCanvas::checkToldChanges = true;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto platform = std::make_shared<qs::TestPlatform>();
  qs::DrawingEngine engine(platform);
  if (!load(engine, text)) return 0;

  // The index and the drawing, at zoom 1 and zoomed out.
  qs::DisplayList list;
  engine.renderScene(list, {0, 0, 1000, 800}, 1);
  for (qs::Point p : {qs::Point{0, 0}, qs::Point{100, 100}, qs::Point{-250, 400}}) engine.findHit(p);
  engine.fitAll();
  engine.renderScene(list, {0, 0, 1000, 800}, 2);
  engine.renderOverlay(list, 1);
  engine.canvas.objectsTouching({-1e9, -1e9, 2e9, 2e9});

  // A rubber band over the view, a drag of what it selected, the commit.
  engine.resetZoom();
  engine.pointerDown(at(engine, {-500, -500}, 1));
  engine.pointerMove(at(engine, {1500, 1500}, 1));
  engine.pointerUp(at(engine, {1500, 1500}, 0));
  engine.pointerDown(at(engine, {100, 100}, 1));
  engine.pointerMove(at(engine, {130, 90}, 1));
  engine.pointerUp(at(engine, {130, 90}, 0));
  engine.commit();
  engine.undo();
  engine.redo();
  // A drag after the history steps: its commit writes what it moved.
  engine.pointerDown(at(engine, {130, 90}, 1));
  engine.pointerMove(at(engine, {110, 120}, 1));
  engine.pointerUp(at(engine, {110, 120}, 0));
  // The edits of a selection that tell the canvas what they change, each
  // with its commit, and an undo of the last.
  engine.selectAll();
  engine.nudge(3, -2);
  engine.flipSelection("h");
  engine.align("left");
  engine.distribute("vertical");
  engine.zorder("back");
  engine.duplicateSelection();
  engine.group();
  engine.ungroup();
  engine.zorder("forward");
  engine.deleteSelection();
  engine.undo();
  const std::string written = engine.serialize();

  // What was written loads and writes again the same.
  auto again = std::make_shared<qs::TestPlatform>();
  qs::DrawingEngine second(again);
  if (!load(second, written)) std::abort();
  if (second.serialize() != written) std::abort();
  if (second.unshownCount() != engine.unshownCount()) std::abort();
  return 0;
}
