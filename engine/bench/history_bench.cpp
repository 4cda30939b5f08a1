// A commit and an undo on a 10,000-element scene: a commit after an edit
// that told the canvas nothing writes the whole scene and compares it with
// the current snapshot, the commit at the release of a drag writes the moved
// shape's record alone; an undo reads a whole snapshot back.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/loaded_scene.h"

namespace {

void CommitAfterAMove(benchmark::State& state) {
  qs::LoadedScene s(state.range(0) ? qs::generatedSceneText(10000) : qs::generatedShapesSceneText(10000));
  double dx = 1;
  for (auto _ : state) {
    s.engine->canvas.objects()[5000]->left += dx;
    dx = -dx;
    s.engine->canvas.requestRender();
    s.engine->commit();
  }
  state.counters["snapshotMB"] = static_cast<double>(s.engine->history.back().text().size()) / 1e6;
}
BENCHMARK(CommitAfterAMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The release that ends a drag of one shape with the select tool, its
// commit included: the rectangle at (480, 360) of the plain shapes taken on
// its left outline, or the filled ellipse at (140, 360) of the mixed scene
// taken in its middle, moved by (40, 30) and back in turn. Only the moved
// shape's record is written (`written`).
void ReleaseOfADragOfOneShape(benchmark::State& state) {
  const bool mixed = state.range(0) != 0;
  qs::LoadedScene s(mixed ? qs::generatedSceneText(10000) : qs::generatedShapesSceneText(10000),
                    qs::Platform::HostRect{0, 0, 1440, 900});
  qs::DrawingEngine& e = *s.engine;
  const qs::ObjectPtr shape = e.canvas.objects()[mixed ? 301 : 304];
  const auto input = [&](qs::Point scene, int buttons) {
    qs::PointerInput p;
    p.local = p.client = e.canvas.localFromScene(scene);
    p.buttons = buttons;
    return p;
  };
  const auto grip = [&] {
    const qs::Box box = shape->boundingBox();
    return mixed ? box.center() : qs::Point{box.left + 1.5, box.center().y};
  };
  double sign = 1;
  for (auto _ : state) {
    state.PauseTiming();
    const qs::Point from = grip(), to{from.x + sign * 40, from.y + sign * 30};
    sign = -sign;
    e.pointerDown(input(from, 1));
    e.pointerMove(input(to, 1));
    state.ResumeTiming();
    e.pointerUp(input(to, 0));
  }
  state.counters["written"] = static_cast<double>(e.lastSnapshotWrites());
}
BENCHMARK(ReleaseOfADragOfOneShape)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void UndoAndRedo(benchmark::State& state) {
  qs::LoadedScene s(state.range(0) ? qs::generatedSceneText(10000) : qs::generatedShapesSceneText(10000));
  s.engine->canvas.objects()[5000]->left += 1;
  s.engine->commit();
  for (auto _ : state) {
    s.engine->undo();
    s.engine->redo();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(UndoAndRedo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
