/*
 * Checks the step that links a player's account before sharing, and the stories posted once that
 * step succeeds. The fixture logs an FBManager in to a fake network that records requests and
 * dialogs and replies with canned answers, while a recording UI plays the connection popup. A test
 * sets the popup's answer or the linked flag, starts a step or a story, calls settle() to let
 * pending work run, then reads ui.calls, story() or network.dialogs. Canned answers must be in
 * place before the story is published.
 */
#include <gtest/gtest.h>

#include "fake_social_network.hpp"
#include "online/facebook_connect.hpp"
#include "online/socializer.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

// The screens' side of the connection step: records, and closes the popup with the answer the test sets.
class RecordingConnectionUi final : public ConnectionUi {
 public:
  std::vector<std::string> calls;
  Value popupAnswer;      // what the "connection" popup closes with
  bool keepOpen = false;  // the player has not decided yet
  // The popup's callback, kept so that a test using keepOpen can close the popup later.
  std::function<void(const Value&)> close;
  Value shownError;

  void showLoading() override { calls.push_back("showLoading"); }
  void hideLoading() override { calls.push_back("hideLoading"); }
  // The callback is stored before it is called, so both ways work: answered at once with
  // popupAnswer, or left open until the test calls close.
  void openConnectionPopup(std::function<void(const Value&)> onClosed) override {
    calls.push_back("connection");
    close = std::move(onClosed);
    if (!keepOpen) close(popupAnswer);
  }
  void showError(const Value& error, const std::string& family, double fontSize,
                 std::function<void()> onClosed) override {
    // The cast gives "showError fbConnect 12"; to_string on the double itself would print
    // 12.000000. The error counts as closed at once, so the step can go on.
    calls.push_back("showError " + family + " " + std::to_string(static_cast<int>(fontSize)));
    shownError = error;
    onClosed();
  }
};

class SocialStepsTest : public OnlineFixture {
 protected:
  SocialStepsTest() : network(loop_) {
    // Prod and dev get different roots and files, so a story's address tells which of the two was
    // chosen.
    config()["facebook"]["prod"] = {
        {"id", "app-1"}, {"namespace", "vantrel"}, {"og_root", "https://og.prod/"}, {"og_file", "vtl.php"}};
    config()["facebook"]["dev"] = {
        {"id", "app-2"}, {"namespace", "vantrel"}, {"og_root", "https://og.dev/"}, {"og_file", "dev.php"}};
    client = std::make_unique<FBManager>(network, loop_, config(), *services_.log);
    // Logged in and settled here, so each test starts with a connected client.
    client->login([](bool, const engine::SocialEvent&) {});
    settle();
    // Publishing granted: every story is a graph post whose object the test reads.
    network.answers["me/permissions"] = R"({"data": [{"permission": "publish_actions", "status": "granted"}]})";
  }
  // Runs the connection step alone. The result stays "pending" if neither branch is called, which
  // tells a step that hangs from one that fails.
  std::string runStep(bool connected) {
    std::string outcome = "pending";
    Promise(loop_, facebookConnect([connected] { return connected; }, ui, *services_.log))
        .and_then([&](Deferred, const Values&) { outcome = "success"; },
                  [&](Deferred, const Values&) { outcome = "fail"; });
    settle();
    return outcome;
  }
  // Two views of the link: the Socializer sees connected or linked, while the step it starts sees
  // linked alone. Both are read through this at call time, so a test can link the account midway,
  // and the fixture must outlive the result.
  Socializer socializer(bool connected) {
    return Socializer(
        loop_, *client, config(), *services_.log, [this, connected] { return connected || linked; },
        [this] { return facebookConnect([this] { return linked; }, ui, *services_.log); });
  }
  // Finds the first story posted, or null. The pointer goes into network.requests, so read it
  // before that list changes.
  const FakeSocialNetwork::Sent* story() const {
    for (const auto& r : network.requests)
      if (r.path.rfind("me/vantrel:", 0) == 0) return &r;
    return nullptr;
  }

  FakeSocialNetwork network;
  std::unique_ptr<FBManager> client;
  RecordingConnectionUi ui;
  bool linked = false;
};

