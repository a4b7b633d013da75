/*
 * Checks the queue that keeps finished round results until the backend has taken them. A result is
 * written to a file as soon as it is added and sent at once; it leaves the queue and the file on
 * success, on a refusal of the game itself, or when given up. After other failures it stays, and
 * load() sends it again, also in a new manager that reads the same file. The queue holds one entry
 * per match, keyed by its gameId, so a newer round replaces an older one. The tests therefore look
 * at three things together: the callbacks, the file and the number of requests.
 */
#include <gtest/gtest.h>

#include "core/file_utils.hpp"
#include "model/scores_manager.hpp"
#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

struct Outcomes {
  struct One {
    bool isError;
    Value data;
  };
  std::vector<One> seen;
  // The callback keeps a pointer to this object, so an Outcomes must stay alive while an event for
  // it can still arrive.
  RoundResult::OnEvent callback() {
    return [this](bool isError, const Value& data, const RoundResult&) { seen.push_back({isError, data}); };
  }
};

class ScoresManagerTest : public ModelFixture {
 protected:
  std::string url() const { return std::string(kBase) + "/functions/endRound"; }
  void answerOk() {
    http_.respond("POST", url(), 200, R"({"result": {"player1": {"level": 4}, "player2": {"level": 2}}})");
  }
  void answerFail() { http_.respond("POST", url(), 400, R"({"code": 141, "error": "round closed"})"); }
  // The first answer carries an additional key, so the tests can see that it is stripped before
  // the result is saved or sent.
  static Value result(const std::string& gameId, const std::string& roundId, int points = 80) {
    Value data = answers(5, points);
    data[0]["extra"] = "not sent";
    return {{"roundNumber", 2},
            {"gameId", gameId},
            {"roundId", roundId},
            {"scoreData", data},
            {"jokers", {{"bomb", 1}, {"cheat", 0}, {"timer", 2}}}};
  }
  // The queue in the file; a short text is an empty queue, a missing file null.
  Value file() const {
    // Reading through the file, not the manager, shows what would be left if the game were closed
    // at this moment.
    const auto text = files_.read(ScoresManager::kFile, engine::Folder::Documents);
    if (!text) return nullptr;
    return text->size() <= 5 ? Value::object() : Value::parse(*text);
  }
  // The request history grows through a whole test, so tests that upload in several stages compare
  // differences, not totals.
  std::size_t uploads() const {
    std::size_t n = 0;
    for (const auto& request : http_.requests()) n += request.url == url();
    return n;
  }
};

TEST_F(ScoresManagerTest, KeptInTheFileWhileOutAndRemovedOnSuccess) {
  answerOk();
  ScoresManager queue(app);
  Outcomes outcomes;
  queue.addScore(result("m1", "r2"));
  // Subscribing after addScore() still catches the answer, because answers are delivered only when
  // settle() runs the loop.
  queue.subscribe("m1", outcomes.callback());

  // Read before settle(), while the upload is out: the entry must already be in the file, marked
  // as processing.
  const Value saved = file();
  ASSERT_TRUE(saved.contains("m1"));
  EXPECT_EQ(saved["m1"]["state"], static_cast<int>(Status::PROCESSING));
  EXPECT_EQ(saved["m1"]["roundId"], "r2");
  EXPECT_EQ(saved["m1"]["isGood"], false);
  EXPECT_FALSE(saved["m1"]["scoreData"][0].contains("extra"));

  settle();
  ASSERT_EQ(outcomes.seen.size(), 1u);
  EXPECT_FALSE(outcomes.seen[0].isError);
  EXPECT_EQ(outcomes.seen[0].data["result"]["player1"]["level"], 4);
  EXPECT_TRUE(queue.scores().empty());
  EXPECT_EQ(file(), Value::object());

  ASSERT_EQ(uploads(), 1u);
  const Value body = Value::parse(http_.requests().back().body);
  EXPECT_EQ(body["platform"], "android");
  EXPECT_EQ(body["roundId"], "r2");
  EXPECT_EQ(body["jokers"], (Value{{"bomb", 1}, {"cheat", 0}, {"timer", 2}}));
  ASSERT_EQ(body["answers"].size(), 5u);
  for (const Value& answer : body["answers"]) {
    // Exactly four keys, and each of the four is looked up below, so neither a missing nor an
    // additional one gets through.
    EXPECT_EQ(answer.size(), 4u) << answer.dump();
    for (const char* key : {"score", "time", "isGood", "answer"}) EXPECT_TRUE(answer.contains(key)) << key;
  }
}

TEST_F(ScoresManagerTest, AFailedUploadStaysUntilRetriedOrGivenUp) {
  answerFail();
  ScoresManager queue(app);
  Outcomes outcomes;
  queue.addScore(result("m1", "r2"), outcomes.callback());
  settle();
  ASSERT_EQ(outcomes.seen.size(), 1u);
  EXPECT_TRUE(outcomes.seen[0].isError);
  EXPECT_TRUE(logged("Score upload Failed"));
  // Closing the game now loses nothing: the entry is in the file, marked failed.
  EXPECT_EQ(file()["m1"]["state"], static_cast<int>(Status::FAIL));

  // Giving up drops it.
  queue.giveUp("m1");
  // After giveUp() the manager no longer has the result, so the retry below has to pass it in
  // again in full.
  EXPECT_EQ(file(), Value::object());

  // Retrying hands over the result again.
  answerOk();
  queue.addScore(result("m1", "r2"), outcomes.callback());
  settle();
  // Both attempts report into the same list, so the retry's event is the second entry.
  ASSERT_EQ(outcomes.seen.size(), 2u);
  EXPECT_FALSE(outcomes.seen[1].isError);
  EXPECT_EQ(file(), Value::object());
}

