/*
 * Drives the popup manager with a tiny popup and a layout written on the spot, stepping the
 * harness clock to look at each stage of opening, hiding and switching. A popup name leads through
 * the registry to a registered builder, the built popup takes its layout from the written
 * resource, and the values given to hide come back through the Answers callback once the fade-out
 * is over. The manager's current popup and its transiting flag are the state that the tests share
 * with it. Builders, registry and layout are set up before the first show. Timed checks sit just
 * before and just after the moment a change is due.
 */
#include "core/keys_manager.hpp"
#include "popup_fixture.hpp"

namespace vantrel::testing {
namespace {

// The smallest popup that follows the contract; answers what its test hands to hide.
class ProbePopup : public Popup {
 public:
  // create() is virtual but called from the constructor, so it runs this class's version even if a
  // subclass overrides it. The flag is set first, so it is already in place while the popup is
  // being made.
  ProbePopup(const PopupContext& context, bool waitBeforeHide) : Popup(context) {
    noHideTransition = waitBeforeHide;
    create();
  }
  // The name must match the layout that SetUp writes as probe_popup, and it is set before
  // _create() runs.
  void create() override {
    frameGroup = "probe_popup";
    _create();
  }
  // The inner _show takes the callbacks first and the data last, the reverse of this signature.
  // The callbacks arrive by value, so they can be moved on.
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override {
    _show(std::move(onShown), std::move(onHidden), data);
  }
};

// Offers three names: probe hides at once, slow waits before its fade, and later points to a class
// that is not registered here.
class PopupManagerTest : public PopupFixture {
 protected:
  void SetUp() override {
    // Both builders make the same class and differ only in the wait flag, so a difference between
    // probe and slow comes from that flag alone.
    PopupManager::registerClass("ProbePopup",
                                [](const PopupContext& c) { return std::make_shared<ProbePopup>(c, false); });
    PopupManager::registerClass("SlowProbePopup",
                                [](const PopupContext& c) { return std::make_shared<ProbePopup>(c, true); });
    startPopups("iphone5", {}, {{"probe", "ProbePopup"}, {"slow", "SlowProbePopup"}, {"later", "NotBuiltYetPopup"}});
    // Rectangles are placed by their centre: the overlay at 160, 284 with size 320 by 568 covers
    // the whole iphone5 screen. The card sits at 0, 0 inside popup_group, so it spans x 60 to 260
    // and y 234 to 334, which leaves the corners to the overlay.
    writeLayout("probe_popup", "iphone5",
                {{"content",
                  {{{"_name", "overlay"},
                    {"_type", "rect"},
                    {"x", 160},
                    {"y", 284},
                    {"w", 320},
                    {"h", 568},
                    {"color", {0, 0, 0, 0.5}}},
                   {{"_name", "popup_group"}, {"_type", "group"}, {"x", 160}, {"y", 284}},
                   {{"_name", "card"},
                    {"_type", "rect"},
                    {"_group", "popup_group"},
                    {"x", 0},
                    {"y", 0},
                    {"w", 200},
                    {"h", 100},
                    {"color", {1, 1, 1}}}}}});
  }
};

TEST_F(PopupManagerTest, RegistryKeepsOnlyBuiltClasses) {
  EXPECT_TRUE(manager->isRegistered("probe"));
  EXPECT_FALSE(manager->isRegistered("later"));
  // A name without a class and a name that is not in the registry end alike: null comes back, and
  // neither a current popup nor a running transition is left behind.
  EXPECT_EQ(manager->show("later"), nullptr);
  EXPECT_EQ(manager->show("nothing"), nullptr);
  EXPECT_EQ(manager->currentPopup(), nullptr);
  EXPECT_FALSE(manager->transiting());

  // Valid JSON of the wrong shape, a list, is refused just like a missing file. A second manager
  // is used so that its registry starts empty.
  writeResource("data/bad.json", "[1, 2, 3]");
  PopupManager other(popupContextOf(services_));
  EXPECT_FALSE(other.loadRegistry("data/bad.json"));
  EXPECT_FALSE(other.loadRegistry("data/missing.json"));
  EXPECT_TRUE(other.registry().empty());
}

TEST_F(PopupManagerTest, LifecycleHandsTheAnswerOverOnce) {
  Answers answers;
  auto popup = manager->show("probe", {}, answers.callback());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(manager->currentPopup(), popup.get());
  EXPECT_TRUE(manager->transiting());
  EXPECT_TRUE(popup->active);
  // Opening starts from alpha 0 and reaches 1 within 250 ms; until then the manager counts as
  // transiting.
  EXPECT_DOUBLE_EQ(popup->group->alpha, 0);
  harness().advance(250);
  EXPECT_FALSE(manager->transiting());
  EXPECT_DOUBLE_EQ(popup->group->alpha, 1);

  EXPECT_TRUE(popup->hide({Value(2), Value("why")}));
  // The second call returns false and its 3 is dropped; the values of the first call are the ones
  // delivered.
  EXPECT_FALSE(popup->hide({Value(3)})) << "already hiding";
  EXPECT_FALSE(popup->active);
  harness().advance(100);
  EXPECT_TRUE(answers.calls.empty()) << "the answer waits for the fade-out";
  // 100 + 150 = 250 ms after hide the fade is over: the callback has run, the scene filler is
  // released and the manager has no current popup. The test's own shared pointer keeps the popup
  // readable.
  harness().advance(150);
  ASSERT_EQ(answers.calls.size(), 1u);
  EXPECT_EQ(answers.calls[0], (Values{2, "why"}));
  EXPECT_EQ(popup->sceneFiller, nullptr);
  EXPECT_EQ(manager->currentPopup(), nullptr);
  EXPECT_FALSE(popup->hide());
  harness().advance(1000);
  EXPECT_EQ(answers.calls.size(), 1u);
}

TEST_F(PopupManagerTest, NoHideTransitionWaitsASecondBeforeTheFade) {
  Answers answers;
  auto popup = manager->show("slow", {}, answers.callback());
  harness().advance(250);
  // Measured from this hide: at 990 ms the card is still opaque, at 1090 ms it is fading but
  // unanswered, and at 1240 ms the answer is in. The callback thus waits for both the pause and
  // the fade.
  popup->hide({Value(1)});
  harness().advance(990);
  EXPECT_DOUBLE_EQ(popup->group->alpha, 1) << "still fully shown during the wait";
  EXPECT_TRUE(answers.calls.empty());
  harness().advance(100);
  EXPECT_LT(popup->group->alpha, 1);
  EXPECT_TRUE(answers.calls.empty());
  harness().advance(150);
  ASSERT_EQ(answers.calls.size(), 1u);
  EXPECT_EQ(answers.calls[0], (Values{1}));
}

TEST_F(PopupManagerTest, AnyHideClearsTheCurrentPopup) {
  Answers first, second;
  auto a = manager->show("probe", {}, first.callback());
  harness().advance(250);
  auto b = manager->show("probe", {}, second.callback());
  EXPECT_EQ(manager->currentPopup(), b.get()) << "the newer one is current, both are open";
  harness().advance(250);
  // Hiding the older popup clears the manager's current pointer even though that pointer names b.
  // With no current popup, backKey() returns false and b stays open and unanswered.
  a->hide();
  harness().advance(250);
  EXPECT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(manager->currentPopup(), nullptr);
  EXPECT_TRUE(b->active) << "still on screen";
  EXPECT_FALSE(manager->backKey()) << "the back key no longer reaches it";
  EXPECT_TRUE(second.calls.empty());
}

TEST_F(PopupManagerTest, CloseCurrentPopupAnswersNothing) {
  EXPECT_FALSE(manager->closeCurrentPopup());
  Answers answers;
  manager->show("probe", {}, answers.callback());
  harness().advance(250);
  // The callback still runs on this path, with an empty list of values, so a caller has to cope
  // with an answer that holds nothing.
  EXPECT_TRUE(manager->closeCurrentPopup());
  EXPECT_TRUE(manager->transiting());
  harness().advance(300);
  ASSERT_EQ(answers.calls.size(), 1u);
  EXPECT_TRUE(answers.calls[0].empty());
  EXPECT_FALSE(manager->transiting());
  EXPECT_EQ(manager->currentPopup(), nullptr);
}

TEST_F(PopupManagerTest, SwitchIsRefusedWhileTransitingAndWaitsForTheFade) {
  Answers first, second;
  manager->show("probe", {}, first.callback());
  // A refused switch is not queued: a full second later neither callback has run and the first
  // popup is still open.
  EXPECT_FALSE(manager->switchPopup("probe", {}, second.callback())) << "still fading in";
  harness().advance(1000);
  EXPECT_TRUE(second.calls.empty());
  EXPECT_TRUE(first.calls.empty()) << "the refused switch left the first one alone";

  // Held weakly: the freed card's address may well be reused by the next one.
  std::weak_ptr<Popup> before = manager->currentPopup()->weak_from_this();
  ASSERT_TRUE(manager->switchPopup("probe", {}, second.callback()));
  // 240 ms after the switch the old card has answered but nothing is current; at 260 ms the next
  // one is there. The two steps close in on the 50 ms gap after the fade.
  harness().advance(240);
  ASSERT_EQ(first.calls.size(), 1u);
  EXPECT_TRUE(first.calls[0].empty());
  EXPECT_EQ(manager->currentPopup(), nullptr) << "the next one opens only after fade + 50 ms";
  harness().advance(20);
  ASSERT_NE(manager->currentPopup(), nullptr);
  EXPECT_NE(manager->currentPopup(), before.lock().get()) << "a new card, not the first one again";
}

// The switch does not wait for the extra second of a slow popup. The new card is current after 260
// ms, while the old one only finishes hiding within the following 1000 ms and then resets the
// current popup.
TEST_F(PopupManagerTest, SwitchAfterASlowHideShowsTheNextOverTheLeavingCard) {
  auto slow = manager->show("slow");
  harness().advance(250);
  ASSERT_TRUE(manager->switchPopup("probe"));
  harness().advance(260);
  ASSERT_NE(manager->currentPopup(), nullptr);
  EXPECT_NE(manager->currentPopup(), slow.get());
  EXPECT_DOUBLE_EQ(slow->group->alpha, 1) << "the slow card is still waiting to fade";
  harness().advance(1000);
  EXPECT_EQ(manager->currentPopup(), nullptr) << "its late hide clears the newer current popup";
}

TEST_F(PopupManagerTest, BackKeyGoesToThePopupFirst) {
  KeysManager keys(harness().app().loop(), config(), *services_.log, services_.shell, services_.scenes.get());
  int sceneHandlers = 0;
  keys.subscribe("", [&] { ++sceneHandlers; });
  Answers answers;
  manager->show("probe", {}, answers.callback());
  harness().advance(250);
  // The first press is used up by the popup, so the subscribed handler stays at 0. After 300 ms
  // the popup is gone and the second press reaches the handler.
  EXPECT_TRUE(keys.onBackKey());
  EXPECT_EQ(sceneHandlers, 0);
  harness().advance(300);
  EXPECT_EQ(answers.calls.size(), 1u);
  EXPECT_TRUE(keys.onBackKey());
  EXPECT_EQ(sceneHandlers, 1);
}

TEST_F(PopupManagerTest, OverlaySwallowsTapsAndAndroidLowersTheCard) {
  int below = 0;
  auto under = harness().app().display().newRect(nullptr, 160, 284, 320, 568);
  under->addTapListener([&](const engine::TapEvent&) {
    ++below;
    return true;
  });
  harness().tap(20, 20);
  EXPECT_EQ(below, 1);
  auto popup = manager->show("probe");
  harness().advance(250);
  // The point 20, 20 is outside the card but inside the overlay. The same tap reached the
  // rectangle below before the popup opened, so a count that stays at 1 means the overlay took it.
  harness().tap(20, 20);
  EXPECT_EQ(below, 1);
  EXPECT_DOUBLE_EQ(popup->sceneFiller->getGroup("popup_group")->y, 284);

  // The setting is picked up by the next popup without a new manager: the group moves from 284 to
  // 304, 20 lower. It is read straight after show, so the shift does not depend on the clock.
  config()["android"] = true;
  auto lowered = manager->show("probe");
  EXPECT_DOUBLE_EQ(lowered->sceneFiller->getGroup("popup_group")->y, 304);
}

}  // namespace
}  // namespace vantrel::testing
