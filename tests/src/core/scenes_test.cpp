/*
 * Drives the scene switcher in a test app whose clock moves only when a test advances it. A
 * fallback factory builds probe scenes, and every probe writes its hooks into one shared record.
 * The tests compare that record with the switcher's current and previous names, the scene
 * library's current name and the settings file on disk. A switch blocks the next one until its
 * guard has run out, so tests that switch several times advance the clock in between.
 */
#include "core/scenes.hpp"

#include "app_fixture.hpp"
#include "engine/io/json.hpp"

namespace vantrel {
namespace {

// A scene that records its hooks.
struct Probe {
  std::vector<std::string> events;
  // Raised in the constructor, so it counts scene objects made, not how often a scene is shown.
  int built = 0;
};

// Writes to the fixture's Probe by reference, so hooks from separate scene objects land in one
// list in the order they ran.
class ProbeScene : public engine::Scene {
 public:
  ProbeScene(Probe& probe, std::string name) : probe_(probe), name_(std::move(name)) { ++probe_.built; }
  void create(const engine::SceneEvent& e) override { probe_.events.push_back(name_ + " create " + e.params.dump()); }
  // Only the "will" phase is recorded, so a later phase of the same showing adds no second entry.
  // The exact comparison of events relies on this.
  void show(const engine::SceneEvent& e) override {
    if (e.phase == "will") probe_.events.push_back(name_ + " show " + e.params.dump());
  }

