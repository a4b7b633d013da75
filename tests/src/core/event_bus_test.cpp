/*
 * Checks the event bus and the back key routing, both of which call registered handlers. The bus
 * half subscribes callbacks to topics, fires them and removes them, also from inside a running
 * callback and after the bus is destroyed. The back key half sends keys through the loop and
 * watches who reacts: an open popup, the handlers of the current scene, or nobody while a scene
 * switch runs. Those tests share a list of handler names in the order they ran, and move time by
 * hand to get past the switch guard.
 */
#include "core/event_manager.hpp"
#include "core/keys_manager.hpp"
#include "core/scenes.hpp"

#include "core_fixture.hpp"
#include "shell_fakes.hpp"

namespace vantrel {
namespace {

class EventBusTest : public testing::CoreFixture {};

TEST_F(EventBusTest, SubscribersHearTheirTopicUntilTheyUnsubscribe) {
  EventManager bus(services_.random);
  std::vector<std::string> heard;
  Subscription a =
      bus.subscribe("system", [&](const Values& v) { heard.push_back("a:" + v.at(0)["type"].get<std::string>()); });
  // The returned subscription is dropped here, yet the callback is still called below, so a
  // subscription has to be ended explicitly and does not end with its handle.
  bus.subscribe("system", [&](const Values&) { heard.push_back("b"); });
  bus.subscribe("other", [&](const Values&) { heard.push_back("other"); });
  EXPECT_EQ(a.name, "system");
  EXPECT_EQ(a.id.size(), 36u);

  bus.fire("system", {Value{{"type", "applicationResume"}}});
  // Sorting keeps the check independent of the order in which the two subscribers ran.
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{"a:applicationResume", "b"}));

  heard.clear();
  a.unsubscribe();
  bus.fire("system", {Value{{"type", "applicationStart"}}});
  EXPECT_EQ(heard, std::vector<std::string>{"b"});

  bus.fire("nobody");              // a topic without subscribers does nothing
  bus.unsubscribe("nobody", "x");  // nor does an unknown topic or id
  bus.unsubscribe("system", "x");
  EXPECT_EQ(bus.subscriberCount("system"), 1u);
}

TEST_F(EventBusTest, CallbacksMayRemoveSubscriptionsWhileTheTopicFires) {
  EventManager bus(services_.random);
  int calls = 0;
  std::vector<Subscription> subs;
  // Whichever runs first removes every subscription, itself included: only one runs.
  for (int i = 0; i < 3; ++i) {
    subs.push_back(bus.subscribe("t", [&](const Values&) {
      // The callbacks capture the list by reference, so although they are created while it is
      // still filling, the one that runs sees all three entries. The bus has to cope with its
      // subscriber list emptying in the middle of a fire.
      ++calls;
      for (const auto& s : subs) s.unsubscribe();
    }));
  }
  bus.fire("t");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bus.subscriberCount("t"), 0u);
  // A subscription that outlives its bus unsubscribes harmlessly.
  Subscription orphan;
  {
    EventManager gone(services_.random);
    // The handle is assigned to a variable outside the block, and the bus is destroyed at the
    // closing brace.
    orphan = gone.subscribe("t", [](const Values&) {});
  }
  orphan.unsubscribe();
}

// The back key: the popup first, then every handler of the current scene.
class BackKeyTest : public testing::CoreFixture {
 protected:
  // The order matters: the popups go into the shell before the keys manager is built from it, and
  // the scenes must exist because the manager receives them as a plain pointer.
  BackKeyTest() {
    popups = std::make_shared<testing::FakePopups>();
    services_.shell.popups = popups;
    services_.scenes = std::make_shared<Scenes>(loop_, nullptr,
                                                Value{{"home", "scripts.scenes.home"}, {"menu", "scripts.scenes.menu"}},
                                                scenesContextOf(services_));
    services_.keysManager =
        std::make_shared<KeysManager>(loop_, services_.config, log(), services_.shell, services_.scenes.get());
  }
  // Moves to a scene and lets its switch guard end.
  void openScene(const std::string& name) {
    ASSERT_TRUE(services_.scenes->switchScene(name, 0));
    // Without this wait the guard would still be active and the next back key would be ignored, as
    // the switch test below shows.
    advance(400);
  }
  KeysManager& keys() { return *services_.keysManager; }

