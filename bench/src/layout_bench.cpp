// Load, fill, first draw and re-fill of the demo layout (the heaviest one)
// for each device class, headless with the software renderer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/services.hpp"
#include "core/config.hpp"
#include "core/log.hpp"
#include "engine/testing/harness.hpp"
#include "engine/widgets/text_input.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"

namespace {

using vantrel::Value;

// Indexed by the benchmark argument. The ranges registered at the bottom, 0 to 4, must match these
// five entries.
const char* const kDevices[] = {"iphone5", "iphone", "ipad", "android-long", "android-large"};

// Builds a new value on each call, so BM_Refill can change its copy. The fill benchmarks call it
// inside the timed part, which makes its small cost part of their figures.
Value demoData() {
  return {{"title", "Vantrel"}, {"subtitle", "A music quiz"},
          {"score", 1200},      {"score_from", 0},
          {"name", "Ann"},      {"rich_key", "demo_ok"},
          {"state", 1},         {"card_label", "Track"},
          {"badge", "3"},       {"progress", 0.4}};
}

// One headless app with a fresh service set for a device class.
struct Bench {
  // The harness comes first because the text input, log and screens are built on its app. The
  // services hold plain pointers to these parts, and the log must exist before the screens that
  // take it by reference.
  explicit Bench(const std::string& device) {
    engine::testing::HarnessOptions o;
    o.device = device;
    o.resourceFolders = {VANTREL_ART_DIR, std::filesystem::path(VANTREL_SOURCE_DIR) / "res"};
    harness = std::make_unique<engine::testing::Harness>(o);
    engine::App& app = harness->app();
    textInput = std::make_unique<engine::TextInput>(app.loop(), app.display());
    services.loop = &app.loop();
    services.files = &app.files();
    services.app = &app;
    services.textInput = textInput.get();
    // The profile is dereferenced without a test, so the name must be one that findDeviceProfile
    // knows.
    services.config = vantrel::makeConfig(*engine::findDeviceProfile(device), "1.0");
    // The sink drops each line, which keeps output cost out of the timings.
    services.log = std::make_unique<vantrel::Log>(services.config, app.loop(), [](const std::string&) {});
    services.screens = std::make_shared<vantrel::Screens>(app.files(), services.config, *services.log, services.random);
  }
  // Takes things down in the reverse of their construction: the screens were given the log, and
  // the services point at the text input. Resetting them by hand makes this independent of the
  // field order in Services.
  ~Bench() {
    services.screens.reset();
    services.log.reset();
    services.textInput = nullptr;
    textInput.reset();
  }
  void draw() { harness->app().renderer().render(harness->stage(), harness->display().settings()); }

  // Declared first so that it is destroyed last, after the members that use its app.
  std::unique_ptr<engine::testing::Harness> harness;
  std::unique_ptr<engine::TextInput> textInput;
  vantrel::Services services;
};

void BM_Load(benchmark::State& state) {
  Bench b(kDevices[state.range(0)]);
  for (auto _ : state) {
    b.services.screens->create();
    // Uses the result, so that the lookup cannot be optimised away.
    benchmark::DoNotOptimize(b.services.screens->getFrameGroup("demo"));
  }
  state.SetLabel(kDevices[state.range(0)]);
}

// Fill and first draw of a fresh filler on the cached layout.
void BM_FillAndDraw(benchmark::State& state) {
  Bench b(kDevices[state.range(0)]);
  // Fetched once before the loop, so loading the layout is not part of the measured time.
  Value* frames = b.services.screens->getFrameGroup("demo");
  for (auto _ : state) {
    auto group = b.harness->display().newGroup();
    vantrel::SceneFiller filler(vantrel::uiContextOf(b.services), frames, group.get());
    filler.createElements(demoData());
    b.draw();
    // Teardown is not timed, but it must happen in each iteration: otherwise groups would pile up
    // on the stage and each draw would cost more than the last.
    state.PauseTiming();
    filler.destroy();
    group->removeSelf();
    state.ResumeTiming();
  }
  state.SetLabel(kDevices[state.range(0)]);
}

// The same fill without the draw.
void BM_Fill(benchmark::State& state) {
  Bench b(kDevices[state.range(0)]);
  Value* frames = b.services.screens->getFrameGroup("demo");
  for (auto _ : state) {
    auto group = b.harness->display().newGroup();
    vantrel::SceneFiller filler(vantrel::uiContextOf(b.services), frames, group.get());
    filler.createElements(demoData());
    // Paused at the same point of the cycle as in BM_FillAndDraw, so the difference between the
    // two figures is the draw.
    state.PauseTiming();
    filler.destroy();
    group->removeSelf();
    state.ResumeTiming();
  }
  state.SetLabel(kDevices[state.range(0)]);
}

// A built screen filled again with new data (a refresh).
void BM_Refill(benchmark::State& state) {
  Bench b(kDevices[state.range(0)]);
  Value* frames = b.services.screens->getFrameGroup("demo");
  auto group = b.harness->display().newGroup();
  vantrel::SceneFiller filler(vantrel::uiContextOf(b.services), frames, group.get());
  // The first fill happens outside the loop, so the loop measures refills of elements that already
  // exist.
  filler.createElements(demoData());
  Value data = demoData();
  int n = 0;
  for (auto _ : state) {
    // A different score each time, 1, 2, 3 and so on, so that every refill brings a changed value.
    data["score"] = ++n;
    filler.createElements(data);
  }
  state.SetLabel(kDevices[state.range(0)]);
}

BENCHMARK(BM_Load)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndDraw)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refill)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