 private:
  Probe& probe_;
  std::string name_;
};

class ScenesTest : public testing::AppFixture {
 protected:
  ScenesTest() {
    scenes().setFallbackFactory([this](const std::string& name) { return std::make_unique<ProbeScene>(probe, name); });
  }
  // Reads the file on disk instead of asking the switcher, so it shows what was really saved. A
  // missing file gives a null value, which lets a test tell "not written" from "written".
  Value storedSeen() const {
    const auto file = engine::readJsonFile(documents() / LocalStorage::kFileName);
    return file ? (*file)["scenesSeen"] : Value();
  }
  Probe probe;
};

TEST_F(ScenesTest, RegistryNamesEveryScreen) {
  const std::vector<std::string> names = {"home",
                                          "menu",
                                          "tutorial",
                                          "login",
                                          "create_account",
                                          "password",
                                          "options",
                                          "profile",
                                          "profile_country",
                                          "avatar",
                                          "player_profile",
                                          "leaderboard",
                                          "stats",
                                          "achievement",
                                          "invit_friend",
                                          "chat",
                                          "new_game",
                                          "choose_category",
                                          "premium_playlists",
                                          "playlist_list",
                                          "game_loading",
                                          "countdownLoading",
                                          "game",
                                          "stats_end"};
  const Value& registry = scenes().registry();
  // The names in the list are all different, so equal sizes plus the contains check below prove
  // the two sets are the same. An extra registry entry fails here, a missing one fails in the
  // loop.
  EXPECT_EQ(registry.size(), names.size());
  for (const auto& name : names) {
    ASSERT_TRUE(registry.contains(name)) << name;
    const std::string module = registry[name];
    // Both prefixes are 15 characters long, so a size above 15 means that a module name follows
    // the prefix.
    EXPECT_EQ(
        module.size() > 15 && (module.rfind("scripts.scenes.", 0) == 0 || module.rfind("scripts.avatar.", 0) == 0),
        true)
        << module;
  }
  // These module names cannot be worked out from the scene name, since spelling, case or prefix
  // differ, so they are pinned one by one.
  EXPECT_EQ(registry["avatar"], "scripts.avatar.mp_choose_avatar");
  EXPECT_EQ(registry["tutorial"], "scripts.scenes.Tutorial");
  EXPECT_EQ(registry["stats_end"], "scripts.scenes.statsEnd");
  EXPECT_EQ(registry["playlist_list"], "scripts.scenes.playlist_scene");
}

TEST_F(ScenesTest, ModulePathsStayDataThatNameTheLayouts) {
  EXPECT_EQ(scenes().modulePath("stats_end"), "scripts.scenes.statsEnd");
  EXPECT_EQ(scenes().modulePath("nowhere"), "");
  EXPECT_EQ(moduleBaseName("scripts.scenes.statsEnd"), "statsEnd");
  EXPECT_EQ(moduleBaseName("scripts.scenes.home"), "home");
  // In UTF-8 "scripts.scenes" fills bytes 0 to 13 and "é" bytes 14 and 15. Dropping 15 bytes would
  // leave the second half of "é" in front of the "a".
  EXPECT_EQ(moduleBaseName("scripts.scenesé"
                           "a"),
            "a");  // the cut falls inside "é": skip to the next character
}

TEST_F(ScenesTest, EffectAndTimeDefaults) {
  struct Case {
    Value effect, time;
    std::string wantEffect;
    double wantTime;
  };
  // Null means "not given" and takes the default effect, while 0 and false mean no effect at all.
  // A time of null, 0 or -5 falls back to 200, but a small positive one such as 0.5 stands.
  const std::vector<Case> cases = {
      {nullptr, nullptr, "slideLeft", 200},
      {0, nullptr, "", 200},
      {0, 0, "", 200},
      {false, -5, "", 200},
      {"slideRight", 500, "slideRight", 500},
      {"slideLeft", 0.5, "slideLeft", 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect.dump() + " " + c.time.dump());
    EXPECT_EQ(Scenes::effectFor(c.effect), c.wantEffect);
    EXPECT_EQ(Scenes::timeFor(c.time, config()), c.wantTime);
  }
  config()["sceneTransitionTime"] = 350;  // read at each switch
  EXPECT_EQ(Scenes::timeFor(nullptr, config()), 350);
}

TEST_F(ScenesTest, GuardRefusesSwitchesUntilTimePlus100) {
  EXPECT_TRUE(scenes().switchScene("home"));
  advance(250);
  // The default time of 200 plus 100 makes a guard of 300 ms, so 250 is too early and 250 + 51 =
  // 301 is enough. The refused call must not restart the guard, or the switch at 301 would fail
  // too.
  EXPECT_FALSE(scenes().switchScene("menu")) << "within 300 ms";
  EXPECT_EQ(scenes().currentScene(), "home");
  advance(51);
  EXPECT_TRUE(scenes().switchScene("menu")) << "301 ms after the first";
  EXPECT_EQ(scenes().previousScene(), "home");

  // A 500 ms switch blocks for 600 ms.
  advance(400);
  ASSERT_TRUE(scenes().switchScene("login", "slideRight", nullptr, 500));
  advance(590);
  EXPECT_TRUE(scenes().transiting());
  EXPECT_FALSE(scenes().switchScene("home"));
  advance(10 + engine::Loop::kFrameMs);  // the guard ends on the first frame after 600 ms
  EXPECT_FALSE(scenes().transiting());
  EXPECT_TRUE(scenes().switchScene("home", 0));
}

TEST_F(ScenesTest, SwitchHandsParamsAndClosesThePopupFirst) {
  popups->openPlain();
  // Effect 0 means no effect. The checks below run without advancing the clock, so the popup must
  // be closed and the scene created and shown inside the call itself.
  ASSERT_TRUE(scenes().switchScene("tutorial", 0, Value{{"stepTuto", 1}}, 0));
  EXPECT_FALSE(popups->isOpen());
  EXPECT_EQ(library_.currentSceneName(), "tutorial");
  EXPECT_EQ(probe.events,
            (std::vector<std::string>{"tutorial create {\"stepTuto\":1}", "tutorial show {\"stepTuto\":1}"}));
  EXPECT_EQ(scenes().currentScene(), "tutorial");
  EXPECT_EQ(scenes().previousScene(), "");
}

TEST_F(ScenesTest, UnregisteredNameRunsTheGuardAndChangesNoScene) {
  ASSERT_TRUE(scenes().switchScene("home", 0));
  advance(400);
  // An unknown name still returns true and starts the guard, so the return value does not prove
  // that a scene opened.
  EXPECT_TRUE(scenes().switchScene("nowhere", 0));
  EXPECT_EQ(scenes().currentScene(), "home");
  // The previous name moves on even though the current one stays, so both now read "home".
  EXPECT_EQ(scenes().previousScene(), "home");
  EXPECT_TRUE(scenes().transiting());
  EXPECT_EQ(library_.currentSceneName(), "home");
  EXPECT_EQ(storedSeen(), Value::array({"home"}));
}

TEST_F(ScenesTest, ScenesSeenAreStoredOnceAndTheEighteenthAsksForTheTrotter) {
  const Value& registry = scenes().registry();
  std::vector<std::string> names;
  for (const auto& [name, module] : registry.items()) names.push_back(name);
  // Each step of 400 ms outlasts the 300 ms guard; a shorter one would make the next switch be
  // refused.
  for (std::size_t i = 0; i < 17; ++i) {
    ASSERT_TRUE(scenes().switchScene(names[i], 0));
    advance(400);
  }
  EXPECT_TRUE(achievements->asked.empty());
  EXPECT_EQ(storedSeen().size(), 17u);

  // One already seen: no change, no write.
  std::filesystem::remove(documents() / LocalStorage::kFileName);
  // With the file deleted beforehand, any write during this switch would bring it back.
  ASSERT_TRUE(scenes().switchScene(names[0], 0));
  advance(400);
  EXPECT_TRUE(storedSeen().is_null()) << "the store was not written";

  ASSERT_TRUE(scenes().switchScene(names[17], 0));
  advance(400);
  EXPECT_EQ(achievements->asked, std::vector<std::string>{"game_trotter"});
  ASSERT_TRUE(scenes().switchScene(names[18], 0));
  EXPECT_EQ(achievements->asked.size(), 2u) << "asked again for every further new name";
  // Twenty switches were made, but names[0] came up twice, so 19 names are held.
  EXPECT_EQ(scenes().scenesSeen().size(), 19u);
}

TEST_F(ScenesTest, RemovedSceneIsBuiltAgain) {
  ASSERT_TRUE(scenes().switchScene("avatar", 0));
  advance(400);
  ASSERT_TRUE(scenes().switchScene("options", 0));
  advance(400);
  EXPECT_EQ(probe.built, 2);
  scenes().removeScene("avatar");
  // Removing a name that is not registered must do no harm and leave the other scenes alone.
  scenes().removeScene("not_registered");
  ASSERT_TRUE(scenes().switchScene("avatar", 0));
  advance(400);
  // Two builds came from the first two switches. The third shows that the removed scene was not
  // reused.
  EXPECT_EQ(probe.built, 3);
}

TEST_F(ScenesTest, FactoryOfTheNameWinsOverTheFallback) {
  int homeBuilt = 0;
  scenes().setFactory("home", [&] {
    ++homeBuilt;
    return std::make_unique<engine::Scene>();
  });
  ASSERT_TRUE(scenes().switchScene("home", 0));
  EXPECT_EQ(homeBuilt, 1);
  EXPECT_EQ(probe.built, 0);
}

}  // namespace
}  // namespace vantrel