  std::shared_ptr<testing::FakePopups> popups;
  std::vector<std::string> ran;
};

TEST_F(BackKeyTest, RoutesToThePopupFirstThenToEveryHandlerOfTheCurrentScene) {
  keys().subscribe("home", [&] { ran.push_back("home 1"); });
  keys().subscribe("menu", [&] { ran.push_back("menu"); });
  keys().subscribe("home", [&] { ran.push_back("home 2"); });
  openScene("home");

  popups->openPlain();
  EXPECT_TRUE(loop_.emitKey("back", "up"));
  EXPECT_FALSE(popups->isOpen());
  EXPECT_TRUE(ran.empty()) << "the popup took the key";

  EXPECT_TRUE(loop_.emitKey("back", "up"));
  EXPECT_EQ(ran, (std::vector<std::string>{"home 1", "home 2"})) << "registration order, current scene only";

  ran.clear();
  openScene("menu");
  EXPECT_TRUE(loop_.emitKey("d", "up")) << "d stands in for back";
  EXPECT_EQ(ran, std::vector<std::string>{"menu"});
}

TEST_F(BackKeyTest, IsAlwaysConsumedButIgnoredDuringASwitchAndOtherKeysPassThrough) {
  keys().subscribe("home", [&] { ran.push_back("home"); });
  openScene("menu");
  EXPECT_TRUE(loop_.emitKey("back", "up")) << "no handler for the scene: still consumed";
  EXPECT_TRUE(ran.empty());

  ASSERT_TRUE(services_.scenes->switchScene("home", 0));
  // The count is taken after the switch has begun, so the later comparison covers just the one key
  // sent while it runs.
  const int asked = popups->backKeys;
  EXPECT_TRUE(loop_.emitKey("back", "up"));
  EXPECT_TRUE(ran.empty()) << "ignored while the switch runs";
  EXPECT_EQ(popups->backKeys, asked) << "not even the popup is asked";
  advance(400);
  EXPECT_TRUE(loop_.emitKey("back", "up"));
  EXPECT_EQ(ran, std::vector<std::string>{"home"});

  // The return value tells whether the key was consumed. Pressing back down and releasing another
  // key both give false and leave the handlers alone.
  EXPECT_FALSE(loop_.emitKey("back", "down"));
  EXPECT_FALSE(loop_.emitKey("a", "up"));
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(BackKeyTest, HandlerOfARemovedSceneIsSkipped) {
  auto view = std::make_shared<int>(0);
  // The shared view is passed as the owner of the handler, while the lambda holds a raw pointer
  // that does not keep the view alive. Once the owner is gone the manager must skip the handler,
  // yet still run the plain one, which has no owner.
  keys().subscribe(
      "home", [&, raw = view.get()] { ran.push_back("view " + std::to_string(*raw)); }, view);
  keys().subscribe("home", [&] { ran.push_back("plain"); });
  openScene("home");
  view.reset();  // the scene's view is gone; its handler would read freed memory
  loop_.emitKey("back", "up");
  EXPECT_EQ(ran, std::vector<std::string>{"plain"});
}

TEST_F(BackKeyTest, AppleDevicesOutsideTheSimulatorDoNotListen) {
  config()["android"] = false;
  config()["apple"] = true;
  config()["simulator"] = false;
  KeysManager apple(loop_, config(), log(), services_.shell, services_.scenes.get());
  EXPECT_FALSE(apple.listening());
  config()["simulator"] = true;
  // A second manager is built after the flag changes, so the check does not rely on the first one
  // noticing the change.
  KeysManager simulator(loop_, config(), log(), services_.shell, services_.scenes.get());
  EXPECT_TRUE(simulator.listening());
}

}  // namespace
}  // namespace vantrel
