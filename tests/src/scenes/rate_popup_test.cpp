// The rating prompt "rate" as the quiz opens it through the shell's popups: each
// choice and what it leaves behind (hasRated, the store's dialog, the answer), the
// player marked as having seen it, its two rows of choices on every device class in
// both languages, and its look on a phone and a tablet.
#include <memory>
#include <string>
#include <vector>

#include "core/local_storage.hpp"
#include "engine/display/text.hpp"
#include "engine/native/fake_native.hpp"
#include "model/player.hpp"
#include "online/server_api.hpp"
#include "popups/popup_classes.hpp"
#include "popups/rate_popup.hpp"
#include "popups/rate_popup_factory.hpp"
#include "scene_fixture.hpp"
#include "ui/popup/popup_manager.hpp"
#include "ui/widgets/widgets.hpp"

namespace vantrel::testing {
namespace {

// Drives the popup named "rate" by taps on a simulated clock and checks the traces it leaves in
// the player, the settings and the fake native layer. A case calls startRate first, then opens the
// prompt, and the opener's callback files each answer in answers. element and boundsOf then look
// up parts of the open layout by name for the geometry checks. startRate can be called again
// within one test, which is how the tables below get a new world for each row.
class RatePopupTest : public SceneFixture {
 protected:
  // Runs before the base fixture is destroyed, so stopRate can still use the harness and the
  // services.
  ~RatePopupTest() override { stopRate(); }

  // Tears down the previous run first, then builds from the bottom up: scenes, widgets and popup
  // registration, server API, and last the player, which takes pointers to several of the others.
  void startRate(const Device& device = kIphone5, const std::string& language = "en") {
    stopRate();
    startScenes(device, language);
    engine::App& app = harness().app();
    services_.native = &app.native();
    // This pointer belongs to the current app, so stopRate has to take it back with a null before
    // another app is started.
    useHttp(&app.http());
    // Created once and kept for later starts of the same test; installWidgets then fills the same
    // object again.
    if (!services_.widgetTypes) services_.widgetTypes = std::make_shared<WidgetTypes>();
    installWidgets(*services_.widgetTypes);
    registerPopupClasses();
    registerRatePopup(services_);
    installPopupManager(services_);
    services_.serverAPI = std::make_shared<ServerAPI>(ServerApiContext{
        app.loop(), app.http(), config(), &app.files(), services_.random, *services_.log, services_.shell, [] {}});
    // The backend, settings and scenes go in as raw pointers, so those services must exist before
    // this line and outlive the player's use of them.
    player = std::make_shared<Player>(PlayerServices{.loop = app.loop(),
                                                     .clock = app.wallClock(),
                                                     .files = app.files(),
                                                     .config = services_.config,
                                                     .log = *services_.log,
                                                     .random = services_.random,
                                                     .downloads = *services_.downloads,
                                                     .texts = services_.texts,
                                                     .backend = services_.serverAPI.get(),
                                                     .settings = services_.localStorage.get(),
                                                     .scenes = services_.scenes.get(),
                                                     .social = nullptr,
                                                     .forceUpdate = [] {}});
    services_.shell.player = player;
  }

  // Does nothing before the first start, when there is no harness yet. The player goes before the
  // server API because it was given a raw pointer to it.
  void stopRate() {
    if (!harness_) return;
    stopScenes();
    services_.shell = ShellHooks{};
    player.reset();
    services_.serverAPI.reset();
    useHttp(nullptr);
  }

  // Opens the prompt the way the quiz does, and lets it fade in.
  Popup* open(const std::string& layout) {
    // The callback adds to answers on each call, so the size of the vector shows how often the
    // opener was answered.
    services_.shell.popups->open("rate", {{"layout", layout}}, [this](const Values& v) { answers.push_back(v); });
    harness().advance(300);
    PopupManager* manager = popupManager(services_.shell);
    return manager ? manager->currentPopup() : nullptr;
  }

  // The cast is to a reference: with any other native layer it throws std::bad_cast instead of
  // giving null.
  engine::FakeNative& native() { return dynamic_cast<engine::FakeNative&>(harness().app().native()); }

