// The popups and overlays as a player sees them, drawn by the software renderer
// and compared with committed pictures. After a deliberate change of a layout or
// of the art, regenerate them with VANTREL_UPDATE_GOLDEN=1.
#include <filesystem>
#include <string>

#include "../game_resources.hpp"
#include "core/dictionary.hpp"
#include "engine/app.hpp"
#include "engine/testing/golden.hpp"
#include "popup_fixture.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/splash_screen_popup.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

const engine::ResourceFolders& kResources = gameResources();
const fs::path kGoldenDir = fs::path(VANTREL_FIXTURES_DIR) / "golden" / "popups";

struct Device {
  const char* profile;  // harness profile
  int outputWidth, outputHeight;
};
const Device kIphone5{"iphone5", 320, 568};
const Device kIphone{"iphone", 320, 480};
const Device kIpad{"ipad", 383, 511};  // half the tablet's content size
const Device kAndroidLong{"android-long", 320, 568};
const Device kAndroidLarge{"android-large", 320, 512};

class PopupScreenshots : public PopupFixture {
 protected:
  void TearDown() override {
    services_.texts = nullptr;
    words_.reset();
  }

  void startOn(const Device& device) {
    // The pictures are build products: without them the popups would show stand-ins.
    for (const char* picture :
         {"assets/popups/small_popup/card_message.png", "assets/anims/loading_mask/images/disc.png"}) {
      ASSERT_TRUE(fs::exists(kResources.locate(picture)))
          << picture << " is missing: build the vantrel_art target first";
    }
    // The popups are handed the texts when they are made: the dictionary comes first.
    stopPopups();
    startAsTheGameDraws(device.profile, kResources, device.outputWidth, device.outputHeight);
    services_.texts = nullptr;
    words_ = std::make_unique<Dictionary>(harness().app().files(), services_.config, "en");
    services_.texts = words_.get();
    installPopups();
    drawScreenBelow();
  }

  // A plain screen under the popups, so that their backdrop shows as it does in the game.
  void drawScreenBelow() {
    engine::Display& display = harness().display();
    const double w = field(config(), "width").get<double>(), h = field(config(), "height").get<double>();
    auto bg = display.newRect(nullptr, w / 2, h / 2, w, h);
    bg->setFillColor(0.96, 0.95, 0.92);
    const double bar = field(screens().symbols(), "TOPBAR_HEIGHT").get<double>();
    auto top = display.newRect(nullptr, w / 2, bar / 2, w, bar);
    top->setFillColor(0.16, 0.35, 0.6);
    for (int row = 0; row < 5; ++row) {
      auto line = display.newRect(nullptr, w / 2, bar + h / 8 * (row + 1), w * 0.8, h / 14);
      line->setFillColor(1, 1, 1);
    }
  }

  void expectLooksAsCommitted(const std::string& name) {
    const fs::path shot = harness().temporary() / (name + ".png");
    ASSERT_TRUE(harness().screenshot(shot));
    const std::string difference = engine::testing::compareWithGolden(
        shot, kGoldenDir / (name + ".png"), fs::temp_directory_path() / ("vantrel-popup-" + name + ".png"));
    EXPECT_TRUE(difference.empty()) << difference;
  }

  // The no-internet notice, as the shell opens it.
  void showMessage() {
    ASSERT_NE(
        manager->show("message", {{"popup_txt", "error_no_internet"}, {"btn_txt", "popup_ok"}, {"color", "green"}}),
        nullptr);
    harness().advance(300);
  }

  std::unique_ptr<Dictionary> words_;
};

TEST_F(PopupScreenshots, MessagePopupOnEachDevice) {
  const std::pair<const char*, Device> devices[] = {{"message_iphone5", kIphone5},
                                                    {"message_iphone", kIphone},
                                                    {"message_ipad", kIpad},
                                                    {"message_android_long", kAndroidLong},
                                                    {"message_android_large", kAndroidLarge}};
  for (const auto& [name, device] : devices) {
    SCOPED_TRACE(name);
    startOn(device);
    showMessage();
    expectLooksAsCommitted(name);
    manager->closeCurrentPopup();
    harness().advance(300);
  }
}

TEST_F(PopupScreenshots, ErrorMessageWithItsCode) {
  startOn(kIphone5);
  manager->showError({{"code", 209}}, "generic", "error_network_error");
  harness().advance(300);
  expectLooksAsCommitted("message_error_iphone5");
}

TEST_F(PopupScreenshots, SimpleQuestion) {
  for (const auto& [name, device] : {std::pair{"simple_iphone5", kIphone5}, std::pair{"simple_ipad", kIpad}}) {
    SCOPED_TRACE(name);
    startOn(device);
    manager->show(
        "simple",
        {{"popup_txt", "error_not_enough_coins"}, {"btn_txt_left", "popup_ok"}, {"btn_txt_right", "popup_no"}});
    harness().advance(300);
    expectLooksAsCommitted(name);
  }
}

TEST_F(PopupScreenshots, LoadingOverlayWithItsAnimation) {
  for (const auto& [name, device] : {std::pair{"loading_iphone5", kIphone5}, std::pair{"loading_ipad", kIpad}}) {
    SCOPED_TRACE(name);
    startOn(device);
    LoadingPopup overlay(*manager, "loading_long");
    overlay.show();
    harness().advance(500);  // on the virtual clock: always the same pose
    expectLooksAsCommitted(name);
    overlay.hide();
    harness().advance(300);
  }
}

TEST_F(PopupScreenshots, SplashScreen) {
  for (const auto& [name, device] : {std::pair{"splash_iphone5", kIphone5}, std::pair{"splash_ipad", kIpad}}) {
    SCOPED_TRACE(name);
    startOn(device);
    config()["appName"] = "Vantrel";
    SplashScreenPopup splash(ui());
    splash.show();
    harness().advance(20);
    expectLooksAsCommitted(name);
  }
}

}  // namespace
}  // namespace vantrel::testing
