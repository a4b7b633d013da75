/*
 * Drives FBManager against FakeSocialNetwork and checks what it sends, what it keeps and what its
 * callers hear. The fake records each call and posts its events to the loop, so a test makes a
 * call, lets settle() or advance() run the loop, and then checks the result. Answers are either
 * set beforehand by path or dialog name, or sent by hand with a call id to control their order.
 * FBManagerTest starts without a log-in, while ConnectedFBManagerTest logs in first. Several tests
 * build a further manager on the same network; its log-in takes over the network's single
 * listener.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "fake_social_network.hpp"
#include "online/fb_manager.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

// Holds three shapes of friend: a complete one, one with a numeric id and no picture, and one
// without an id. The client is expected to give two entries, with 202 turned into the string
// "202", the missing picture into an empty address and the last entry dropped. The empty paging
// object means there is no further page.
constexpr const char* kFriends = R"({"data": [
  {"id": "101", "name": "Ann", "picture": {"data": {"url": "https://pics/ann.jpg"}}},
  {"id": 202, "name": "Bob"},
  {"name": "no id"}], "paging": {}})";

class FBManagerTest : public OnlineFixture {
 protected:
  FBManagerTest() : network(loop_), client(network, loop_, config(), *services_.log) {
    // The id is written after client has been constructed, and the log-in test expects it, so the
    // client has to read this setting later than its constructor.
    config()["facebook"]["prod"]["id"] = "app-123";
  }

  // Records the latest answer and how many came. The callback captures this, so the object must
  // stay in place until the loop has delivered every answer it waits for.
  struct FriendsHeard {
    int calls = 0;
    bool isError = false;
    Value result;
    FBManager::FriendsCallback callback() {
      return [this](bool error, const Value& v) {
        ++calls;
        isError = error;
        result = v;
      };
    }
  };

  // Declared before client because members are built in this order and client's constructor takes
  // the network by reference.
  FakeSocialNetwork network;
  FBManager client;
};

TEST_F(FBManagerTest, LoginAsksTheBasePermissionsAndReportsTheOutcome) {
  struct Case {
    const char* name;
    engine::SocialEvent answer;
    bool isError;
  };
  const Case cases[] = {{"granted", FakeSocialNetwork::success(), false},
                        {"refused", FakeSocialNetwork::refusal(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    network.loginAnswer = c.answer;
    int calls = 0;
    // Starts as the opposite of the expected value, so a callback that leaves it untouched can't
    // pass the check.
    bool isError = !c.isError;
    std::string token;
    client.login(
        [&](bool error, const engine::SocialEvent& event) {
          ++calls;
          isError = error;
          token = event.token;
        },
        {"email"});
    EXPECT_EQ(calls, 0) << "never inside the call";
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(isError, c.isError);
    if (!c.isError) {
      EXPECT_EQ(token, FakeSocialNetwork::kToken);
    }
    EXPECT_EQ(network.appIds.back(), "app-123");
    // The two base permissions come first and the caller's extras follow; other tests rely on this
    // when they look at the last entry.
    EXPECT_EQ(network.permissions.back(), (std::vector<std::string>{"public_profile", "user_friends", "email"}));
  }
  // The access token goes to the caller but must not show up in any log line.
  for (const auto& line : lines) EXPECT_EQ(line.find(FakeSocialNetwork::kToken), std::string::npos) << line;
}

TEST_F(FBManagerTest, PlayingFriendsAreAskedOnceAndKeptForTheRun) {
  // The loop hasn't run yet, so both questions below are asked while the log-in is still pending.
  // They must share one request and still be answered separately.
  client.login([](bool, const engine::SocialEvent&) {});
  network.answers["me/friends"] = kFriends;
  FriendsHeard first, second, later;
  client.getPlayingFriends(first.callback());
  client.getPlayingFriends(second.callback());
  settle();
  ASSERT_EQ(network.requests.size(), 1u);
  EXPECT_EQ(network.requests[0].path, "me/friends");
  for (const FriendsHeard* heard : {&first, &second}) {
    EXPECT_EQ(heard->calls, 1);
    EXPECT_FALSE(heard->isError);
    EXPECT_EQ(heard->result,
              (Value::array({
                  {{"id", "101"}, {"name", "Ann"}, {"picture", {{"data", {{"url", "https://pics/ann.jpg"}}}}}},
                  {{"id", "202"}, {"name", "Bob"}, {"picture", {{"data", {{"url", ""}}}}}},
              })));
  }
  client.getPlayingFriends(later.callback());
  EXPECT_EQ(later.calls, 0) << "a kept list still answers on a later turn";
  settle();
  EXPECT_EQ(later.calls, 1);
  EXPECT_EQ(later.result, first.result);
  EXPECT_EQ(network.requests.size(), 1u);

  // A log-out forgets the list: the next account asks again.
  client.logout();
  // The kept list goes at once, before any log-out event has come from the network.
  EXPECT_EQ(network.logouts, 1);
  EXPECT_FALSE(client.playingFriends());
  client.getPlayingFriends(later.callback());
  settle();
  EXPECT_EQ(network.requests.size(), 2u);
}

TEST_F(FBManagerTest, AFailedListIsReportedAndAskedAgainNextTime) {
  client.login([](bool, const engine::SocialEvent&) {});
  network.failures["me/invitable_friends"] = R"({"error": {"message": "denied"}})";
  FriendsHeard heard;
  client.getInvitableFriends(heard.callback());
  settle();
  EXPECT_EQ(heard.calls, 1);
  EXPECT_TRUE(heard.isError);
  // On failure the result is the network's raw text held as a JSON string, not the parsed object.
  EXPECT_EQ(heard.result, R"({"error": {"message": "denied"}})");
  EXPECT_FALSE(client.invitableFriends());
  // The fake looks a path up in both maps, so an entry left in failures would send an error as
  // well as the good answer.
  network.failures.clear();
  network.answers["me/invitable_friends"] = kFriends;
  client.getInvitableFriends(heard.callback());
  settle();
  EXPECT_FALSE(heard.isError);
  EXPECT_EQ(network.requests.size(), 2u);
}

// Leaves "me" unanswered while a friends request sent after it completes, then lets the time limit
// pass. The profile caller must get a failure object with "timeout", and the friends caller must
// not hear a second time.
TEST_F(FBManagerTest, ARequestThatNeverAnswersTimesOutWithoutHoldingOthersBack) {
  client.login([](bool, const engine::SocialEvent&) {});
  int profiles = 0;
  Value failure;
  client.getProfile([&](const Value&) { ++profiles; }, [&](const Value& f) { failure = f; });  // "me" never answers
  FriendsHeard friends;
  client.getPlayingFriends(friends.callback());
  settle();
  ASSERT_EQ(network.requests.size(), 2u) << "concurrent requests go out together";
  // Requests are recorded in sending order: index 0 is the profile and index 1 the friend list,
  // which is answered first.
  network.answer(network.requests[1].id, kFriends);
  settle();
  EXPECT_EQ(friends.calls, 1);
  EXPECT_FALSE(friends.isError);
  advance(FBManager::kRequestTimeoutMs);
  EXPECT_EQ(profiles, 0);
  EXPECT_EQ(failure["isError"], true) << "the caller hears of the failure";
  EXPECT_EQ(failure["errorMessage"], "timeout");

  // The late profile finds nobody waiting and changes nothing.
  network.answer(network.requests[0].id, R"({"id": "555", "name": "Me"})");
  settle();
  EXPECT_EQ(profiles, 0);
  EXPECT_EQ(friends.calls, 1);
  EXPECT_TRUE(logged("dropped"));
}

TEST_F(FBManagerTest, TheProfileArrivesDecoded) {
  client.login([](bool, const engine::SocialEvent&) {});
  network.answers["me"] = R"({"id": "555", "name": "Me"})";
  Value profile;
  client.getProfile([&](const Value& p) { profile = p; });
  settle();
  EXPECT_EQ(profile["id"], "555");
}

// Connects the client and drops what that cost, so a test sees only its own calls.
class ConnectedFBManagerTest : public FBManagerTest {
 protected:
  ConnectedFBManagerTest() {
    config()["facebook"]["prod"]["namespace"] = "vantrel";
    client.login([](bool, const engine::SocialEvent&) {});
    settle();
    // The log-in above recorded its own permission list. Clearing it lets a later size of 1 mean
    // exactly one further log-in.
    network.permissions.clear();
  }
  // Answers "me/permissions" (the latest one asked) with the given statuses.
  void answerPermissions(const Value& statuses) {
    Value data = Value::array();
    for (const auto& [name, status] : statuses.items()) data.push_back({{"permission", name}, {"status", status}});
    ASSERT_FALSE(network.requests.empty());
    ASSERT_EQ(network.requests.back().path, "me/permissions");
    network.answer(network.requests.back().id, Value{{"data", data}}.dump());
    settle();
  }
};

// 120 ids are cut from the front into groups of fifty and sent in reverse: 101 to 120, then 51 to
// 100, then 1 to 50. The queue of invitation lists keeps that sending order.
TEST_F(ConnectedFBManagerTest, InvitationsGoOutInBatchesOfFiftyTheLastFirst) {
  Value ids = Value::array();
  for (int i = 1; i <= 120; ++i) ids.push_back(std::to_string(i));
  std::vector<Value> answered;
  // The last argument turns text keys into words. Wrapping the key in angle brackets shows that
  // both title and message went through it.
  FBManager words(network, loop_, config(), *services_.log, [](const std::string& key) { return "<" + key + ">"; });
  // This log-in makes words the network's listener in place of client, so the dialog answers below
  // reach the manager that opened the dialogs.
  words.login([](bool, const engine::SocialEvent&) {});
  settle();
  EXPECT_TRUE(words.inviteFriends(ids, {{"title", "send_lives"}, {"message", "fb_send_live_message"}},
                                  [&](const engine::SocialEvent&, const Value& list) { answered.push_back(list); }));
  auto range = [](int from, int to) {
    Value list = Value::array();
    for (int i = from; i <= to; ++i) list.push_back(std::to_string(i));
    return list;
  };
  ASSERT_EQ(network.dialogs.size(), 3u);
  const Value expected[] = {range(101, 120), range(51, 100), range(1, 50)};
  for (std::size_t i = 0; i < 3; ++i) {
    const engine::Json& params = network.dialogs[i].params;
    EXPECT_EQ(network.dialogs[i].path, "apprequests");
    std::string to;
    // Joins the ids with commas and puts none before the first, giving "101,102" and so on up to
    // 120 for the first dialog.
    for (const Value& id : expected[i]) to += (to.empty() ? "" : ",") + id.get<std::string>();
    EXPECT_EQ(params["to"], to) << i;
    EXPECT_EQ(params["title"], "<send_lives>");
    EXPECT_EQ(params["message"], "<fb_send_live_message>");
    EXPECT_EQ(params["data"], "invite_friends");
    EXPECT_EQ(params["frictionless"], "1");
  }
  EXPECT_EQ(std::vector<Value>(words.inviteLists().begin(), words.inviteLists().end()),
            std::vector<Value>(std::begin(expected), std::end(expected)));

  // Each dialog answers with its own ids, whatever order the results come in.
  network.answerDialog(network.dialogs[2].id, R"({"request": "9", "to": []})");
  // A dialog that closes without any text still answers its caller with its list and takes that
  // list off the queue. Only the middle batch is left.
  network.answerDialog(network.dialogs[0].id, std::nullopt);
  settle();
  ASSERT_EQ(answered.size(), 2u);
  EXPECT_EQ(answered[0], expected[2]);
  EXPECT_EQ(answered[1], expected[0]);
  ASSERT_EQ(words.inviteLists().size(), 1u);
  EXPECT_EQ(words.inviteLists().front(), expected[1]);
}

TEST_F(ConnectedFBManagerTest, ThePickerDialogAnswersWithTheOldestQueuedList) {
  EXPECT_FALSE(client.showInviteFriendsDialog(nullptr));
  EXPECT_TRUE(network.dialogs.empty());
  Value ids = Value::array();
  for (int i = 1; i <= 60; ++i) ids.push_back(std::to_string(i));
  std::vector<Value> heard;
  auto hear = [&](const engine::SocialEvent&, const Value& list) { heard.push_back(list); };
  // Sixty ids make two lists, 51 to 60 and then 1 to 50. No dialog answer is set, so both stay
  // queued and the ten-id list is the oldest.
  client.inviteFriends(ids, {{"title", "t"}, {"message", "m"}}, hear);
  ASSERT_EQ(client.inviteLists().size(), 2u);
  // Taken as a copy, since the picker's answer removes the front entry from the queue.
  const Value oldest = client.inviteLists().front();
  ASSERT_TRUE(client.showInviteFriendsDialog(hear));
  // This reference points into the vector of dialogs and holds only because no further dialog is
  // opened while it is in use.
  const auto& picker = network.dialogs.back();
  EXPECT_EQ(picker.path, "apprequests");
  EXPECT_EQ(picker.params, (engine::Json{{"app_id", "app-123"}, {"message", "Invite Friends"}}));
  network.answerDialog(picker.id, R"({"request": "7"})");
  settle();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], oldest);
  EXPECT_EQ(client.inviteLists().size(), 1u) << "that list leaves the queue";
}

TEST_F(ConnectedFBManagerTest, TheDirectReadsAndTheCelebration) {
  // The direct read goes out as it is and keeps nothing.
  EXPECT_FALSE(client.requestInvitableFriends(nullptr));
  std::optional<std::string> direct;
  EXPECT_TRUE(client.requestInvitableFriends([&](const engine::SocialEvent& e) { direct = e.response; }));
  ASSERT_EQ(network.requests.back().path, "me/invitable_friends");
  network.answer(kFriends);
  settle();
  EXPECT_EQ(direct, std::string(kFriends));
  EXPECT_FALSE(client.invitableFriends().has_value());

  // requestFriends keeps the list as getInvitableFriends does.
  EXPECT_TRUE(client.requestFriends());
  ASSERT_EQ(network.requests.back().path, "me/invitable_friends");
  network.answer(kFriends);
  settle();
  ASSERT_TRUE(client.invitableFriends().has_value());
  // kFriends has three entries, but the one without an id isn't kept.
  EXPECT_EQ(client.invitableFriends()->size(), 2u);

  // The celebration reads the permissions first, then posts the page as the victory.
  EXPECT_FALSE(client.customShare(""));
  const std::size_t before = network.requests.size();
  EXPECT_TRUE(client.customShare("https://og.prod/vtl.php?type=wongame"));
  ASSERT_EQ(network.requests.size(), before + 1);
  EXPECT_EQ(network.requests.back().path, "me/permissions");
  // An empty permission list is enough for the post to follow: this path waits for the answer but
  // doesn't need a grant in it.
  network.answer(R"({"data": []})");
  settle();
  ASSERT_EQ(network.requests.size(), before + 2);
  EXPECT_EQ(network.requests.back().path, "me/games.celebrate");
  EXPECT_EQ(network.requests.back().method, "POST");
  EXPECT_EQ(network.requests.back().params, (engine::Json{{"victory", "https://og.prod/vtl.php?type=wongame"}}));
}

TEST(FBManagerParams, OnlyConnectAddressesAreSplitIntoTheirQuery) {
  using Map = std::map<std::string, std::string>;
  // A piece is split at its first "=", so "a=1=2" gives a the value "1=2". A piece without "="
  // gets an empty value, the gap in "&&" adds nothing, and percent codes stay as they are. An
  // address with another scheme gives an empty map even if it has a query.
  const std::pair<const char*, Map> cases[] = {
      {"fbconnect://success?request=123&to%5B0%5D=9&flag", {{"request", "123"}, {"to%5B0%5D", "9"}, {"flag", ""}}},
      {"fbconnect://success?a=1=2&&b=", {{"a", "1=2"}, {"b", ""}}},
      {"fbconnect://cancel", {}},
      {"https://example.org/?request=123", {}},
      {"", {}},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(FBManager::parseParams(address), expected) << address;
}

TEST_F(ConnectedFBManagerTest, AnEmptyInvitationAnswersOnTheNextTurnWithoutADialog) {
  int calls = 0;
  Value list;
  // The false result says that no dialog was opened, yet the callback still runs once. A caller
  // that also handles the false result itself would therefore act twice.
  EXPECT_FALSE(client.inviteFriends(Value::array(), {{"title", "t"}, {"message", "m"}},
                                    [&](const engine::SocialEvent&, const Value& ids) {
                                      ++calls;
                                      list = ids;
                                    }));
  EXPECT_EQ(calls, 0);
  settle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(list, Value::array());
  EXPECT_TRUE(network.dialogs.empty());
}

TEST_F(ConnectedFBManagerTest, ConcurrentGraphRequestsAreEachAnswered) {
  std::vector<std::string> heard;
  auto listener = [&](const std::string& who) {
    // The name is captured by copy because the parameter is gone once listener returns, while the
    // callback runs later.
    return [&heard, who](const engine::SocialEvent& e) { heard.push_back(who + ":" + e.response.value_or("none")); };
  };
  client.request("me/apprequests", listener("first"));
  client.request("me/feed", listener("second"));
  ASSERT_EQ(network.requests.size(), 2u);
  // Answering in reverse order shows that each answer is matched by its call id, not by its place
  // in the queue.
  network.answer(network.requests[1].id, "B");
  network.answer(network.requests[0].id, "A");
  settle();
  EXPECT_EQ(heard, (std::vector<std::string>{"second:B", "first:A"}));
}

TEST_F(ConnectedFBManagerTest, FriendListsFollowTheirPages) {
  FriendsHeard heard;
  client.getInvitableFriends(heard.callback());
  ASSERT_EQ(network.requests.size(), 1u);
  // The "next" entry is what asks for another page; the follow-up goes to the same path with the
  // "after" cursor as a parameter. The second page has a cursor but no "next", so the walk ends
  // there although "after" is "3".
  network.answer(network.requests[0].id, R"({"data": [{"id": "inv-1", "name": "A"}, {"id": "inv-2", "name": "B"}],
    "paging": {"cursors": {"after": "2"}, "next": "http://graph/me/invitable_friends?after=2"}})");
  settle();
  ASSERT_EQ(network.requests.size(), 2u);
  EXPECT_EQ(network.requests[1].path, "me/invitable_friends");
  EXPECT_EQ(network.requests[1].params["after"], "2");
  // The caller hears nothing between pages and gets the joined list of 2 + 1 = 3 friends in one
  // answer.
  EXPECT_EQ(heard.calls, 0);
  network.answer(network.requests[1].id,
                 R"({"data": [{"id": "inv-3", "name": "C"}], "paging": {"cursors": {"after": "3"}}})");
  settle();
  EXPECT_EQ(heard.calls, 1);
  ASSERT_EQ(heard.result.size(), 3u);
  EXPECT_EQ(heard.result[2]["id"], "inv-3");
  EXPECT_EQ(client.invitableFriends(), heard.result);
}

TEST_F(ConnectedFBManagerTest, StoriesArePostedWhenPublishingIsGrantedAndSharedOtherwise) {
  const Value story = {{"game", "https://og/vtl.php?type=wongame&gameId=g&userId=u"},
                       {"url", "https://og/vtl.php?type=wongame&gameId=g&userId=u"},
                       {"fb:explicitly_shared", "true"}};
  struct Case {
    const char* name;
    const char* status;  // of publish_actions
    bool posted;
  };
  const Case cases[] = {{"granted", "granted", true}, {"declined", "declined", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager for each case, because the permission answer is kept for the run and the first
    // case would otherwise decide the second.
    FBManager fresh(network, loop_, config(), *services_.log);
    fresh.login([](bool, const engine::SocialEvent&) {});
    settle();
    // Clearing both records makes the indexes below start at 0: request 0 is the permission check
    // and request 1 the story itself.
    network.requests.clear();
    network.dialogs.clear();
    int answers = 0;
    fresh.customStory("win", story, [&](bool, const Value&) { ++answers; });
    answerPermissions({{"public_profile", "granted"}, {"publish_actions", c.status}});
    if (c.posted) {
      ASSERT_EQ(network.requests.size(), 2u);
      // The path joins "me/", the namespace set by the fixture, a colon and the action name.
      EXPECT_EQ(network.requests[1].path, "me/vantrel:win");
      EXPECT_EQ(network.requests[1].method, "POST");
      EXPECT_EQ(network.requests[1].params, story);
      EXPECT_TRUE(network.dialogs.empty());
      network.answer(network.requests[1].id, R"({"id": "post-1"})");
    } else {
      ASSERT_EQ(network.dialogs.size(), 1u);
      EXPECT_EQ(network.dialogs[0].path, "feed");
      // The shared form carries only the story's url as its link; the other fields are left out.
      EXPECT_EQ(network.dialogs[0].params, (Value{{"link", story["url"]}}));
      network.answerDialog(network.dialogs[0].id, R"({"post_id": "p-2"})");
    }
    settle();
    EXPECT_EQ(answers, 1);
    // The answer is kept for the run: a second story asks nothing more.
    const std::size_t asked = network.requests.size();
    fresh.customStory("play", story);
    settle();
    // With the grant already known, the second story adds just its own post. When declined it adds
    // no request, as sharing opens a dialog instead.
    EXPECT_EQ(network.requests.size(), asked + (c.posted ? 1 : 0));
  }
}

TEST_F(ConnectedFBManagerTest, APermissionNeverAskedIsAskedOnceThenCheckedAgain) {
  std::vector<std::optional<bool>> answers;
  client.checkPermissions({"publish_actions"}, [&](std::optional<bool> granted) { answers.push_back(granted); });
  // The list lacks publish_actions. While this call runs the loop, the client logs in again to ask
  // for it and then reads the permissions a second time, which is the request answered next.
  answerPermissions({{"public_profile", "granted"}});
  ASSERT_EQ(network.permissions.size(), 1u) << "one log-in asking for it";
  EXPECT_EQ(network.permissions[0].back(), "publish_actions");
  EXPECT_TRUE(answers.empty());
  answerPermissions({{"public_profile", "granted"}});  // the player did not grant it either
  // An empty optional means neither granted nor refused: the permission was still missing from the
  // list after the extra log-in.
  EXPECT_EQ(answers, (std::vector<std::optional<bool>>{std::nullopt}));
  // A missing permission isn't kept as an answer, so the list is read again, but without another
  // log-in.
  client.checkPermissions({"publish_actions"}, [&](std::optional<bool> granted) { answers.push_back(granted); });
  answerPermissions({{"public_profile", "granted"}});
  EXPECT_EQ(network.permissions.size(), 1u) << "asked once a run";
  EXPECT_EQ(answers.size(), 2u);
}

TEST_F(FBManagerTest, SharesAndProfilesReportTheirFailures) {
  bool shareFailed = false;
  // Unlike getProfile below, share doesn't start a log-in by itself. It returns false and also
  // reports the error through the callback on a later turn.
  EXPECT_FALSE(client.share({{"link", "https://og/x"}}, [&](bool isError) { shareFailed = isError; }));
  settle();
  EXPECT_TRUE(shareFailed) << "not connected";

  network.loginAnswer = FakeSocialNetwork::refusal();
  Value failure;
  client.getProfile([](const Value&) { FAIL() << "no profile without a log-in"; },
                    [&](const Value& f) { failure = f; });
  settle();
  EXPECT_EQ(failure["isError"], true);
  EXPECT_TRUE(network.requests.empty()) << "the implicit log-in failed: nothing was sent";
  EXPECT_TRUE(logged("Login error :("));

  network.loginAnswer = FakeSocialNetwork::success();
  client.login([](bool, const engine::SocialEvent&) {});
  settle();
  // An entry without a value differs from no entry: the fake sends a dialog event with no response
  // text, where a missing entry would send nothing. The client has to treat that as a failed
  // share.
  network.dialogAnswers["feed"] = std::nullopt;  // the dialog closed with no result text
  // Reset so that the final check can't pass on the earlier failure.
  shareFailed = false;
  EXPECT_TRUE(client.share({{"link", "https://og/x"}}, [&](bool isError) { shareFailed = isError; }));
  settle();
  EXPECT_TRUE(shareFailed);
}

TEST_F(FBManagerTest, TheLoginStateFollowsTheNetworksEvents) {
  EXPECT_EQ(client.status(), FBManager::Status::DISCONNECTED);
  EXPECT_FALSE(client.login(nullptr));
  client.login([](bool, const engine::SocialEvent&) {});
  // The state changes inside the call itself, before the network has answered; CONNECTED has to
  // wait for the event.
  EXPECT_EQ(client.status(), FBManager::Status::CONNECTING);
  settle();
  EXPECT_EQ(client.status(), FBManager::Status::CONNECTED);
  EXPECT_EQ(client.getToken(), FakeSocialNetwork::kToken);
  client.logout();
  EXPECT_EQ(client.status(), FBManager::Status::DISCONNECTING);
  // The fake's logout() only counts calls, so the event that ends DISCONNECTING is delivered by
  // hand. The lambda is called on the spot to build it.
  network.deliver([] {
    engine::SocialEvent e;
    e.type = "session";
    e.phase = "logout";
    return e;
  }());
  settle();
  EXPECT_EQ(client.status(), FBManager::Status::DISCONNECTED);
  network.loginAnswer = FakeSocialNetwork::refusal();
  client.login([](bool, const engine::SocialEvent&) {});
  settle();
  EXPECT_EQ(client.status(), FBManager::Status::CONNECTING) << "an error event changes no state";
}

}  // namespace
}  // namespace vantrel::testing