  // An element of the open prompt's layout, or what else is on screen by that name.
  engine::DisplayObject* element(const std::string& name) {
    // The open popup is searched first, so a scene element with the same name behind it cannot be
    // returned in its place. Null means that neither the popup nor the screen has the name, which
    // the layout test uses to prove absence.
    PopupManager* manager = popupManager(services_.shell);
    Popup* popup = manager ? manager->currentPopup() : nullptr;
    if (popup && popup->sceneFiller)
      if (engine::DisplayObject* object = popup->sceneFiller->getElement(name)) return object;
    return harness().find(name).get();
  }

  // A missing element fails the test by name and yields empty bounds. It has to be EXPECT here,
  // since ASSERT cannot be used in a function that returns a value.
  engine::Bounds boundsOf(const std::string& name) {
    engine::DisplayObject* object = element(name);
    EXPECT_NE(object, nullptr) << name;
    return object ? object->contentBounds() : engine::Bounds{};
  }

  std::shared_ptr<Player> player;
  // startRate does not empty this, so a test that restarts in a loop and counts answers must clear
  // it itself.
  std::vector<Values> answers;
};

TEST_F(RatePopupTest, EachChoiceClosesItAndOnlyNeverAndRateStoreTheRating) {
  // rated is the expected hasRated afterwards, storeOpened whether the native rating dialog is
  // expected.
  struct Choice {
    const char* layout;
    const char* zone;
    bool rated;
    bool storeOpened;
  };
  const Choice choices[] = {
      {RatePopup::kSoloLayout, "touchzone_rate_later", false, false},
      {RatePopup::kSoloLayout, "btn_rate", true, true},
      {RatePopup::kSoloLayout, "touchzone_close", false, false},
      {RatePopup::kSoloLayout, "rate_close_zone", false, false},
      {RatePopup::kDoubleLayout, "touchzone_rate_later", false, false},
      {RatePopup::kDoubleLayout, "touchzone_rate_never", true, false},
      {RatePopup::kDoubleLayout, "btn_rate", true, true},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.zone);
    // Each choice needs a new start: the second row leaves hasRated true while the third expects
    // false.
    startRate();
    config()["iOSAppId"] = "123456789";
    // Both values start away from what is expected after opening (0 and true), so the checks below
    // can only pass if the prompt changed them.
    player->lastSeenRate = 7;
    player->rateSeenOnce = false;
    answers.clear();
    Popup* popup = open(c.layout);
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(dynamic_cast<RatePopup*>(popup), nullptr) << "the name of the popup file reaches its class";
    // Seen as soon as it shows, however it is closed.
    EXPECT_TRUE(player->rateSeenOnce);
    EXPECT_EQ(player->lastSeenRate, 0);

    ASSERT_TRUE(tapOn(c.zone));
    harness().advance(400);
    ASSERT_EQ(answers.size(), 1u) << "every way out answers the opener once";
    EXPECT_EQ(truthy(services_.localStorage->getKey("hasRated")), c.rated);
    // Written at once: a settings store read again from the file agrees.
    LocalStorage reread(config(), harness().app().files());
    EXPECT_EQ(truthy(reread.getKey("hasRated")), c.rated);
    const auto dialogs = native().calls("showRateDialog");
    // Stops here on a wrong count, which keeps dialogs[0] below from reading an empty list.
    ASSERT_EQ(dialogs.size(), c.storeOpened ? 1u : 0u);
    if (c.storeOpened) {
      EXPECT_EQ(dialogs[0].args.value("iOSAppId", ""), "123456789");
      EXPECT_EQ(dialogs[0].args["supportedAndroidStores"], engine::Json::array({"google"}));
    }
    EXPECT_EQ(popupManager(services_.shell)->currentPopup(), nullptr);
  }
}

TEST_F(RatePopupTest, TheLayoutNamesTheRowOfChoices) {
  // layout is a Value and not a string so that the third row can be null, standing for an opener
  // that names no layout.
  struct Row {
    Value layout;
    bool never;
  };
  const Row rows[] = {{RatePopup::kSoloLayout, false}, {RatePopup::kDoubleLayout, true}, {Value(), false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.layout.dump());
    startRate();
    // Opens without the helper, because open() always sends a layout. With the null row the data
    // stays an empty object, and the prompt is expected to show the row without "never", as the
    // solo layout does.
    Value data = Value::object();
    if (!row.layout.is_null()) data["layout"] = row.layout;
    services_.shell.popups->open("rate", data, nullptr);
    harness().advance(300);
    EXPECT_NE(element("touchzone_rate_later"), nullptr);
    EXPECT_EQ(element("touchzone_rate_never") != nullptr, row.never);
    EXPECT_EQ(element("rate_never_txt") != nullptr, row.never);
  }
}

TEST_F(RatePopupTest, FitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      // Every device, language and layout is combined, each with its own start, and the trace
      // names the failing combination.
      for (const char* layout : {RatePopup::kSoloLayout, RatePopup::kDoubleLayout}) {
        SCOPED_TRACE(std::string(device.profile) + " " + language + " " + layout);
        startRate(device, language);
        ASSERT_NE(open(layout), nullptr);
        const engine::Bounds card = boundsOf("card");
        expectInside(card, screen(), "card");
        // The badge only has to stay on the screen; the parts listed below must lie inside the
        // card.
        expectInside(boundsOf("badge"), screen(), "badge");

        std::vector<std::string> parts = {"title", "stars", "message", "btn_rate", "rate_later_txt"};
        std::vector<std::string> zones = {"btn_rate", "touchzone_rate_later", "rate_close_zone"};
        if (std::string(layout) == RatePopup::kDoubleLayout) {
          parts.push_back("rate_never_txt");
          zones.push_back("touchzone_rate_never");
        }
        for (const std::string& part : parts) {
          expectInside(boundsOf(part), card, part);
          // Parts that are not texts are skipped by the cast. A text still containing "rate_"
          // would be showing its lookup key instead of a translation.
          if (auto* text = dynamic_cast<engine::Text*>(element(part))) {
            EXPECT_EQ(text->text().find("rate_"), std::string::npos) << part << " shows its key";
          }
        }
        for (std::size_t i = 0; i < parts.size(); ++i)
          for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(overlap(boundsOf(parts[i]), boundsOf(parts[j]))) << parts[i] << " / " << parts[j];
        // Each choice is big enough to tap and takes no tap meant for another.
        for (std::size_t i = 0; i < zones.size(); ++i) {
          const engine::Bounds zone = boundsOf(zones[i]);
          // The minimum side is 44 with one percent of slack, so 43.56 still passes and rounding
          // in the scaling does not fail a device.
          EXPECT_GE(zone.width(), 44 * 0.99) << zones[i];
          EXPECT_GE(zone.height(), 44 * 0.99) << zones[i];
          for (std::size_t j = i + 1; j < zones.size(); ++j)
            EXPECT_FALSE(overlap(zone, boundsOf(zones[j]))) << zones[i] << " / " << zones[j];
        }
        // The wide close zone over the backdrop stays above the card and its badge.
        EXPECT_LE(boundsOf("touchzone_close").yMax, boundsOf("badge").yMin + 0.5);
        EXPECT_FALSE(overlap(boundsOf("rate_close_zone"), boundsOf("title")));
      }
    }
  }
}

TEST_F(RatePopupTest, LooksAsCommitted) {
  struct Shot {
    const char* name;
    Device device;
    const char* language;
    const char* layout;
  };
  // The name of a shot is also the name of its committed picture, so renaming a row means renaming
  // the picture.
  const Shot shots[] = {{"rate_solo_iphone5", kIphone5, "en", RatePopup::kSoloLayout},
                        {"rate_double_iphone5", kIphone5, "fr", RatePopup::kDoubleLayout},
                        {"rate_solo_ipad", kIpad, "en", RatePopup::kSoloLayout},
                        {"rate_double_ipad", kIpad, "en", RatePopup::kDoubleLayout}};
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    startRate(shot.device, shot.language);
    // open() has already advanced 300 ms, so the picture is taken after the fade and not in the
    // middle of it.
    ASSERT_NE(open(shot.layout), nullptr);
    expectLooksAsCommitted("rate", shot.name);
  }
}

}  // namespace
}  // namespace vantrel::testing
