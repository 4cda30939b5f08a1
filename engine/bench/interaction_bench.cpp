// Finding elements under the pointer and rubber-band selection in a
// generated 10,000-element scene.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "bench/loaded_scene.h"

namespace {

// The fixed seed gives the same 1,024 points on every call, so both hit benchmarks press in the
// same places. The range of 12,000 is the extent of the generated grid: 100 columns and 100 rows
// of 120-unit cells for 10,000 elements.
std::vector<qs::Point> pressPoints() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> x(0, 12000), y(0, 12000);
  std::vector<qs::Point> points(1024);
  for (auto& p : points) p = {x(random), y(random)};
  return points;
}

void FindHit(benchmark::State& state) {
  auto& s = qs::shapesScene();
  const auto points = pressPoints();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // The points are made before the loop, so drawing random numbers is not timed; the index wraps
    // round after 1,024 presses.
    hits += s.engine->findHit(points[i++ % points.size()]) != nullptr;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(FindHit)->Unit(benchmark::kMicrosecond);

// The same presses over the mixed scene: rounded and filled shapes,
// hand-drawn outlines, lines, texts and arrows.
void FindHitMixed(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles on an
  // iteration count, and the scene should be built only once.
  static qs::LoadedScene s(qs::generatedSceneText(10000), qs::Platform::HostRect{0, 0, 1440, 900});
  const auto points = pressPoints();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    hits += s.engine->findHit(points[i++ % points.size()]) != nullptr;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(FindHitMixed)->Unit(benchmark::kMicrosecond);

void FindTargetUnderPointer(benchmark::State& state) {
  auto& s = qs::shapesScene();
  // The scene is shared with the other benchmarks of this program, so the view changed here is put
  // back by resetZoom after the loop.
  s.engine->fitAll();
  std::mt19937 random(11);
  std::uniform_real_distribution<double> x(0, 1440), y(0, 900);
  size_t hits = 0;
  // These are positions in the 1440 x 900 drawing area, not scene positions. They are drawn inside
  // the timed loop, so the figure includes two random numbers per step.
  for (auto _ : state) hits += s.engine->canvas.findTarget({x(random), y(random)}) != nullptr;
  benchmark::DoNotOptimize(hits);
  s.engine->resetZoom();
}
BENCHMARK(FindTargetUnderPointer)->Unit(benchmark::kMicrosecond);

void RubberBandSelection(benchmark::State& state) {
  auto& s = qs::shapesScene();
  qs::PointerInput e;
  e.buttons = 1;
  for (auto _ : state) {
    // A band from an empty spot across a quarter of the scene.
    e.local = {100, 100};
    s.engine->pointerDown(e);
    // Where local and scene coordinates coincide, the band starts in the gap after the first
    // 80-unit shape and ends at column and row 50, since 6000 / 120 = 50.
    e.local = {6000, 6000};
    s.engine->pointerMove(e);
    s.engine->pointerUp(e);
    benchmark::DoNotOptimize(s.engine->getSelection().size());
  }
  state.counters["selected"] = static_cast<double>(s.engine->getSelection().size());
  // The selection would otherwise stay in the shared scene for the benchmarks that follow.
  s.engine->selectObjects({});
}
BENCHMARK(RubberBandSelection)->Unit(benchmark::kMillisecond);

void RenderVisibleRegion(benchmark::State& state) {
  auto& s = qs::shapesScene();
  qs::DisplayList list;
  for (auto _ : state) {
    // Clearing keeps the capacity of the list, so after the first pass the loop measures drawing
    // and hardly any memory growth.
    list.clear();
    s.engine->renderScene(list, {0, 0, 1440, 900}, 1);
    benchmark::DoNotOptimize(list.ops().data());
  }
  state.counters["ops"] = static_cast<double>(list.ops().size());
}
BENCHMARK(RenderVisibleRegion)->Unit(benchmark::kMicrosecond);

void RenderEverythingAtFitAll(benchmark::State& state) {
  auto& s = qs::shapesScene();
  s.engine->fitAll();
  qs::DisplayList list;
  for (auto _ : state) {
    list.clear();
    s.engine->renderScene(list, {0, 0, 1440, 900}, 1);
    benchmark::DoNotOptimize(list.ops().data());
  }
  // This counts the numbers in the list, operands included, not the drawing calls.
  state.counters["ops"] = static_cast<double>(list.ops().size());
  s.engine->resetZoom();
}
BENCHMARK(RenderEverythingAtFitAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
