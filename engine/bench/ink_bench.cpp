// Regenerating 10,000 stored sketchy outlines, as a load of an older drawing
// does: rectangles, triangles, diamonds and polygons, ellipses, block
// arrows, chevrons, ribbons, clouds and thought bubbles, legacy clouds, at
// levels 1 and 2, mixed. Each outline is drawn from its record, read as
// path data and put in place.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "canvas/path.h"
#include "common/numbers.h"
#include "core/drawing_engine.h"
#include "ink/diagram_outlines.h"
#include "ink/sketchy.h"
#include "platform/test_platform.h"

namespace {

// A small deterministic source for the scene's sizes and seeds.
struct Mix {
  // Must not be zero: shifts and exclusive-ors of zero give zero forever. From any other start the
  // state never reaches zero.
  uint32_t x = 2463534242u;
  double unit() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Dividing by 2^32 gives a value above 0 and below 1, as the state runs from 1 to 2^32 - 1.
    return x / 4294967296.0;
  }
};

std::string pts(std::initializer_list<std::pair<double, double>> points) {
  std::string s = "[";
  for (const auto& [x, y] : points) {
    // A length of 1 means only the bracket has been written, so the first point gets no comma.
    if (s.size() > 1) s += ',';
    s += R"({"x":)" + qs::numberText(x) + R"(,"y":)" + qs::numberText(y) + "}";
  }
  return s + "]";
}

// One stored record of the i-th kind, without an ink version.
std::string record(int i, Mix& mix) {
  // Two decimals, from 40 to 399.99; a draw of 0.5 gives 40 + 18000 / 100 = 220. The height below
  // runs from 30 to 299.99 in the same way.
  const double w = 40 + std::floor(mix.unit() * 36000) / 100;
  const double h = 30 + std::floor(mix.unit() * 27000) / 100;
  // The kind repeats every 11 records and the level flips once per round, so records 0 to 10 have
  // level 1 and 11 to 21 level 2, and each slot of the switch occurs at both.
  const std::string level = (i / 11) % 2 ? "2" : "1";
  // A whole number from 1 to 2147483646; the added 1 keeps it from being zero.
  const std::string seed = qs::numberText(std::floor(mix.unit() * 2147483646) + 1);
  const std::string W = qs::numberText(w), H = qs::numberText(h);
  std::string props;
  switch (i % 11) {
    case 0:
    case 1:
      props = R"("qsKind":"rect","qsSloppy":{"level":)" + level + R"(,"kind":"poly","pts":)" +
              pts({{0, 0}, {w, 0}, {w, h}, {0, h}}) + R"(,"seed":)" + seed + "}";
      break;
    case 2:
      props = R"("qsKind":"triangle","qsSloppy":{"level":)" + level + R"(,"kind":"poly","pts":)" +
              pts({{w / 2, 0}, {w, h}, {0, h}}) + R"(,"seed":)" + seed + "}";
      break;
    case 3:
      props = R"("qsKind":"diamond","qsSloppy":{"level":)" + level + R"(,"kind":"poly","pts":)" +
              pts({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}}) + R"(,"seed":)" + seed + "}";
      break;
    case 4:
      props = R"("qsKind":"polygon","qsSloppy":{"level":)" + level + R"(,"kind":"poly","pts":)" +
              pts({{w * 0.5, 0}, {w, h * 0.38}, {w * 0.81, h}, {w * 0.19, h}, {0, h * 0.38}}) + R"(,"seed":)" + seed + "}";
      break;
    case 5:
    case 6:
      props = R"("qsKind":"circle","qsSloppy":{"level":)" + level + R"(,"kind":"ellipse","w":)" + W + R"(,"h":)" + H +
              R"(,"seed":)" + seed + "}";
      break;
    case 7:
    case 8: {
      const bool ribbon = i % 11 == 8;
      // Every third round is a chevron: records 7 and 40 are chevrons, 18 and 29 block arrows. A
      // ribbon closes its object with an extra "ribbonVersion" field.
      const char* variant = ribbon ? "ribbon" : (i / 11) % 3 == 0 ? "chevron" : "block";
      props = R"("qsKind":")" + std::string(ribbon ? "ribbon" : "blockarrow") + R"(","qsDiagram":{"kind":"blockarrow","w":)" +
              W + R"(,"h":)" + H + R"(,"seed":)" + seed + R"(,"level":)" + level + R"(,"options":{"variant":")" + variant +
              R"(","head":0.24,"shaft":0.48,"cloud":"cloud"})" + (ribbon ? R"(,"ribbonVersion":1})" : "}");
      break;
    }
    // 11 is odd, so the parity of `i` flips together with the level: record 9 is a thought bubble
    // at level 1, record 20 a cloud at level 2, and so on.
    case 9:
      props = R"("qsKind":"cloud","qsDiagram":{"kind":"cloud","w":)" + W + R"(,"h":)" + H + R"(,"seed":)" + seed +
              R"(,"level":)" + level + R"(,"options":{"variant":"block","head":0.24,"shaft":0.48,"cloud":")" +
              (i % 2 ? "thought" : "cloud") + R"("}})";
      break;
    default:
      props = R"("qsKind":"cloud","qsCloud":{"w":)" + W + R"(,"h":)" + H + R"(,"level":)" + level + R"(,"seed":)" + seed + "}";
      break;
  }
  // A grid of 100 per row, 50 units apart; the row comes from integer division, so record 250 lies
  // at left 2500, top 100. Each record starts with the same small triangle as its path.
  return R"({"type":"Path",)" + props + R"(,"originX":"left","originY":"top","left":)" + qs::numberText(i % 100 * 50.0) +
         R"(,"top":)" + qs::numberText(i / 100 * 50.0) + R"(,"path":"M 0 0 L 10 0 L 10 10 Z"})";
}

