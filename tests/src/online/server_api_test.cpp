/*
 * Drives ServerAPI over a fake transport and a clock that the tests move, and checks which road a
 * request takes, what arrives and when. Switches in config() choose between the backend, canned
 * fakes, test files and the old server. A request is sent inside the call, so tests can read
 * http_.requests() at once, while answers need settle() or advance() to arrive. Many callbacks
 * write to locals by reference, so a test has to let its answers arrive before those locals go out
 * of scope.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/error_codes.hpp"
#include "core/promise.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

constexpr const char* kOldServer = "http://old.example/api/";

class ServerApiTest : public OnlineFixture {
 protected:
  ServerApiTest() {
    config()["serverAPI"]["baseUrl"] = kOldServer;
    // One name is known to the request table and the other is not, so the test-file road can be
    // reached both with useParse off and by falling through with it on.
    writeResource("data/api/urls.json", R"({"player/state": "tests/state", "not/in/table": "tests/other"})");
    // These cover whatever path lies under kBase. A test that later registers a narrower address
    // gets its own answer there instead.
    http_.respond("GET", std::string(kBase) + "/*", 200, R"({"results": []})");
    http_.respond("POST", std::string(kBase) + "/*", 200, R"({"result": "parse"})");
    http_.respond("PUT", std::string(kBase) + "/*", 200, R"({"updatedAt": "2025-06-15T10:00:00.000Z"})");
    // The test-file road uses GET on the old server, and the road for plain names uses POST.
    for (const char* method : {"GET", "POST"}) {
      http_.respond(method, std::string(kOldServer) + "*", 200, R"({"road": "old"})");
    }
  }
  // Sets the three switches that pick the road. useParse comes first, for names in the request
  // table; then fakeNetwork, then testNetwork, and with none of them the old server gets a POST.
  // They are read at each request, so no init() is needed after a change.
  void roads(bool useParse, bool fakeNetwork, bool testNetwork) {
    config()["serverAPI"]["useParse"] = useParse;
    config()["serverAPI"]["fakeNetwork"] = fakeNetwork;
    config()["serverAPI"]["testNetwork"] = testNetwork;
  }
};

TEST_F(ServerApiTest, RequestTakesTheRoadTheSwitchesChoose) {
  // player/state has a fake, yet with useParse on it still goes to /functions/me. not/in/table has
  // none, so on the fake road it ends as a null answer that does not count as an error.
  hooks.fakes["player/state"] = {{"road", "fake"}};
  struct Case {
    bool useParse, fakeNetwork, testNetwork;
    std::string name;
    std::string method;  // "" when nothing goes over HTTP
    std::string url;
    Value data;
  } cases[] = {
      {true, false, true, "player/state", "POST", std::string(kBase) + "/functions/me", {{"result", "parse"}}},
      {true, true, true, "player/state", "POST", std::string(kBase) + "/functions/me", {{"result", "parse"}}},
      // A name the table lacks falls through to the other roads.
      {true, false, true, "not/in/table", "GET", std::string(kOldServer) + "tests/other.json", {{"road", "old"}}},
      {true, true, true, "not/in/table", "", "", Value()},
      {false, true, true, "player/state", "", "", {{"road", "fake"}}},
      {false, false, true, "player/state", "GET", std::string(kOldServer) + "tests/state.json", {{"road", "old"}}},
      {false, false, false, "player/state", "POST", std::string(kOldServer) + "player/state", {{"road", "old"}}},
  };
  // The POST to the old server has to stay the last case, because the check after the loop reads
  // the body of the last request.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " useParse " + std::to_string(c.useParse) + " fake " + std::to_string(c.fakeNetwork) +
                 " test " + std::to_string(c.testNetwork));
    roads(c.useParse, c.fakeNetwork, c.testNetwork);
    const std::size_t before = http_.requests().size();
    Heard heard;
    api().request(c.name, {{"platform", "android"}}, heard.callback());
    EXPECT_EQ(heard.calls, 0);  // never inside the call
    settle();
    ASSERT_EQ(heard.calls, 1);
    EXPECT_FALSE(heard.isError);
    EXPECT_EQ(heard.data, c.data);
    if (c.method.empty()) {
      EXPECT_EQ(http_.requests().size(), before);
      // Nothing was sent, so the last recorded request belongs to an earlier case and must not be
      // compared.
      continue;
    }
    ASSERT_EQ(http_.requests().size(), before + 1);
    EXPECT_EQ(http_.requests().back().method, c.method);
    EXPECT_EQ(http_.requests().back().url, c.url);
  }
  // The old server gets the payload itself.
  EXPECT_EQ(Value::parse(http_.requests().back().body), Value({{"platform", "android"}}));
}

TEST_F(ServerApiTest, FakeRoadWaitsItsDelayAndTheLag) {
  roads(false, true, true);
  // The answer has to come after 140 ms and by 180 ms. With 50 ms of that being lag, the fake
  // road's own delay must lie between about 90 and 130 ms.
  config()["serverAPI"]["fakeLag"] = 50;
  hooks.fakes["leaderboard"] = Value::array({1, 2});
  Heard heard;
  api().request("leaderboard", {}, heard.callback());
  advance(140);
  EXPECT_EQ(heard.calls, 0);
  advance(40);
  EXPECT_EQ(heard.calls, 1);
  EXPECT_EQ(heard.data, Value::array({1, 2}));
}

TEST_F(ServerApiTest, LagHoldsBackendAnswersEvenAtZero) {
  // With 300 ms of lag the answer is still held at 200 ms and has arrived by 350 ms.
  config()["serverAPI"]["fakeLag"] = 300;
  Heard heard;
  api().request("player/state", {}, heard.callback());
  advance(200);
  EXPECT_EQ(heard.calls, 0);
  advance(150);
  EXPECT_EQ(heard.calls, 1);

  // A lag of zero does not make the call synchronous: the callback still waits for the loop to
  // run.
  config()["serverAPI"]["fakeLag"] = 0;
  Heard zero;
  api().request("player/state", {}, zero.callback());
  EXPECT_EQ(zero.calls, 0);
  settle(50);
  EXPECT_EQ(zero.calls, 1);
}

TEST_F(ServerApiTest, TestFileRoadWithoutAFileFailsLikeAnUnreachableOne) {
  roads(false, false, true);
  Heard heard;
  const std::size_t before = http_.requests().size();
  // The name is not in the map written by the constructor, so there is no address to ask. The
  // caller gets one delayed error and no request goes out.
  api().request("no/such/name", {}, heard.callback());
  EXPECT_EQ(heard.calls, 0);
  settle();
  EXPECT_EQ(http_.requests().size(), before);
  ASSERT_EQ(heard.calls, 1);
  EXPECT_TRUE(heard.isError);
  // Compared as a whole, so this error has a message and no code.
  EXPECT_EQ(heard.data, Value({{"message", "There was a request error!"}}));
}

TEST_F(ServerApiTest, TestServerFailsMakesSomeAnswersFail) {
  config()["tests"]["testServerFails"] = true;
  int failures = 0;
  // The test does not say which answers fail, just that 60 requests contain at least one failure
  // and one success. A much smaller total would make that less certain.
  const int total = 60;
  for (int i = 0; i < total; ++i) {
    api().request("player/state", {}, [&](bool isError, const Value& data) {
      if (!isError) return;
      ++failures;
      EXPECT_EQ(data["code"], 666);
      // The error text must not parse as JSON, so code that looks for a record inside it has to
      // cope with plain text.
      EXPECT_FALSE(Value::accept(data["error"].get<std::string>()));
    });
  }
  settle();
  EXPECT_GT(failures, 0);
  EXPECT_LT(failures, total);
}

TEST_F(ServerApiTest, TransportFailureAndTimeOutReachTheCallerAsNoConnection) {
  // Three failures side by side: leaderboard is never answered, player/state answers with
  // something other than JSON, and round/finish is refused by the transport.
  http_.hang("POST", std::string(kBase) + "/functions/leaderboard");
  http_.respond("POST", std::string(kBase) + "/functions/me", 200, "<html>busy</html>");
  http_.route("POST", std::string(kBase) + "/functions/endRound", [](const engine::HttpRequest&) {
    engine::HttpResponse r;
    r.isError = true;
    r.errorMessage = "connection refused";
    return r;
  });

  Heard hung, notJson, refused;
  api().request("leaderboard", {}, hung.callback());
  api().request("player/state", {}, notJson.callback());
  api().request("round/finish", {}, refused.callback());
  settle();
  ASSERT_EQ(refused.calls, 1);
  EXPECT_TRUE(refused.isError);
  EXPECT_EQ(refused.data["code"], -1);
  // Code -1 is what leads to the no-internet message, so the caller can tell a lost connection
  // from a server's refusal.
  EXPECT_EQ(getErrorMessage(log(), refused.data).txt, "error_no_internet");
  ASSERT_EQ(notJson.calls, 1);
  EXPECT_TRUE(notJson.isError);
  // Status 200 is not enough: a body that is not JSON becomes an error with a code of its own,
  // 107.
  EXPECT_EQ(notJson.data["code"], 107);

  EXPECT_EQ(hung.calls, 0);
  // Any time that settle() used counts as well, so together with these 29000 ms it has to stay
  // below the 30 s limit. The next 1500 ms then pass it.
  advance(29000);
  EXPECT_EQ(hung.calls, 0);
  advance(1500);  // the default 30 s transport limit
  ASSERT_EQ(hung.calls, 1);
  EXPECT_EQ(hung.data["code"], -1);

  // The limit is read per request, so the new value applies without another init(), and 5200 ms
  // are enough for the answer.
  config()["parse"]["timeoutMs"] = 5000;
  Heard shorter;
  api().request("leaderboard", {}, shorter.callback());
  advance(5200);
  EXPECT_EQ(shorter.calls, 1);
}

TEST_F(ServerApiTest, KeysComeFromTheConfiguredServerAndChangeAtTheNextInit) {
  config()["parse"]["dev"] = {{"appId", "dev-app"}, {"apiKey", "dev-key"}};
  config()["parseServer"] = "dev";
  // A client takes its keys as it is built, from the server entry that parseServer names.
  ServerAPI dev(backend());
  EXPECT_EQ(dev.appId(), "dev-app");
  EXPECT_EQ(dev.apiKey(), "dev-key");
  // Here the client has to end up with empty keys instead of failing to build.
  config()["parseServer"] = "local";
  ServerAPI none(backend());
  EXPECT_EQ(none.appId(), "");
  EXPECT_EQ(none.apiKey(), "");
  // Puts the selection back before the fixture's own client runs init() again.
  config()["parseServer"] = "prod";

  api().changeParseKey("new-app", "new-key");
  EXPECT_TRUE(logged("Change parse key"));
  // changeParseKey() just stores the new keys: this request still carries the old app id, and the
  // one after init() carries both new keys.
  api().request("player/state", {}, {});
  EXPECT_EQ(http_.requests().back().headers.at("X-Parse-Application-Id"), kAppId);
  api().init();
  EXPECT_TRUE(logged("[SERVER]") && logged("Init parse"));
  api().request("player/state", {}, {});
  EXPECT_EQ(http_.requests().back().headers.at("X-Parse-Application-Id"), "new-app");
  EXPECT_EQ(http_.requests().back().headers.at("X-Parse-REST-API-Key"), "new-key");
  settle();
}

TEST_F(ServerApiTest, PushInstallationPerPlatformWithTheRawAnswer) {
  http_.respond("POST", std::string(kBase) + "/installations", 201, R"({"objectId": "inst1"})");
  config()["gcm_id"] = "123456789012";
  // If the lag applied, the answer would not be there after the 100 ms of settle below.
  config()["serverAPI"]["fakeLag"] = 5000;  // not applied to installations
  std::vector<Value> answers;
  api().registerNotifications("devtok", "user9", [&](const Value& a) { answers.push_back(a); });
  settle(100);
  ASSERT_EQ(answers.size(), 1u);
  // This callback has no error flag. A success is wrapped in "response", while a failure, as
  // further down, is the error record itself, so the shape is what tells them apart.
  EXPECT_EQ(answers[0]["response"]["objectId"], "inst1");
  EXPECT_EQ(Value::parse(http_.requests().back().body), Value({{"deviceType", "android"},
                                                               {"deviceToken", "devtok"},
                                                               {"channels", Value::array()},
                                                               {"pushType", "gcm"},
                                                               {"GCMSenderId", "123456789012"}}));
  EXPECT_TRUE(logged("Register notif for devtok - user9"));
  EXPECT_TRUE(logged("Register notif ans "));

  // The platform is looked up at each call. Without android the body has no pushType and no
  // GCMSenderId.
  config()["android"] = false;
  http_.respond("POST", std::string(kBase) + "/installations", 400, R"({"code": 135, "error": "bad token"})");
  // Emptied so that the check for a popup sees just what the failing call causes.
  hooks.events.clear();
  api().registerNotifications("devtok", "user9", [&](const Value& a) { answers.push_back(a); });
  settle(100);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], Value({{"code", 135}, {"error", "bad token"}}));
  EXPECT_TRUE(hooks.events.empty());  // no popup for installations
  EXPECT_EQ(Value::parse(http_.requests().back().body),
            Value({{"deviceType", "ios"}, {"deviceToken", "devtok"}, {"channels", Value::array()}}));
}

TEST_F(ServerApiTest, PromiseRequestEndsTheStageEitherWay) {
  http_.respond("POST", std::string(kBase) + "/functions/endRound", 400, R"({"code": 141, "error": "nope"})");
  std::vector<std::string> seen;
  // The Promise object is a temporary and is gone before the answer arrives, so the chain has to
  // live on without it. promiseRequest() settles the Deferred: an answer goes to the first
  // handler, an error to the second, with the data as the first value.
  Promise(loop_, [this](Deferred d, const Values&) { api().promiseRequest(d, "player/state", {}); })
      .and_then([&](Deferred, const Values& v) { seen.push_back("ok " + v.at(0).dump()); },
                [&](Deferred, const Values&) { seen.push_back("failed"); });
  Promise(loop_, [this](Deferred d, const Values&) { api().promiseRequest(d, "round/finish", {}); })
      .and_then([&](Deferred, const Values&) { seen.push_back("ok"); },
                [&](Deferred, const Values& v) { seen.push_back("error " + v.at(0).dump()); });
  settle();
  // One entry per request also shows that neither stage ran both of its handlers.
  EXPECT_EQ(seen, (std::vector<std::string>{R"(ok {"result":"parse"})", R"(error {"code":141,"error":"nope"})"}));
}

// The listener is told when three things hold together: the request is player/state, the backend
// accepted it, and a userId is set. The cases after the first take away one of them at a time.
TEST_F(ServerApiTest, ThePlayersIdentityIsToldOnceTheBackendAnsweredTheirState) {
  struct Listener final : IdentityListener {
    std::vector<std::string> ids;
    void playerIdentified(const std::string& userId) override { ids.push_back(userId); }
  };
  struct Case {
    const char* what;
    const char* request;
    std::optional<std::string> userId;
    bool stateFails;
    std::vector<std::string> told;
  } cases[] = {
      {"the state of a signed-in player", "player/state", "u42", false, {"u42"}},
      {"no user id yet", "player/state", std::nullopt, false, {}},
      {"a refused state", "player/state", "u42", true, {}},
      {"another request", "playlists", "u42", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Registered again on each pass, so the refusal of one case does not carry over to the next.
    http_.respond("POST", std::string(kBase) + "/functions/me", c.stateFails ? 400 : 200,
                  c.stateFails ? R"({"code": 141, "error": "nope"})" : R"({"result": {}})");
    Listener listener;
    api().hooks.identity = &listener;
    api().userId = c.userId;
    Heard heard;
    api().request(c.request, {}, heard.callback());
    settle();
    EXPECT_EQ(heard.calls, 1) << "the caller still hears its answer";
    EXPECT_EQ(listener.ids, c.told);
    // The hook is a plain pointer to this pass's listener, so it has to be cleared before that
    // goes out of scope. The checks above are EXPECT and not ASSERT, so a failed one still gets
    // here.
    api().hooks.identity = nullptr;
  }
}

TEST_F(ServerApiTest, CheckTokenInstallsTheTokenAndSucceedsAMillisecondLater) {
  bool done = false;
  // The token is installed inside the call, while success is reported later. A request made right
  // after checkToken() can therefore already carry the session.
  Promise(loop_, api().checkToken("r:saved", "user1")).and_then([&](Deferred, const Values&) { done = true; });
  EXPECT_FALSE(done);
  EXPECT_EQ(api().rest().sessionToken(), "r:saved");
  settle(50);
  EXPECT_TRUE(done);
  api().request("player/state", {}, {});
  EXPECT_EQ(http_.requests().back().headers.at("X-Parse-Session-Token"), "r:saved");
  settle();
}

TEST_F(ServerApiTest, ConvenienceOperationsUseTheirNames) {
  using Op = void (ServerAPI::*)(const Value&, ServerAPI::Callback);
  const Value none = Value::object();
  const Value social = {{"authData", {{"facebook", {{"id", "fb1"}}}}}};
  // Pairs a member function with the call it should make. The payload is an empty record where its
  // content does not matter to the method and path.
  const std::tuple<Op, Value, std::string, std::string> ops[] = {
      {&ServerAPI::connect, none, "POST", "/login"},
      {&ServerAPI::createAccount, none, "POST", "/users"},
      {&ServerAPI::fbConnect, social, "POST", "/users"},
      {&ServerAPI::getLeaderboard, none, "POST", "/functions/leaderboard"},
      {&ServerAPI::getGameState, none, "POST", "/functions/me"},
      {&ServerAPI::createGame, none, "POST", "/functions/joinAnonymousMatch"},
      {&ServerAPI::finishRound, none, "POST", "/functions/endRound"},
      {&ServerAPI::forfait, none, "POST", "/functions/cancelMatch"},
      {&ServerAPI::searchPlayer, none, "GET", "/users"},
      {&ServerAPI::updateAvatar, none, "PUT", "/users/u1"},
      {&ServerAPI::updateProfile, none, "PUT", "/users/u1"},
  };
  // updateAvatar and updateProfile are self updates, so their path needs this id.
  api().userId = "u1";
  for (const auto& [op, payload, method, path] : ops) {
    (api().*op)(payload, {});
    EXPECT_EQ(http_.requests().back().method, method);
    EXPECT_EQ(http_.requests().back().url, std::string(kBase) + path);
  }
  const std::size_t before = http_.requests().size();
  Heard categories;
  // getCategories() sends nothing. It still answers later and once, with null and no error, so
  // callers can treat it like the other operations.
  api().getCategories({}, categories.callback());
  EXPECT_EQ(categories.calls, 0);
  settle();
  EXPECT_EQ(categories.calls, 1);
  EXPECT_FALSE(categories.isError);
  EXPECT_TRUE(categories.data.is_null());
  EXPECT_EQ(http_.requests().size(), before);
}

TEST_F(ServerApiTest, AnswersAfterTheClientIsGoneAreDropped) {
  // Declared outside the client, so a callback that ran late would be counted and not touch a dead
  // object.
  Heard heard;
  config()["serverAPI"]["fakeLag"] = 100;
  api().request("player/state", {}, heard.callback());
  advance(50);                                         // the answer now waits on the lag timer
  api().request("leaderboard", {}, heard.callback());  // still on the wire
  // Destroys the client with one answer held by the lag timer and one request unanswered. Both
  // have to notice that it is gone and drop their callbacks when settle() runs.
  services_.serverAPI.reset();
  settle();
  EXPECT_EQ(heard.calls, 0);
}

}  // namespace
}  // namespace vantrel::testing
