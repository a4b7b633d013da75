#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services.hpp"
#include "core/config.hpp"
#include "core/display_settings.hpp"
#include "core/downloads.hpp"
#include "core/font_distributor.hpp"
#include "core/log.hpp"
#include "engine/display/bitmap.hpp"
#include "engine/display/geometry.hpp"
#include "engine/io/files.hpp"
#include "engine/testing/harness.hpp"
#include "engine/widgets/text_input.hpp"
#include "ui/layout/image_size_cache.hpp"
#include "ui/layout/screens.hpp"
#include "ui/ui_context.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel::testing {

// A headless app on the virtual clock with a fresh service set for one device
// class: config, captured log lines, the layout store and text input.
class UiFixture : public ::testing::Test {
 protected:
  UiFixture() = default;

  ~UiFixture() override { stop(); }

  // Takes down the app of an earlier start, services first.
  void stop() {
    services_.screens.reset();
    services_.downloads.reset();
    services_.imageSizeCache.reset();
    services_.widgetTypes.reset();
    services_.log.reset();
    services_.textInput = nullptr;
    textInput_ = nullptr;
    services_.app = nullptr;
    harness_.reset();
  }

  // device: a harness profile ("iphone5", "iphone", "ipad", "android-long", "android-large").
  void start(const std::string& device = "iphone5", const engine::ResourceFolders& resources = {},
             int outputWidth = 320, int outputHeight = 568) {
    engine::testing::HarnessOptions o;
    o.device = device;
    o.resourceFolders = resources;
    o.outputWidth = outputWidth;
    o.outputHeight = outputHeight;
    startWith(o, *engine::findDeviceProfile(device));
    services_.config["debug"] = true;
  }

  // As the game draws a device: its content area (the harness alone draws every
  // phone on the tall one) and the typefaces the start-up installs.
  void startAsTheGameDraws(const std::string& device, const engine::ResourceFolders& resources, int outputWidth,
                           int outputHeight) {
    const engine::DeviceProfile profile = *engine::findDeviceProfile(device);
    engine::testing::HarnessOptions o;
    o.device = device;
    o.resourceFolders = resources;
    o.outputWidth = outputWidth;
    o.outputHeight = outputHeight;
    o.settings = applicationSettings(profile);
    startWith(o, profile);
    services_.fd = std::make_shared<FontDistributor>(profile.model, services_.config);
    FontDistributor::installFonts(harness().app().display().fonts());
  }

  // A harness of these options, the services wired to it and the config of `profile`.
  void startWith(const engine::testing::HarnessOptions& options, const engine::DeviceProfile& profile) {
    stop();
    harness_ = std::make_unique<engine::testing::Harness>(options);
    engine::App& app = harness_->app();
    services_.loop = &app.loop();
    services_.wallClock = &app.wallClock();
    services_.files = &app.files();
    services_.app = &app;
    textInput_ = &app.textInput();
    services_.textInput = textInput_;
    services_.random.seed(7);
    services_.config = makeConfig(profile, "1.0");
    services_.log =
        std::make_unique<Log>(services_.config, app.loop(), [this](const std::string& line) { lines.push_back(line); });
    services_.screens = std::make_shared<Screens>(app.files(), services_.config, *services_.log, services_.random);
    lines.clear();
  }

  // The content area, for layout checks.
  engine::Bounds screen() {
    return {0, 0, field(config(), "width").get<double>(), field(config(), "height").get<double>()};
  }

  // Half a point of slack: positions are rounded to pixels on the way.
  static void expectInside(const engine::Bounds& inner, const engine::Bounds& outer, const std::string& what) {
    EXPECT_GE(inner.xMin, outer.xMin - 0.5) << what;
    EXPECT_GE(inner.yMin, outer.yMin - 0.5) << what;
    EXPECT_LE(inner.xMax, outer.xMax + 0.5) << what;
    EXPECT_LE(inner.yMax, outer.yMax + 0.5) << what;
  }

  // The HTTP layer (none: no downloads) and the downloads over it.
  void useHttp(engine::Http* http) {
    services_.http = http;
    services_.downloads.reset();
    if (http) {
      services_.downloads = std::make_unique<Downloads>(*services_.loop, *http, *services_.files, services_.config,
                                                        *services_.log, services_.random);
    }
  }

  std::filesystem::path resources() const { return harness_->app().files().folder(engine::Folder::Resource); }

  void writeResource(const std::string& name, const std::string& content) {
    const auto path = resources() / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(engine::writeFileAtomic(path, content));
  }
  // A blank PNG picture of that size in the resources.
  void picture(const std::string& name, int w, int h) {
    std::filesystem::create_directories((resources() / name).parent_path());
    ASSERT_TRUE(engine::Bitmap::blank(w, h)->savePng((resources() / name).string()));
  }
  void writeLayout(const std::string& screen, const std::string& buffer, const Value& file) {
    writeResource(Screens::getScreenPath(screen, buffer), file.dump());
  }

  Screens& screens() { return *services_.screens; }
  // What the objects under test are handed, as a scene factory would build it.
  UiContext ui() { return uiContextOf(services_); }
  // The set's widget builders and picture sizes (made with the first context).
  WidgetTypes& widgetTypes() {
    ui();
    return *services_.widgetTypes;
  }
  ImageSizeCache& imageSizeCache() {
    ui();
    return *services_.imageSizeCache;
  }
  Value& config() { return services_.config; }
  engine::testing::Harness& harness() { return *harness_; }

  // Log lines holding every one of the pieces.
  std::size_t linesWith(const std::vector<std::string>& pieces) const {
    std::size_t n = 0;
    for (const auto& line : lines) {
      bool all = true;
      for (const auto& p : pieces) all = all && line.find(p) != std::string::npos;
      n += all;
    }
    return n;
  }

  std::vector<std::string> lines;

  std::unique_ptr<engine::testing::Harness> harness_;
  engine::TextInput* textInput_ = nullptr;  // the app's own
  Services services_;
};

}  // namespace vantrel::testing
