// Writing and reading the SceneJSON of a generated 10,000-element scene, and
// reading scenes of one large text.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/scene_generator.h"
#include "document/scene_json.h"
#include "platform/test_platform.h"

namespace {

const std::string& sceneText10k() {
  static const std::string text = qs::generatedSceneText(10000);
  return text;
}

std::vector<qs::ObjectPtr> revived(qs::Platform& platform) {
  std::vector<qs::ObjectPtr> objects;
  qs::reviveSceneText(sceneText10k(), &platform, [&](qs::ReviveResult r) { objects = std::move(r.objects); });
  return objects;
}

void WriteSceneJSON(benchmark::State& state) {
  qs::TestPlatform platform;
  const auto objects = revived(platform);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = qs::sceneText(objects);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["elements"] = static_cast<double>(objects.size());
}
BENCHMARK(WriteSceneJSON)->Unit(benchmark::kMillisecond);

void ReadSceneJSON(benchmark::State& state) {
  qs::TestPlatform platform;
  const std::string& text = sceneText10k();
  for (auto _ : state) {
    qs::ReviveResult result;
    qs::reviveSceneText(text, &platform, [&](qs::ReviveResult r) { result = std::move(r); });
    benchmark::DoNotOptimize(result.objects.data());
    // Releasing the scene is not part of reading it.
    state.PauseTiming();
    result = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadSceneJSON)->Unit(benchmark::kMillisecond);

// A scene of one text of about `megabytes` MB: lines of prose of about 70
// characters, some with letters beyond ASCII.
std::string largeTextScene(int megabytes) {
  const std::string line = "The quick brown fox jumps over the lazy dog, \u00fcber die Br\u00fccke. ";
  std::string text;
  const size_t bytes = static_cast<size_t>(megabytes) * 1000000;
  while (text.size() < bytes) text += line + line.substr(0, 20) + "\\n";
  return R"({"version":"7.4.0","objects":[{"type":"IText","fontSize":20,"fontFamily":"Quilora Field","text":")" + text +
         R"("}],"background":"transparent"})";
}

void ReadLargeText(benchmark::State& state) {
  const std::string text = largeTextScene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A platform of its own each time: nothing measured before.
    qs::TestPlatform platform;
    qs::ReviveResult result;
    qs::reviveSceneText(text, &platform, [&](qs::ReviveResult r) { result = std::move(r); });
    if (result.objects.size() != 1 || result.objects[0]->type() != qs::ObjectType::IText) state.SkipWithError("the text was not read");
    benchmark::DoNotOptimize(result.objects.data());
    state.PauseTiming();
    result = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadLargeText)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // --write-scene=PATH stores the generated scene for the WebAssembly run.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--write-scene=", 0) == 0) {
      std::ofstream(arg.substr(14), std::ios::binary) << sceneText10k();
      return 0;
    }
    if (arg.rfind("--write-shapes=", 0) == 0) {
      std::ofstream(arg.substr(15), std::ios::binary) << qs::generatedShapesSceneText(10000);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
