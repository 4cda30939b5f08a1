// A commit and an undo on a 10,000-element scene: each commit writes the
// whole scene and compares it with the current snapshot; an undo reads a
// whole snapshot back.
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