TEST_F(SocialStepsTest, TheConnectionStepLinksTheAccountOrFails) {
  EXPECT_EQ(runStep(true), "success");
  EXPECT_TRUE(ui.calls.empty()) << "a linked player sees no popup";
  struct Case {
    const char* name;
    Value answer;
    std::string outcome;
    std::vector<std::string> calls;
  };
  // Null and false both count as linked, while an object with a code fails the step. Of the two
  // failures, 208 shows an error and 101, the player's own choice, stays silent.
  const Case cases[] = {
      {"linked in the popup", Value(), "success", {"showLoading", "connection", "hideLoading"}},
      {"linked, answered false", false, "success", {"showLoading", "connection", "hideLoading"}},
      {"account of someone else",
       {{"code", 208}, {"error", "taken"}},
       "fail",
       {"showLoading", "connection", "hideLoading", "showError fbConnect 12"}},
      {"closed by the player", {{"code", 101}}, "fail", {"showLoading", "connection", "hideLoading"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.calls.clear();
    ui.popupAnswer = c.answer;
    EXPECT_EQ(runStep(false), c.outcome);
    EXPECT_EQ(ui.calls, c.calls);
  }
  // The last case shows no error, so shownError still holds the 208 of the case before it.
  EXPECT_EQ(ui.shownError["code"], 208);
}

TEST_F(SocialStepsTest, EachStoryKindPostsItsPageAndAction) {
  struct Case {
    const char* name;
    std::function<void(Socializer&)> publish;
    std::string path;
    std::string key;
    std::string page;
  };
  const Case cases[] = {{"won match", [](Socializer& s) { s.winMatch("g1", "u1", true); }, "me/vantrel:win", "game",
                         "https://og.prod/vtl.php?type=wongame&gameId=g1&userId=u1"},
                        {"lost match", [](Socializer& s) { s.winMatch("g1", "u1", false); }, "me/vantrel:play", "game",
                         "https://og.prod/vtl.php?type=playedgame&gameId=g1&userId=u1"},
                        {"level", [](Socializer& s) { s.levelUp("u1"); }, "me/vantrel:reach", "level",
                         "https://og.prod/vtl.php?type=reachedlevel&userId=u1"},
                        {"round", [](Socializer& s) { s.launchPlaylist("r7", "u1"); }, "me/vantrel:play", "playlist",
                         "https://og.prod/vtl.php?type=playedround&roundId=r7&userId=u1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // story() returns the first match, so without this each case would read the story of the first
    // one.
    network.requests.clear();
    Socializer s = socializer(true);
    c.publish(s);
    settle();
    const auto* sent = story();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->path, c.path);
    EXPECT_EQ(sent->method, "POST");
    // The page goes out twice, under the story's own key and under url.
    EXPECT_EQ(sent->params, (Value{{c.key, c.page}, {"url", c.page}, {"fb:explicitly_shared", "true"}}));
  }
}

TEST_F(SocialStepsTest, TheDevServerUsesTheDevStoryPages) {
  config()["parseServer"] = "dev";
  Socializer s = socializer(true);
  config()["parseServer"] = "prod";  // chosen once, when made
  // The address is og_root, then og_file, then the type and the given pairs in their order.
  EXPECT_EQ(s.storyAddress("wongame", {{"gameId", "g"}, {"userId", "u"}}),
            "https://og.dev/dev.php?type=wongame&gameId=g&userId=u");
}

TEST_F(SocialStepsTest, AnUnlinkedPlayerLinksFirstAndADeclineeSharesNothing) {
  ui.popupAnswer = Value{{"code", 101}};
  Socializer declined = socializer(false);
  declined.levelUp("u1");
  settle();
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"showLoading", "connection", "hideLoading"}));
  EXPECT_FALSE(story()) << "closing the popup publishes nothing";
  EXPECT_TRUE(network.dialogs.empty());

  ui.calls.clear();
  ui.keepOpen = true;
  Socializer linking = socializer(false);
  linking.levelUp("u1");
  settle();
  EXPECT_FALSE(story()) << "nothing before the account is linked";
  // Set before the popup closes, so that whatever asks after the closing finds the account linked.
  linked = true;
  // False is not a refusal here: as in the table of the connection step, it lets the story go on.
  ui.close(Value(false));
  settle();
  ASSERT_TRUE(story());
  EXPECT_EQ(story()->path, "me/vantrel:reach");
}

TEST_F(SocialStepsTest, WithoutThePublishPermissionTheStoryGoesToTheFeed) {
  // Replaces the granted permission set by the fixture. The story then becomes a feed dialog, with
  // the same page sent as its link.
  network.answers["me/permissions"] = R"({"data": [{"permission": "publish_actions", "status": "declined"}]})";
  network.dialogAnswers["feed"] = R"({"post_id": "1_2"})";
  Socializer s = socializer(true);
  s.winMatch("g1", "u1", true);
  settle();
  EXPECT_FALSE(story());
  ASSERT_EQ(network.dialogs.size(), 1u);
  EXPECT_EQ(network.dialogs[0].path, "feed");
  EXPECT_EQ(network.dialogs[0].params, (Value{{"link", "https://og.prod/vtl.php?type=wongame&gameId=g1&userId=u1"}}));
  EXPECT_TRUE(logged("Story answer"));
}

}  // namespace
}  // namespace vantrel::testing
