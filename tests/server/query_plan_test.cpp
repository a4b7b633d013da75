// The queries the game sends are answered from indexes: none reads every object of its class
// or sorts the whole class. Checked on SQLite's own plan, with the results beside it.
#include <algorithm>

#include "server_fixture.hpp"
#include "store/query_parser.hpp"

namespace backend::testing {
namespace {

class QueryPlanTest : public ServerTest {
 protected:
  void configure(Settings& settings) override { settings.indexes = {{"GameScore", "score", false}}; }

  static Query parsed(const Value& where, std::vector<OrderKey> order, int limit) {
    Query query;
    query.where = parseWhere(where).value();
    query.order = std::move(order);
    query.limit = limit;
    return query;
  }
};

TEST_F(QueryPlanTest, TheGamesQueriesReadIndexes) {
  const Value me = pointerValue("_User", "u1");
  struct Case {
    const char* name;
    std::string className;
    Query query;
    bool count = false;
  };
  const std::vector<Case> cases = {
      {"leaderboard", "_User", parsed({{"elo", {{"$gte", -1000000000}}}}, {{"elo", true}, {"createdAt", false}}, 50)},
      {"rank of a player", "_User", parsed({{"elo", {{"$gt", 1200}}}}, {}, 1), true},
      {"category list", "Playlist", parsed(Value::object(), {{"weight", true}}, 100)},
      {"a player's matches", "Match",
       parsed({{"$or", {{{"player1", me}}, {{"player2", me}}}}}, {{"updatedAt", true}}, 200)},
      {"random matches waiting", "Match", parsed({{"open", true}}, {{"createdAt", false}}, 100)},
      {"friends", "UserFriend", parsed({{"user1", me}}, {}, 1000)},
      {"a range and an order on a declared field", "GameScore",
       parsed({{"score", {{"$gt", 100}}}}, {{"score", true}}, 10)},
  };
  SqliteStore* const sqlite = sqliteStore();
  if (!sqlite) GTEST_SKIP() << "SQLite's plans";
  for (const Case& c : cases) {
    const std::string plan = "\n" + sqlite->queryPlan(c.className, c.query, c.count);
    // Neither the whole table nor the whole class through the index of classes is read (rows
    // an index narrowed may be sorted; a field's index may be walked in its order).
    EXPECT_EQ(plan.find("\nSCAN o\n"), std::string::npos) << c.name << ":" << plan;
    EXPECT_EQ(plan.find("USING INDEX objects_updated (class_name=?)\n"), std::string::npos) << c.name << ":" << plan;
  }
}

// The indexed form keeps the results: the type still counts, the order and the ties too.
TEST_F(QueryPlanTest, IndexedFieldsSelectAndOrderAsBefore) {
  const Account viewer = signUp("viewer");
  const Value scores[] = {150, 90, 300, "200", 101.5, true, Value(), 300, 100, Value::object()};
  std::vector<std::string> ids;
  for (const Value& score : scores) ids.push_back(seed("GameScore", Value{{"score", score}}));
  auto found = [&](const Value& where, const std::string& order) {
    const Reply reply =
        get("/classes/GameScore", {{"where", where.dump()}, {"order", order}, {"limit", "10"}}, viewer.token);
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    std::vector<std::string> out;
    for (const Value& row : reply.body["results"]) out.push_back(row["objectId"]);
    return out;
  };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(found({{"score", {{"$gt", 100}}}}, "-score"), (Ids{ids[2], ids[7], ids[0], ids[4]}));
  EXPECT_EQ(found({{"score", {{"$gte", 100}, {"$lt", 150}}}}, "score"), (Ids{ids[8], ids[4]}));
  EXPECT_EQ(found({{"score", "200"}}, "score"), (Ids{ids[3]}));
  EXPECT_EQ(found({{"score", 300}}, "score"), (Ids{ids[2], ids[7]}));
  EXPECT_EQ(found({{"score", true}}, "score"), (Ids{ids[5]}));
  EXPECT_EQ(
      get("/classes/GameScore", {{"where", Value{{"score", {{"$gt", 100}}}}.dump()}, {"count", "1"}}, viewer.token)
          .body["count"],
      4);
}

}  // namespace
}  // namespace backend::testing
