/*
 * Runs testServerAPI against fake answers and checks which requests it sends, in what order, and
 * what it logs. The recorder notes each name asked for and then lets the ordinary fakes answer, so
 * the chain's progress can be read from asked. Tests change the fakes or the configuration first,
 * call run(), then compare the names and the log lines.
 */
#include "online/test_server_api.hpp"

#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

// Hears which names the chain asked for, in order, and answers each from the fakes.
struct NameRecorder : RecordingHooks {
  // Mutable because answerFor is const and still has to record.
  mutable std::vector<std::string> asked;
  std::optional<Value> answerFor(const std::string& name) const override {
    // Noted before the answer is looked up, so a request that then fails is in the list too.
    asked.push_back(name);
    return RecordingHooks::answerFor(name);
  }
};

class TestServerApiTest : public OnlineFixture {
 protected:
  TestServerApiTest() {
    config()["serverAPI"]["fakeNetwork"] = true;
    config()["serverAPI"]["useParse"] = false;
    // Each request is answered with its own name, so a logged result can be traced to its request.
    for (const char* name : kOrder) recorder.fakes[name] = {{"from", name}};
  }

  void run() {
    // Made on the first run, not in the constructor, so that the fakes a test changes are set
    // before the hooks are handed over.
    ServerAPI& api = services_.serverAPI
                         ? *services_.serverAPI
                         : *(services_.serverAPI = std::make_shared<ServerAPI>(backend(), recorder.all()));
    testServerAPI(loop_, api, config(), log());
    settle(3000);
  }

  std::vector<std::string> linesWith(const std::string& part) const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
      if (line.find(part) != std::string::npos) out.push_back(line);
    }
    return out;
  }

  // Serves twice: as the names to fake and as the order expected from the chain.
  static constexpr const char* kOrder[] = {"leaderboard",  "playlists",    "player/state",
                                           "game/create",  "round/choose", "round/finish",
                                           "game/forfait", "user/search",  "user/update"};
  NameRecorder recorder;
};

TEST_F(TestServerApiTest, SendsTheNineRequestsInOrderAndLogsOnlyTheEndsWithoutResults) {
  run();
  EXPECT_EQ(recorder.asked, std::vector<std::string>(std::begin(kOrder), std::end(kOrder)));
  EXPECT_EQ(linesWith("====== TEST SERVER API START =======").size(), 1U);
  EXPECT_EQ(linesWith("====== / TEST SEVER API ============").size(), 1U);
  EXPECT_TRUE(linesWith("Result for ").empty());
}

TEST_F(TestServerApiTest, ShowsEachResultWhenAsked) {
  config()["tests"]["showResults"] = true;
  run();
  for (const char* name : kOrder) {
    const auto found = linesWith(std::string("Result for ") + name + " >" + Value{{"from", name}}.dump());
    EXPECT_EQ(found.size(), 1U) << name;
  }
}

TEST_F(TestServerApiTest, AFailureIsLoggedAndStopsTheChain) {
  // The fifth of nine requests fails. It is still recorded, the four after it are not sent, and
  // its code 141 is logged as the message.
  recorder.fakes["round/choose"] = {{"isError", true}, {"code", 141}};
  run();
  EXPECT_EQ(recorder.asked,
            std::vector<std::string>({"leaderboard", "playlists", "player/state", "game/create", "round/choose"}));
  const auto failures = linesWith(Value{{"message", 141}}.dump());
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_NE(failures[0].find("TEST"), std::string::npos);
  // The closing line belongs to a chain that ran to its end, so a stopped one must not print it.
  EXPECT_TRUE(linesWith("====== / TEST SEVER API").empty());
}

}  // namespace
}  // namespace vantrel::testing
