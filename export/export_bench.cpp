// The SVG and the DXF of the generated 10,000-element scene.
#include <benchmark/benchmark.h>

#include "bench/scene_generator.h"
#include "document/scene_json.h"
#include "export/dxf_writer.h"
#include "export/export_names.h"
#include "export/svg_writer.h"
#include "platform/test_platform.h"

namespace {

// The callback fills a local vector by reference, so it has to run before reviveSceneText returns.
std::vector<qs::ObjectPtr> scene10k(qs::Platform& platform) {
  std::vector<qs::ObjectPtr> objects;
  qs::reviveSceneText(qs::generatedSceneText(10000), &platform, [&](qs::ReviveResult r) { objects = std::move(r.objects); });
  return objects;
}

// The scene and its bounds are made before the loop, so only the writing is timed.
void SceneSvg(benchmark::State& state) {
  qs::TestPlatform platform;
  const auto objects = scene10k(platform);
  const qs::Box bounds = qs::drawingBounds(objects, 1000, 800);
  size_t bytes = 0;
  for (auto _ : state) {
    const qs::SvgResult r = qs::sceneSvg(objects, {bounds, "#ffffff", 1, false});
    bytes = r.text.size();
    // Makes the result count as used, so the compiler cannot drop the work being measured.
    benchmark::DoNotOptimize(r.text.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(SceneSvg)->Unit(benchmark::kMillisecond);

// Arrow routes come from the default argument, so this measures stored routes and not those of an
// engine.
void SceneDxf(benchmark::State& state) {
  qs::TestPlatform platform;
  const auto objects = scene10k(platform);
  size_t bytes = 0;
  for (auto _ : state) {
    const qs::DxfResult r = qs::buildDxf(objects);
    bytes = r.text.size();
    benchmark::DoNotOptimize(r.text.data());
  }
  // The size of the last file in millions of bytes, not a rate.
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(SceneDxf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
