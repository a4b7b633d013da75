// The online clients as the composition root makes them over a set: the chat connects
// as the player only once the backend has answered the player's state, the promotions
// list is read, the set and the backend client point at the clients only while they
// live, and the connection step ends by itself when no popup can link the account.
#include <gtest/gtest.h>

#include <optional>

#include "../online/online_fixture.hpp"
#include "app/online_clients.hpp"
#include "app/services.hpp"

namespace vantrel::testing {
namespace {

constexpr const char* kChatConnect = "http://127.0.0.1:1337/chat/connect";

class OnlineClientsTest : public OnlineFixture {
 protected:
  OnlineClientsTest() {
    http_.respond("POST", std::string(kBase) + "/functions/me", 200, R"({"result": {}})");
    http_.respond("POST", kChatConnect, 200, R"({})");
  }

  std::vector<engine::HttpRequest> chatConnects() const {
    std::vector<engine::HttpRequest> found;
    for (const auto& r : http_.requests())
      if (r.url == kChatConnect) found.push_back(r);
    return found;
  }
};

TEST_F(OnlineClientsTest, TheChatConnectsAsThePlayerOnceTheStateCameBack) {
  api().rest().setSessionToken("r:session-of-u1");
  OnlineClients clients(services_);
  // A state asked before the player is known connects nobody.
  api().request("player/state", {}, {});
  settle();
  EXPECT_TRUE(chatConnects().empty());

  api().userId = "u1";
  api().request("player/state", {}, {});
  settle();
  const auto connects = chatConnects();
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].headers.at("X-Chat-User"), "u1") << "addressed by user id";
  EXPECT_EQ(connects[0].headers.at("X-Chat-Token"), "r:session-of-u1");
  EXPECT_EQ(clients.chat.getUserId(), "u1");

  // Later states (another refresh) change nothing.
  api().userId = "u2";
  api().request("player/state", {}, {});
  settle();
  EXPECT_EQ(chatConnects().size(), 1u);
  EXPECT_EQ(clients.chat.getUserId(), "u1");
  for (const auto& line : lines) EXPECT_EQ(line.find("r:session-of-u1"), std::string::npos) << line;
}

TEST_F(OnlineClientsTest, TheSetAndTheBackendClientPointAtTheClientsWhileTheyLive) {
  writeResource("data/qpromo.json", R"({"promotions": [{"appName": "Other", "appID": "7", "appURL": "https://s/7",
                                        "appIcon": "promo7.png", "appDescription": ""}]})");
  api();
  {
    OnlineClients clients(services_);
    EXPECT_EQ(services_.onlineClients, &clients);
    EXPECT_EQ(api().hooks.identity, &clients);
    EXPECT_TRUE(clients.crossPromo.hasData);
    EXPECT_EQ(clients.crossPromo.promoData["promotions"][0]["appName"], "Other");
    ASSERT_NE(clients.queryCache, nullptr) << "the request queue goes through the backend client";
    EXPECT_EQ(clients.socializer, nullptr) << "no stories without the player's social client";
  }
  EXPECT_EQ(services_.onlineClients, nullptr);
  EXPECT_EQ(api().hooks.identity, nullptr);
  // A state answered after the clients went tells nobody.
  api().userId = "u1";
  api().request("player/state", {}, {});
  settle();
  EXPECT_TRUE(chatConnects().empty());
}

TEST_F(OnlineClientsTest, WithoutAPopupToLinkTheAccountTheConnectionStepEndsAsClosed) {
  OnlineClients clients(services_);
  std::optional<Value> answer;
  clients.connectionUi.showLoading();
  clients.connectionUi.openConnectionPopup([&](const Value& a) { answer = a; });
  EXPECT_FALSE(answer.has_value()) << "never inside the call";
  settle();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)["code"], PopupConnectionUi::kClosedCode);
  clients.connectionUi.hideLoading();
}

TEST(OnlineClientsOrigin, TheOriginOfAnAddress) {
  const std::pair<const char*, const char*> cases[] = {{"http://127.0.0.1:1337/parse", "http://127.0.0.1:1337"},
                                                       {"https://example.org", "https://example.org"},
                                                       {"https://example.org/a/b?c", "https://example.org"},
                                                       {"no scheme", ""}};
  for (const auto& [url, origin] : cases) EXPECT_EQ(OnlineClients::originOf(url), origin) << url;
}

}  // namespace
}  // namespace vantrel::testing
