// Connector upkeep in a scene of 10,000 elements: 500 shapes with 1,000
// arrows bound to them and 8,500 other shapes. One shape has 20 arrows
// bound to it; it is dragged with the select tool.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "canvas/rect.h"
#include "connectors/anchors.h"
#include "connectors/arrow_geometry.h"
#include "core/drawing_engine.h"
#include "platform/test_platform.h"

namespace {

constexpr int kTargets = 500;
constexpr int kArrows = 1000;
constexpr int kOthers = 10000 - kTargets - kArrows;
constexpr int kOnDragged = 20;

struct Scene {
  std::shared_ptr<qs::TestPlatform> platform = std::make_shared<qs::TestPlatform>();
  std::unique_ptr<qs::DrawingEngine> engine;
  std::vector<std::shared_ptr<qs::Rect>> targets;
  qs::Point grip;

  std::shared_ptr<qs::Rect> shape(double x, double y, const char* fill) {
    auto r = std::make_shared<qs::Rect>();
    r->originX = qs::OriginX::Left;
    r->originY = qs::OriginY::Top;
    r->left = x;
    r->top = y;
    r->width = 77;
    r->height = 57;
    r->strokeWidth = 3;
    r->stroke = qs::Paint::colour("#f0f0f4");
    r->fill = qs::Paint::colour(fill);
    engine->tag(*r, "rect");
    engine->canvas.add(r);
    return r;
  }

  void arrow(const qs::Rect& from, const char* fromAnchor, const qs::Rect& to, const char* toAnchor) {
    const qs::Point tail = qs::connectionPoint(from, fromAnchor), head = qs::connectionPoint(to, toAnchor);
    qs::ArrowOptions o;
    o.x1 = tail.x;
    o.y1 = tail.y;
    o.x2 = head.x;
    o.y2 = head.y;
    o.stroke = "#f0f0f4";
    o.sloppiness = 1;
    auto a = qs::buildArrow(o);
    engine->tag(*a, "arrow");
    a->props.set(qs::SceneProp::qsStartBind,
                 qs::Json::object({{"id", qs::Json(std::string(from.props.text(qs::SceneProp::qsId)))}, {"point", fromAnchor}}));
    a->props.set(qs::SceneProp::qsEndBind,
                 qs::Json::object({{"id", qs::Json(std::string(to.props.text(qs::SceneProp::qsId)))}, {"point", toAnchor}}));
    engine->canvas.add(a);
  }

  Scene() {
    platform->host = {0, 0, 1440, 900};
    engine = std::make_unique<qs::DrawingEngine>(platform);
    // The targets on a grid of 120-unit cells, the other shapes after them.
    for (int i = 0; i < kTargets; ++i) targets.push_back(shape((i % 25) * 120.0, (i / 25) * 120.0, "#c8c8d0"));
    for (int i = 0; i < kOthers; ++i) shape((i % 100) * 120.0, 3000 + (i / 100) * 120.0, "transparent");
    const char* sides[4] = {"top", "right", "bottom", "left"};
    for (int i = 0; i < kArrows; ++i) {
      if (i < kOnDragged) {
        arrow(*targets[1 + i], sides[i % 4], *targets[0], sides[(i + 1) % 4]);
      } else {
        const int a = 1 + i % (kTargets - 1), b = 1 + (i * 7 + 3) % (kTargets - 1);
        arrow(*targets[a], sides[i % 4], *targets[b == a ? (b % (kTargets - 1)) + 1 : b], sides[(i + 2) % 4]);
      }
    }
    engine->commit();
    // Inside the dragged shape, near its top-left corner, away from the
    // arrows that end on its sides.
    grip = engine->canvas.localFromScene({12, 10});
  }

  qs::PointerInput at(qs::Point local, int buttons) const {
    qs::PointerInput e;
    e.local = e.client = local;
    e.buttons = buttons;
    return e;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// One pointer move of a shape with 20 bound arrows: the canvas moves it,
// the upkeep rebuilds its arrows, labels and paint regions are refreshed.
void DragStepWithTwentyBoundArrows(benchmark::State& state) {
  auto& s = scene();
  s.engine->pointerDown(s.at(s.grip, 1));
  int step = 0;
  for (auto _ : state) {
    ++step;
    s.engine->pointerMove(s.at({s.grip.x + (step % 2 ? 7 : 0), s.grip.y + (step % 2 ? 5 : 0)}, 1));
  }
  state.counters["visited"] = s.engine->connectors.lastPassVisits();
  state.counters["rebuilt"] = s.engine->connectors.lastPassChanges();
  s.engine->pointerUp(s.at({s.grip.x + (step % 2 ? 7 : 0), s.grip.y + (step % 2 ? 5 : 0)}, 0));
}
BENCHMARK(DragStepWithTwentyBoundArrows)->Unit(benchmark::kMillisecond);

// The release that ends such a drag: the arrows' bake, the full upkeep
// pass over the 1,000 arrows, and the history snapshot.
void CommitAfterDrag(benchmark::State& state) {
  auto& s = scene();
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++step;
    const qs::Point to{s.grip.x + (step % 2 ? 7 : 0), s.grip.y + (step % 2 ? 5 : 0)};
    const qs::Point from{s.grip.x + (step % 2 ? 0 : 7), s.grip.y + (step % 2 ? 0 : 5)};
    s.engine->pointerDown(s.at(from, 1));
    s.engine->pointerMove(s.at(to, 1));
    state.ResumeTiming();
    s.engine->pointerUp(s.at(to, 0));
  }
  state.counters["visited"] = s.engine->connectors.lastPassVisits();
  state.counters["rebuilt"] = s.engine->connectors.lastPassChanges();
}
BENCHMARK(CommitAfterDrag)->Unit(benchmark::kMillisecond);

// The upkeep pass of a commit alone, with nothing to re-fit.
void FullUpkeepPass(benchmark::State& state) {
  auto& s = scene();
  s.engine->canvas.discardActiveObject();
  for (auto _ : state) s.engine->updateConnectors();
  state.counters["visited"] = s.engine->connectors.lastPassVisits();
}
BENCHMARK(FullUpkeepPass)->Unit(benchmark::kMillisecond);

// What every pass ends with, whatever it changed: the labels laid out and
// the paint regions refreshed.
void LabelsAndRegionsAfterAPass(benchmark::State& state) {
  auto& s = scene();
  for (auto _ : state) {
    s.engine->layoutLabels(s.engine->bgHex());
    s.engine->refreshPaintRegions();
  }
}
BENCHMARK(LabelsAndRegionsAfterAPass)->Unit(benchmark::kMillisecond);

// The arrows' bake that every commit runs, with nothing to re-fit.
void BakeCheckOfEveryArrow(benchmark::State& state) {
  auto& s = scene();
  for (auto _ : state) {
    for (const auto& o : s.engine->canvas.objects()) {
      if (o->props.text(qs::SceneProp::qsKind) == "arrow") s.engine->bakeArrowTransform(o.get());
    }
  }
}
BENCHMARK(BakeCheckOfEveryArrow)->Unit(benchmark::kMillisecond);

}  // namespace

// --write-scene=PATH writes the scene's SceneJSON (for the WebAssembly
// benchmark) and exits.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--write-scene=", 0) == 0) {
      std::ofstream(arg.substr(14)) << scene().engine->serialize();
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
