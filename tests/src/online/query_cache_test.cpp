/*
 * Checks that QueryCache keeps its queries in a file across restarts and that running one sends it
 * to the backend. A cache loads its file when it is built, so a restart is played by letting one
 * cache go and building another on the same files. HeldBackend stores each request with its
 * Deferred and answers nothing by itself, which lets a test look at a query while it is still
 * under way and then choose the outcome.
 */
#include "online/query_cache.hpp"

#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

// A backend whose answers the test gives by hand.
struct HeldBackend : BackendHooks {
  struct Sent {
    Deferred deferred;
    std::string name;
    Value payload;
  };
  std::vector<Sent> sent;
  void setUserId(const std::string&) override {}
  Executor checkToken(const std::string&, const std::string&) override { return {}; }
  void promiseRequest(Deferred deferred, const std::string& name, const Value& payload) override {
    // Keeping the Deferred is what holds the query open: it stays in PROCESSING until the test
    // calls success or fail on it.
    sent.push_back({deferred, name, payload});
  }
};

class QueryCacheTest : public CoreFixture {
 protected:
  // The record has the shape that add() takes: a type, and data whose "query" part is the payload
  // sent to the backend.
  Value roundResult(int round) const {
    return {{"type", "finishRound"}, {"data", {{"query", {{"gameId", "g1"}, {"round", round}}}}}};
  }
  HeldBackend backend;
};

TEST_F(QueryCacheTest, QueriesSurviveARestartInTheFileFormTheyWereSavedIn) {
  {
    QueryCache cache(files_, config(), backend, loop_);
    EXPECT_TRUE(cache.queries.empty());
    cache.add(roundResult(1));
    // A state other than NONE is saved on purpose, so that the load below has something to reset.
    cache.add(roundResult(2))->state = Status::FAIL;
    ASSERT_TRUE(cache.save());
  }
  const auto text = files_.read("query_cache.json", engine::Folder::Documents);
  ASSERT_TRUE(text);
  const Value onDisk = Value::parse(*text);
  ASSERT_TRUE(onDisk.is_array());
  EXPECT_EQ(onDisk[1]["state"], toInt(Status::FAIL));

  QueryCache restarted(files_, config(), backend, loop_);
  ASSERT_EQ(restarted.queries.size(), 2U);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(restarted.queries[i]->type, "finishRound");
    EXPECT_EQ(restarted.queries[i]->data, roundResult(i + 1)["data"]);
    // The state is written to the file but not taken back: the second query was saved as FAIL and
    // still starts as NONE, ready to be run again.
    EXPECT_EQ(restarted.queries[i]->state, Status::NONE);
  }
  // Saving what was loaded writes the same queries again.
  ASSERT_TRUE(restarted.save());
  QueryCache again(files_, config(), backend, loop_);
  EXPECT_EQ(again.exportText(), restarted.exportText());
}

TEST_F(QueryCacheTest, TheFileNameComesFromTheConfigAndABrokenFileLoadsNothing) {
  // Has to be set before a cache is built, because building one already reads the file.
  config()["player"]["queryCachePath"] = "elsewhere.json";
  {
    QueryCache cache(files_, config(), backend, loop_);
    cache.add(roundResult(3));
    ASSERT_TRUE(cache.save());
  }
  EXPECT_TRUE(files_.exists("elsewhere.json", engine::Folder::Documents));
  EXPECT_FALSE(files_.exists("query_cache.json", engine::Folder::Documents));
  EXPECT_EQ(QueryCache(files_, config(), backend, loop_).queries.size(), 1U);
  // JSON cut off in the middle, as an interrupted write could leave it. The cache must start empty
  // rather than throw.
  ASSERT_TRUE(files_.write("elsewhere.json", "{\"queries\": [", engine::Folder::Documents));
  EXPECT_TRUE(QueryCache(files_, config(), backend, loop_).queries.empty());
}

TEST_F(QueryCacheTest, ExecutingSendsThePayloadAndRecordsTheOutcome) {
  struct Case {
    const char* type;
    const char* request;
    bool succeeds;
    Status state;
  };
  // The last case has a type with no request of its own: it is still sent, under an empty name,
  // and can succeed like the others.
  for (const Case& c :
       {Case{"finishRound", "round/finish", true, Status::SUCCESS},
        Case{"finishRound", "round/finish", false, Status::FAIL}, Case{"somethingElse", "", true, Status::SUCCESS}}) {
    SCOPED_TRACE(std::string(c.type) + (c.succeeds ? " ok" : " fails"));
    backend.sent.clear();
    QueryCache cache(files_, config(), backend, loop_);
    Value record = roundResult(4);
    record["type"] = c.type;
    auto query = cache.add(record);
    std::vector<std::string> heard;
    // Building the promise starts the query: the request is at the backend before the loop has
    // moved.
    Promise step(loop_, query->execute());
    step.and_then([&heard](Deferred, const Values& v) { heard.push_back("success " + v.at(0).dump()); },
                  [&heard](Deferred, const Values& v) { heard.push_back("fail " + v.at(0).dump()); });
    ASSERT_EQ(backend.sent.size(), 1U);
    EXPECT_EQ(query->state, Status::PROCESSING);
    EXPECT_EQ(backend.sent[0].name, c.request);
    EXPECT_EQ(backend.sent[0].payload, record["data"]["query"]);
    if (c.succeeds) {
      backend.sent[0].deferred.success(Value{{"ok", 1}});
    } else {
      backend.sent[0].deferred.fail(Value{{"code", 3}});
    }
    // The outcome reaches the query and the listeners through the loop, so neither is checked
    // before it has run.
    advance(20);
    EXPECT_EQ(query->state, c.state);
    // Exactly one entry is expected, which shows that one handler ran, ran once, and got the
    // backend's value unchanged.
    EXPECT_EQ(heard, std::vector<std::string>({c.succeeds ? "success {\"ok\":1}" : "fail {\"code\":3}"}));
  }
}

}  // namespace
}  // namespace vantrel::testing
