// Texts: typing into a long label, the label upkeep while connectors move,
// and loading a scene of many lettered texts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "canvas/rect.h"
#include "connectors/arrow_geometry.h"
#include "core/drawing_engine.h"
#include "platform/test_platform.h"

namespace {

struct Engine {
  std::shared_ptr<qs::TestPlatform> platform = std::make_shared<qs::TestPlatform>();
  std::unique_ptr<qs::DrawingEngine> engine = std::make_unique<qs::DrawingEngine>(platform);
};

std::shared_ptr<qs::Rect> addRect(qs::DrawingEngine& e, double x, double y, double w, double h) {
  auto r = std::make_shared<qs::Rect>();
  r->left = x, r->top = y, r->width = w, r->height = h;
  r->stroke = qs::Paint::colour("#f0f0f4");
  e.tag(*r, "rect");
  e.canvas.add(r);
  return r;
}

// One keystroke into a label of 2,000 characters at level 2: the change is
// taken, the label lettered again and every label laid out.
void TypeIntoLongLabel(benchmark::State& state) {
  Engine s;
  s.engine->style.sloppiness = 2;
  auto r = addRect(*s.engine, 0, 0, 600, 400);
  s.engine->editAttachedLabel(r.get());
  std::string text;
  for (int i = 0; i < 2000; ++i) text += static_cast<char>('a' + i % 26);
  s.engine->content.setEditedText(text);
  bool longer = false;
  for (auto _ : state) {
    longer = !longer;
    s.engine->content.setEditedText(longer ? text + "x" : text);
  }
}
BENCHMARK(TypeIntoLongLabel)->Unit(benchmark::kMillisecond);

// One pointer move of a drag: five labelled connectors move and the label
// layout runs, as it does at the end of every connector upkeep.
void MoveFiveLabelledConnectors(benchmark::State& state) {
  Engine s;
  s.engine->style.sloppiness = 2;
  addRect(*s.engine, 0, 0, 200, 100);
  std::vector<std::shared_ptr<qs::Group>> arrows;
  for (int i = 0; i < 5; ++i) {
    qs::ArrowOptions o;
    o.x1 = 200, o.y1 = 50, o.x2 = 500, o.y2 = 50.0 + 80 * i;
    o.stroke = "#f0f0f4";
    auto a = qs::buildArrow(o);
    s.engine->tag(*a, "arrow");
    s.engine->canvas.add(a);
    s.engine->editAttachedLabel(a.get());
    s.engine->content.setEditedText("step " + std::to_string(i));
    s.engine->content.endTextEditing();
    arrows.push_back(a);
  }
  double dx = 1;
  for (auto _ : state) {
    for (auto& a : arrows) a->left += dx;
    dx = -dx;
    s.engine->updateConnectors();
  }
}
BENCHMARK(MoveFiveLabelledConnectors)->Unit(benchmark::kMillisecond);

// Loading a scene of 2,000 texts of 20 characters, lettered at level 2.
std::string twoThousandTexts() {
  std::string scene = R"({"objects":[)";
  for (int i = 0; i < 2000; ++i) {
    if (i) scene += ',';
    scene += R"({"type":"i-text","originX":"left","originY":"top","left":)" + std::to_string((i % 40) * 150) + R"(,"top":)" +
             std::to_string((i / 40) * 40) + R"(,"fontSize":16,"text":"Text number )" + std::to_string(i) +
             R"( here","qsId":"t)" + std::to_string(i) + R"(","qsKind":"text","qsTextFont":"field","qsTextRoughness":2})";
  }
  return scene + "]}";
}

void LoadTwoThousandTexts(benchmark::State& state) {
  const std::string scene = twoThousandTexts();
  for (auto _ : state) {
    Engine s;
    s.engine->loadSceneJSON(scene, nullptr);
    benchmark::DoNotOptimize(s.engine->count());
  }
}
BENCHMARK(LoadTwoThousandTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