std::string sceneText(int n) {
  // A fresh source per call, so the same `n` gives the same text on every run.
  Mix mix;
  std::string s = R"({"version":"7.4.0","objects":[)";
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += record(i, mix);
  }
  return s + R"(],"background":"transparent"})";
}

void RegenerateStoredOutlines(benchmark::State& state) {
  auto platform = std::make_shared<qs::TestPlatform>();
  qs::DrawingEngine engine(platform);
  engine.loadSceneJSON(sceneText(10000));
  size_t commands = 0;
  // The cast holds because every record is written with type "Path". The count is taken once,
  // after the load and outside the timing.
  for (const auto& o : engine.canvas.objects()) commands += static_cast<const qs::Path&>(*o).commands().size();
  for (auto _ : state) {
    state.PauseTiming();
    // Taken off before each pass, untimed, so that every iteration starts from outlines without a
    // version, like the records as written.
    for (const auto& o : engine.canvas.objects()) o->props.erase(qs::SceneProp::qsInkVersion);
    state.ResumeTiming();
    engine.normalizeInk();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.counters["pathCommands"] = static_cast<double>(commands);
}
BENCHMARK(RegenerateStoredOutlines)->Unit(benchmark::kMillisecond);

// The outline texts alone, the same mix, without reading them as paths.
void OutlineTextsOnly(benchmark::State& state) {
  // Lives across iterations, so later ones draw other sizes and seeds than the first.
  Mix mix;
  size_t bytes = 0;
  for (auto _ : state) {
    // Reset for each iteration, so the counter reports the text of one pass and not a growing sum.
    bytes = 0;
    for (int i = 0; i < 10000; ++i) {
      // Width, height and seed are drawn in the same order as in record(), which gives the first
      // iteration the same numbers as the stored scene.
      const double w = 40 + std::floor(mix.unit() * 36000) / 100;
      const double h = 30 + std::floor(mix.unit() * 27000) / 100;
      const int level = (i / 11) % 2 ? 2 : 1;
      const double seed = std::floor(mix.unit() * 2147483646) + 1;
      std::string text;
      // The slots follow record(), but with simpler shapes: triangles, diamonds and polygons are
      // all drawn as rectangles, ribbons and arrows share one default outline, and both cloud
      // slots use the same call.
      switch (i % 11) {
        case 5:
        case 6:
          text = qs::roughEllipsePath(w, h, level, seed);
          break;
        case 7:
        case 8:
          text = qs::roughPolygonPath(qs::diagramOutline(w, h), level, seed);
          break;
        case 9:
        case 10:
          text = qs::cloudPath(w, h, level, seed);
          break;
        default:
          text = qs::roughPolygonPath({{0, 0}, {w, 0}, {w, h}, {0, h}}, level, seed);
          break;
      }
      bytes += text.size();
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.counters["textMB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(OutlineTextsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
