// Snapping in a generated 10,000-element scene: one pointer move of a
// rectangle being drawn next to the anchors of others, and one move step of
// an element dragged with the select tool (anchors, alignment and equal
// gaps against every element in view), at zoom 1 and with everything in
// view.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/loaded_scene.h"

namespace {

// Zoom 1 about the middle of the scene (argument 0), or everything in view.
void placeView(qs::DrawingEngine& e, bool fitAll) {
  if (fitAll) {
    e.fitAll();
  } else {
    e.canvas.setViewportTransform({1, 0, 0, 1, -4400, -4500});
  }
}

qs::PointerInput at(const qs::DrawingEngine& e, qs::Point scene, int buttons) {
  qs::PointerInput in;
  in.local = e.canvas.localFromScene(scene);
  in.client = in.local;
  in.buttons = buttons;
  return in;
}

void DrawingMoveSnaps(benchmark::State& state) {
  auto& s = qs::shapesScene();
  qs::DrawingEngine& e = *s.engine;
  placeView(e, state.range(0) != 0);
  e.setTool("rect");
  // From an empty spot between cells towards the top-left corner of the
  // rectangle at (5040, 4920).
  e.pointerDown(at(e, {4990, 4870}, 1));
  const qs::Point near{5043, 4923}, free{5020, 4905};
  size_t i = 0, snapped = 0;
  for (auto _ : state) {
    e.pointerMove(at(e, i++ % 2 ? free : near, 1));
    snapped += e.snapping.hint().has_value();
  }
  e.pointerUp(at(e, free, 0));
  e.undo();
  e.setTool("select");
  state.counters["snapped"] = static_cast<double>(snapped) / static_cast<double>(i);
}
BENCHMARK(DrawingMoveSnaps)->Arg(0)->Arg(1)->ArgName("fitAll")->Unit(benchmark::kMicrosecond);

// Argument 0: zoom 1 or everything in view; argument 1: the reach setting
// (0.01 leaves no anchor within reach, so that every step goes through
// alignment against every element in view and the equal-gap search).
void MovingElementSnaps(benchmark::State& state) {
  auto& s = qs::shapesScene();
  qs::DrawingEngine& e = *s.engine;
  placeView(e, state.range(0) != 0);
  e.settings.snapRadius = static_cast<double>(state.range(1)) / 100;
  e.setTool("select");
  // The left stroke of the rectangle at (4800, 4920), dragged half a cell
  // to the right by steps that alternately align its top with its row's
  // and leave it free.
  const qs::Point grab{4801.5, 4950};
  e.pointerDown(at(e, grab, 1));
  size_t i = 0, guided = 0;
  for (auto _ : state) {
    const double dy = i++ % 2 ? 20 : 3;
    e.pointerMove(at(e, {grab.x + 60, grab.y + dy}, 1));
    guided += !e.snapping.guides().empty();
  }
  e.pointerUp(at(e, grab, 0));
  e.undo();
  e.settings.snapRadius = 14;
  state.counters["guided"] = static_cast<double>(guided) / static_cast<double>(i);
}
BENCHMARK(MovingElementSnaps)
    ->Args({0, 1400})
    ->Args({1, 1400})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"fitAll", "reachX100"})
    ->Unit(benchmark::kMicrosecond);

// The floor under both: the grid index brought up to date after a change.
void IndexAfterAChange(benchmark::State& state) {
  auto& s = qs::shapesScene();
  qs::DrawingEngine& e = *s.engine;
  size_t found = 0;
  for (auto _ : state) {
    e.canvas.requestRender();
    found += e.canvas.objectsTouching({5000, 5000, 10, 10}).size();
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(IndexAfterAChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
