#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../game_resources.hpp"
#include "../ui/ui_fixture.hpp"
#include "core/dictionary.hpp"
#include "core/display_settings.hpp"
#include "core/font_distributor.hpp"
#include "core/local_storage.hpp"
#include "core/scenes.hpp"
#include "core/utils.hpp"
#include "engine/app.hpp"
#include "engine/plugins/analytics.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/testing/golden.hpp"
#include "scenes/scene_factories.hpp"

namespace vantrel::testing {

// The design events a screen sends, in order.
class RecordingAnalytics final : public engine::Analytics {
 public:
  bool init(const engine::AnalyticsKeys&, const engine::AnalyticsOptions&) override { return true; }
  void newEvent(const std::string& kind, const engine::Json& fields) override {
    if (kind == "design") events.push_back(fields.value("event_id", ""));
  }
  std::optional<std::string> userId() override { return std::nullopt; }
  std::vector<std::string> events;
};

// A screen that has no class here: records its showings ("menu {"tuto":true}" at
// phase "will", "menu did" at phase "did").
class ProbeScene final : public engine::Scene {
 public:
  ProbeScene(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void show(const engine::SceneEvent& e) override {
    log_.push_back(e.phase == "will" ? name_ + " " + e.params.dump() : name_ + " did");
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

// A headless app with the game's resources and typefaces on the content area the
// game sets for the device, texts in one language, scene navigation over a scene
// library and the scenes of src/scenes registered as the start-up registers them.
// Names without a class open a probe.
class SceneFixture : public UiFixture {
 protected:
  static inline const engine::ResourceFolders& kResources = gameResources();

  struct Device {
    const char* profile;  // harness profile
    int outputWidth, outputHeight;
  };
  static constexpr Device kIphone5{"iphone5", 320, 568};
  static constexpr Device kIphone{"iphone", 320, 480};
  static constexpr Device kIpad{"ipad", 383, 511};  // half the tablet's content size
  static constexpr Device kAndroidLong{"android-long", 320, 568};
  static constexpr Device kAndroidLarge{"android-large", 320, 512};
  static constexpr Device kDevices[] = {kIphone5, kIphone, kIpad, kAndroidLong, kAndroidLarge};

  ~SceneFixture() override { stopScenes(); }

  void startScenes(const Device& device = kIphone5, const std::string& language = "en") {
    stopScenes();
    startAsTheGameDraws(device.profile, kResources, device.outputWidth, device.outputHeight);
    engine::App& app = harness().app();
    words_ = std::make_unique<Dictionary>(app.files(), config(), language);
    services_.texts = words_.get();
    library_ = std::make_unique<engine::SceneLibrary>(app.loop(), app.display(), app.transitions());
    services_.sceneLibrary = library_.get();
    services_.utils = std::make_unique<Utils>(app.loop(), app.files(), *services_.log);
    services_.localStorage = std::make_shared<LocalStorage>(config(), app.files());
    services_.scenes =
        std::make_shared<Scenes>(app.loop(), library_.get(), services_.utils->sceneNames, scenesContextOf(services_));
    services_.scenes->setFallbackFactory(
        [this](const std::string& name) { return std::make_unique<ProbeScene>(shown, name); });
    installScenes(services_, analytics);
  }

  // Scenes go before the app they draw in, and before the services they were handed.
  void stopScenes() {
    library_.reset();
    services_.sceneLibrary = nullptr;
    services_.scenes.reset();
    services_.localStorage.reset();
    services_.utils.reset();
    services_.texts = nullptr;
    words_.reset();
    services_.fd.reset();
    analytics.events.clear();
    shown.clear();
  }

  // The scene of that name becomes a probe (a test of the screen that leads to it).
  void probe(const std::string& name) {
    services_.scenes->setFactory(name, [this, name] { return std::make_unique<ProbeScene>(shown, name); });
  }

  Scenes& scenes() { return *services_.scenes; }
  engine::SceneLibrary& library() { return *library_; }
  std::filesystem::path documents() const { return harness_->documents(); }

  // Taps the middle of a named display object on screen; false when there is none.
  bool tapOn(const std::string& name) {
    auto object = harness().find(name);
    if (!object || !object->onStage()) return false;
    const engine::Bounds b = object->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
  }

  // Whether two boxes share more than a half-pixel seam.
  static bool overlap(const engine::Bounds& a, const engine::Bounds& b) {
    return a.xMin < b.xMax - 0.5 && b.xMin < a.xMax - 0.5 && a.yMin < b.yMax - 0.5 && b.yMin < a.yMax - 0.5;
  }

  // The screen now against tests/fixtures/golden/<folder>/<name>.png.
  void expectLooksAsCommitted(const std::string& folder, const std::string& name) {
    const std::filesystem::path shot = harness().temporary() / (name + ".png");
    ASSERT_TRUE(harness().screenshot(shot));
    const std::string difference = engine::testing::compareWithGolden(
        shot, std::filesystem::path(VANTREL_FIXTURES_DIR) / "golden" / folder / (name + ".png"),
        std::filesystem::temp_directory_path() / ("vantrel-" + folder + "-" + name + ".png"));
    EXPECT_TRUE(difference.empty()) << difference;
  }

  RecordingAnalytics analytics;
  std::vector<std::string> shown;  // what the probes heard

 private:
  std::unique_ptr<Dictionary> words_;
  std::unique_ptr<engine::SceneLibrary> library_;
};

}  // namespace vantrel::testing