// One failed upload, then five home refreshes: a refusal of the game itself is
// final, anything else (the network, the backend service) is sent again.
TEST_F(ScoresManagerTest, ARefusalOfTheGameDropsTheResultOtherFailuresKeepIt) {
  struct Case {
    const char* what;
    int status;  // 0: the request never reached the server
    const char* body;
    bool dropped;
  };
  // A game refusal is JSON inside the error text of the outer JSON: the outer code is 141 both for
  // a refusal and for a plain failure, and only the inner 303 or 304 marks the result as refused.
  // "round closed" holds no inner code, so that result is kept.
  const Case cases[] = {
      {"match over while in the round", 400, R"({"code": 141, "error": "{\"code\": 303}"})", true},
      {"too few coins for the jokers", 400, R"({"code": 141, "error": "{\"code\":304,\"message\":\"coins\"}"})", true},
      {"no connection", 0, "", false},
      {"a backend failure without a game code", 400, R"({"code": 141, "error": "round closed"})", false},
      {"a proxy's error page", 502, "<html>Bad gateway</html>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case is captured by copy, so the handler does not depend on the loop variable.
    http_.route("POST", url(), [c](const engine::HttpRequest&) {
      engine::HttpResponse response;
      response.isError = c.status == 0;
      response.status = c.status;
      response.body = c.body;
      return response;
    });
    const std::size_t before = uploads();
    ScoresManager queue(app);
    Outcomes outcomes;
    queue.addScore(result("m1", "r2"), outcomes.callback());
    settle();
    ASSERT_EQ(outcomes.seen.size(), 1u);
    EXPECT_TRUE(outcomes.seen[0].isError);
    for (int refresh = 0; refresh < 5; ++refresh) {
      queue.load();
      settle();
    }
    // A kept result is sent once by addScore() and once by each of the five refreshes, 6 in all. A
    // dropped one has only its first upload.
    EXPECT_EQ(uploads() - before, c.dropped ? 1u : 6u);
    EXPECT_EQ(file().contains("m1"), !c.dropped);
    EXPECT_EQ(queue.scores().count("m1"), c.dropped ? 0u : 1u);
    // Empties the file, which the next case's manager would otherwise share.
    queue.giveUp("m1");
  }
  EXPECT_TRUE(logged("is dropped"));
}

TEST_F(ScoresManagerTest, ANewerResultOfTheMatchReplacesTheOlder) {
  // No upload is answered in this test, so entries can vanish from the queue only by being
  // replaced.
  http_.hang("POST", url());
  ScoresManager queue(app);
  queue.addScore(result("m1", "r1"));
  queue.addScore(result("m2", "r9"));
  queue.addScore(result("m1", "r2"));
  Value saved = file();
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved["m1"]["roundId"], "r2");
  EXPECT_EQ(queue.scores().at("m1")->roundId, "r2");
}

TEST_F(ScoresManagerTest, AnOldAnswerDoesNotDropTheNewerResult) {
  // The first upload's answer arrives after a newer result of the same match was queued.
  answerOk();
  ScoresManager queue(app);
  Outcomes first, second;
  queue.addScore(result("m1", "r1"), first.callback());
  // The first upload went out while the route still answered. From here on uploads hang, so the
  // only answer to arrive belongs to r1 while the queue already holds r2.
  http_.hang("POST", url());
  queue.addScore(result("m1", "r2"), second.callback());
  settle();
  EXPECT_EQ(first.seen.size(), 1u);
  EXPECT_TRUE(second.seen.empty());
  ASSERT_TRUE(file().contains("m1"));
  // An answer must be matched to the result it was sent for. Matching by gameId alone would delete
  // r2, which the backend has not confirmed.
  EXPECT_EQ(file()["m1"]["roundId"], "r2");
}

TEST_F(ScoresManagerTest, SentAgainAfterARestartWithoutACallbackAndNeverTwiceAtOnce) {
  http_.hang("POST", url());
  {
    // Leaving the block destroys the manager with its upload unanswered, as closing the game
    // would. The file is all that carries over.
    ScoresManager beforeRestart(app);
    Outcomes outcomes;
    beforeRestart.addScore(result("m1", "r2"), outcomes.callback());
    settle();
    EXPECT_TRUE(outcomes.seen.empty());
  }
  ASSERT_TRUE(file().contains("m1"));
  const std::size_t sentBefore = uploads();

  ScoresManager queue(app);  // the next run
  http_.hang("POST", url());
  queue.load();
  queue.load();  // home's chain ends again while the upload is out
  // The second load() finds the entry still being sent and must not upload it again, hence one
  // more request and not two.
  EXPECT_EQ(uploads(), sentBefore + 1);

  answerOk();
  ScoresManager third(app);
  // A fresh manager has no callback for the stored result, yet it sends it and clears it from the
  // file on success.
  third.load();
  settle();
  EXPECT_TRUE(third.scores().empty());
  EXPECT_EQ(file(), Value::object());
}

TEST_F(ScoresManagerTest, EmptyOrUnusableFilesKeepTheQueue) {
  ScoresManager queue(app);
  queue.save();
  EXPECT_EQ(file(), Value::object());
  queue.load();
  EXPECT_TRUE(queue.scores().empty());
  EXPECT_EQ(uploads(), 0u);

  // Valid JSON with entries of the wrong shape: m1 has a number for its gameId and m2 is not an
  // object. Both are passed over without ending the load in an error.
  ASSERT_TRUE(engine::writeFileAtomic(root_ / "docs" / ScoresManager::kFile, "{\"m1\": {\"gameId\": 4}, \"m2\": 7}"));
  queue.load();
  EXPECT_TRUE(queue.scores().empty());
}

}  // namespace
}  // namespace vantrel::testing
