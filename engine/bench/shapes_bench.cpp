// The paint-region finder over many crossing strokes, and a long pencil
// stroke from its first sample to the finished element.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "canvas/path.h"
#include "core/drawing_engine.h"
#include "platform/test_platform.h"
#include "shapes/paint_regions.h"

namespace {

// `count` strokes of four segments each, wandering across a 1,500-unit
// square so that they cross one another many times.
std::vector<std::shared_ptr<qs::Path>> crossingStrokes(int count) {
  // The constant seed gives the same strokes in every run, so timings can be compared.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> where(0, 1500), turn(-M_PI, M_PI);
  std::vector<std::shared_ptr<qs::Path>> out;
  for (int i = 0; i < count; ++i) {
    qs::Point at{where(random), where(random)};
    qs::PathCommands commands{qs::PathCommand('M', {at.x, at.y})};
    for (int k = 0; k < 4; ++k) {
      const double a = turn(random);
      // Each step is 60 units long in a random direction. Nothing holds the walk inside the
      // square, so a stroke may leave it by up to 240 units.
      at = {at.x + 60 * std::cos(a), at.y + 60 * std::sin(a)};
      commands.push_back(qs::PathCommand('L', {at.x, at.y}));
    }
    auto p = std::make_shared<qs::Path>();
    p->setCommands(commands);
    // The centre comes from the commands, so they must be set before the object is placed by it.
    p->setCenterPoint(p->geometryCenter());
    p->props.set(qs::SceneProp::qsId, qs::Json("s" + std::to_string(i)));
    p->props.set(qs::SceneProp::qsKind, qs::Json("line"));
    out.push_back(std::move(p));
  }
  return out;
}

void FindPaintRegion(benchmark::State& state) {
  const auto strokes = crossingStrokes(static_cast<int>(state.range(0)));
  std::vector<qs::CanvasObject*> raw;
  // These pointers own nothing; strokes keeps the objects alive throughout the loop.
  for (const auto& s : strokes) raw.push_back(s.get());
  size_t found = 0;
  // The query point is the middle of the square, and each search that finds a region adds one.
  for (auto _ : state) found += qs::findPaintRegion(raw, {750, 750}).has_value();
  benchmark::DoNotOptimize(found);
}
BENCHMARK(FindPaintRegion)->Arg(1000)->Unit(benchmark::kMillisecond);

void PencilStroke(benchmark::State& state) {
  auto platform = std::make_shared<qs::TestPlatform>();
  platform->host = {0, 0, 1440, 900};
  qs::DrawingEngine engine(platform);
  engine.setTool("pencil");
  const int samples = static_cast<int>(state.range(0));
  for (auto _ : state) {
    qs::PointerInput e;
    e.buttons = 1;
    for (int i = 0; i < samples; ++i) {
      const double t = i * 0.01;
      // With 10,000 samples the angle reaches about 100 radians, nearly 16 turns. The horizontal
      // radius grows from 300 to about 600, so the turns do not retrace one another and still stay
      // inside the 1440 x 900 area.
      e.local = {720 + 300 * std::cos(t) * (1 + 0.0001 * i), 450 + 300 * std::sin(t)};
      // The host lies at the page origin, so page and local positions are equal.
      e.client = e.local;
      if (i == 0) {
        engine.pointerDown(e);
      } else {
        engine.pointerMove(e);
      }
    }
    e.buttons = 0;
    engine.pointerUp(e);
    // Clearing is left out of the time, and it gives every stroke an empty scene to start from.
    state.PauseTiming();
    engine.clearScene();
    state.ResumeTiming();
  }
}
BENCHMARK(PencilStroke)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
