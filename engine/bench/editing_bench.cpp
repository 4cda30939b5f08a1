// The editing commands on a 10,000-element scene, each measured with its
// commit: select all and delete, a duplicate of 1,000 elements and an
// align of 1,000 elements.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/loaded_scene.h"

namespace {

// A thousand elements from the middle of the stack.
std::vector<qs::ObjectPtr> thousand(const qs::LoadedScene& s) {
  const auto& all = s.engine->canvas.objects();
  std::vector<qs::ObjectPtr> out(all.begin() + 4000, all.begin() + 5000);
  return out;
}

const std::string& sceneText(int64_t mixed) {
  static const std::string shapes = qs::generatedShapesSceneText(10000);
  static const std::string scene = qs::generatedSceneText(10000);
  return mixed ? scene : shapes;
}

void SelectAllAndDelete(benchmark::State& state) {
  const std::string& text = sceneText(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    qs::LoadedScene s(text);
    state.ResumeTiming();
    s.engine->selectAll();
    s.engine->deleteSelection();
    benchmark::DoNotOptimize(s.engine->count());
    state.PauseTiming();
    s.engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(SelectAllAndDelete)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void DuplicateThousand(benchmark::State& state) {
  qs::LoadedScene s(sceneText(state.range(0)));
  const auto picked = thousand(s);
  for (auto _ : state) {
    s.engine->selectObjects(picked);
    s.engine->duplicateSelection();
    state.PauseTiming();
    // Back to 10,000 elements for the next run.
    s.engine->undo();
    state.ResumeTiming();
  }
  state.counters["elements"] = static_cast<double>(s.engine->canvas.objects().size());
}
BENCHMARK(DuplicateThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void AlignThousand(benchmark::State& state) {
  qs::LoadedScene s(sceneText(state.range(0)));
  const auto picked = thousand(s);
  const char* modes[] = {"left", "right"};
  int i = 0;
  for (auto _ : state) {
    s.engine->selectObjects(picked);
    s.engine->align(modes[i++ % 2]);
  }
}
BENCHMARK(AlignThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
