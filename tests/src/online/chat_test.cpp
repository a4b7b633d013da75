/*
 * Exercises Chat with a client that records requests and a clock the test advances. The first init
 * connects and starts the repeating service call; after that, messages and errors enter through
 * the client's handlers, which the test calls directly. Own and incoming messages end up in one
 * history unless another handler takes over.
 */
#include "online/chat.hpp"

#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

// Counts what Chat asks of its service client.
class CountingChatClient final : public engine::ChatClient {
 public:
  bool connect(const engine::ChatSettings& s, const std::string& id) override {
    ++connects;
    settings = s;
    user = id;
    return true;
  }
  void service() override { ++services; }
  // The result follows the connection flag, which the test sets; an accepted connect does not turn
  // it on.
  bool sendPrivateMessage(const std::string& target, const std::string& text) override {
    sent.push_back(target + ":" + text);
    return connected;
  }
  std::string userId() const override { return user; }
  bool isConnected() const override { return connected; }

  int connects = 0;
  int services = 0;
  bool connected = false;
  std::string user;
  engine::ChatSettings settings;
  std::vector<std::string> sent;
};

class ChatTest : public CoreFixture {
 protected:
  CountingChatClient client;
  Chat chat{loop_, client, *services_.log, "http://127.0.0.1:9", "app-id", [] { return std::string("session-token"); }};
};

TEST_F(ChatTest, TheFirstInitConnectsOnceAndServesEveryTenthOfASecond) {
  EXPECT_EQ(client.connects, 0);
  chat.init("user-a");
  EXPECT_EQ(client.connects, 1);
  EXPECT_EQ(client.settings.region, "EU");
  EXPECT_EQ(client.settings.appVersion, "1.0");
  EXPECT_EQ(client.settings.authParameters, "username=user-a&token=session-token");
  // Ten periods of 100 ms fit in 1005 ms, with 5 ms to spare. After 2005 ms the count is 20; a
  // second timer from user-b would have made it 30.
  advance(1005);
  EXPECT_EQ(client.services, 10);
  chat.init("user-b");
  advance(1000);
  EXPECT_EQ(client.connects, 1);
  EXPECT_EQ(chat.getUserId(), "user-a");
  EXPECT_EQ(client.services, 20) << "no second timer";
  const auto seeded = services_.random;
  chat.init("user-c");
  EXPECT_EQ(services_.random, seeded) << "the shared generator is left alone";
}

TEST_F(ChatTest, HistoryNamesOwnMessagesMeAndKeepsTheOtherPartyAsChannel) {
  chat.init("user-a");
  EXPECT_FALSE(chat.sendPrivateMessage("user-b", "hello")) << "not connected yet";
  client.connected = true;
  EXPECT_TRUE(chat.sendPrivateMessage("user-b", "hello"));
  client.onPrivateMessage("user-b", {"user-a", "hello"});
  client.onPrivateMessage("user-b", {"user-b", "hi there"});
  // The own message was sent and also came back as an event, yet it makes a single entry.
  EXPECT_EQ(chat.history, (std::vector<Chat::Entry>{{"user-b", "me", "hello"}, {"user-b", "user-b", "hi there"}}));

  // The chat screen may take the handler over.
  std::vector<std::string> heard;
  chat.privateMessageHandler = [&](const std::string& channel, const engine::ChatMessage& m) {
    heard.push_back(channel + "/" + m.content);
  };
  // The handler is looked up when the message arrives, so one set after init still counts. It
  // replaces the recording step, hence the history stays at two.
  client.onPrivateMessage("user-b", {"user-b", "again"});
  EXPECT_EQ(heard, std::vector<std::string>({"user-b/again"}));
  EXPECT_EQ(chat.history.size(), 2U);
  client.onError(7, "lost");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Error CHAT : 7 lost") != std::string::npos; }));
}

}  // namespace
}  // namespace vantrel::testing
