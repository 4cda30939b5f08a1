// Inserting each starter into an empty scene, from building its elements
// to the commit that lays its labels and bindings.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/drawing_engine.h"
#include "platform/test_platform.h"

namespace {

void InsertStarter(benchmark::State& state) {
  const auto& starter = qs::starterTemplates[static_cast<size_t>(state.range(0))];
  state.SetLabel(std::string(starter.id));
  auto platform = std::make_shared<qs::TestPlatform>();
  platform->host = {0, 0, 1440, 900};
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<qs::DrawingEngine>(platform);
    state.ResumeTiming();
    engine->insertStarter(std::string(starter.id));
    benchmark::DoNotOptimize(engine->count());
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(InsertStarter)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
