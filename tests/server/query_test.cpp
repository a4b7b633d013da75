#include <algorithm>
#include <set>

#include "server_fixture.hpp"
#include "util/iso_time.hpp"

namespace backend::testing {
namespace {

constexpr std::int64_t kHour = 3600 * 1000;

// Playlists with numbers, texts, booleans, dates; rounds pointing at questions and musics.
class QueryTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    viewer_ = signUp("viewer");
    struct Row {
      const char* title;
      int weight;
      bool free;
      int releasedHours;
    };
    const Row rows[] = {{"Rock", 5, true, 10},
                        {"Jazz", 2, false, 20},
                        {"Pop", 9, true, 30},
                        {"Folk", 5, false, 40},
                        {"Metal", 1, true, 50}};
    int hour = 0;
    for (const Row& row : rows) {
      ids_[row.title] = seed("Playlist",
                             Value{{"title", row.title},
                                   {"weight", row.weight},
                                   {"free", row.free},
                                   {"releasedAt", dateValue(kStartMs + row.releasedHours * kHour)}},
                             kStartMs + (++hour) * kHour);
    }
  }

  std::vector<std::string> titles(const Value& where, const std::string& order = "title") {
    const Reply reply = get("/classes/Playlist", {{"where", where.dump()}, {"order", order}}, viewer_.token);
    EXPECT_EQ(reply.status, 200) << where.dump() << " " << reply.body.dump();
    std::vector<std::string> out;
    for (const Value& row : reply.body["results"]) out.push_back(row["title"]);
    return out;
  }

  Value ptr(const std::string& className, const std::string& id) { return pointerValue(className, id); }

  Account viewer_;
  std::map<std::string, std::string> ids_;
};

using Titles = std::vector<std::string>;

TEST_F(QueryTest, EveryOperatorSelectsTheRightRows) {
  struct Case {
    const char* name;
    std::string where;
    Titles expected;
  };
  const Case cases[] = {
      {"text equality", R"({"title": "Jazz"})", {"Jazz"}},
      {"number equality", R"({"weight": 5})", {"Folk", "Rock"}},
      {"number never equals its text", R"({"weight": "5"})", {}},
      {"boolean", R"({"free": false})", {"Folk", "Jazz"}},
      {"two fields are both required", R"({"weight": 5, "free": true})", {"Rock"}},
      {"$gt", R"({"weight": {"$gt": 5}})", {"Pop"}},
      {"$gte", R"({"weight": {"$gte": 5}})", {"Folk", "Pop", "Rock"}},
      {"$lt", R"({"weight": {"$lt": 2}})", {"Metal"}},
      {"$lte and $gt together", R"({"weight": {"$lte": 5, "$gt": 1}})", {"Folk", "Jazz", "Rock"}},
      {"$in of texts", R"({"title": {"$in": ["Pop", "Metal", "Disco"]}})", {"Metal", "Pop"}},
      {"empty $in", R"({"title": {"$in": []}})", {}},
      {"$or", R"({"$or": [{"title": "Jazz"}, {"weight": {"$gte": 9}}]})", {"Jazz", "Pop"}},
      {"$or beside a field", R"({"free": true, "$or": [{"weight": 1}, {"weight": 9}]})", {"Metal", "Pop"}},
      {"updatedAt $gt an ISO text", R"({"updatedAt": {"$gt": "2026-01-01T03:00:00.000Z"}})", {"Folk", "Metal"}},
      {"createdAt $lte a Date record",
       R"({"createdAt": {"$lte": {"__type": "Date", "iso": "2026-01-01T02:00:00Z"}}})",
       {"Jazz", "Rock"}},
      {"Date field $gte an ISO text without milliseconds",
       R"({"releasedAt": {"$gte": "2026-01-02T06:00:00Z"}})",
       {"Folk", "Metal", "Pop"}},
      {"Date field $lt a Date record",
       R"({"releasedAt": {"$lt": {"__type": "Date", "iso": "2026-01-01T20:00:00.000Z"}}})",
       {"Rock"}},
      {"Date field equality", R"({"releasedAt": {"__type": "Date", "iso": "2026-01-01T20:00:00.000Z"}})", {"Jazz"}},
      {"objectId", R"({"objectId": ")" + ids_.at("Pop") + R"("})", {"Pop"}},
  };
  for (const Case& c : cases) EXPECT_EQ(titles(Value::parse(c.where)), c.expected) << c.name;
}

TEST_F(QueryTest, OrderLimitSkipAndCount) {
  EXPECT_EQ(titles(Value::object(), "-weight,title"), (Titles{"Pop", "Folk", "Rock", "Jazz", "Metal"}));
  EXPECT_EQ(titles(Value::object(), "weight,-title"), (Titles{"Metal", "Jazz", "Rock", "Folk", "Pop"}));
  EXPECT_EQ(titles(Value::object(), "-releasedAt"), (Titles{"Metal", "Folk", "Pop", "Jazz", "Rock"}));
  EXPECT_EQ(titles(Value::object(), "-createdAt"), (Titles{"Metal", "Folk", "Pop", "Jazz", "Rock"}));

  const Reply page = get("/classes/Playlist",
                         {{"order", "-weight,title"},
                          {"limit", "2"},
                          {"skip", "1"},
                          {"count", "1"},
                          {"where", Value{{"weight", {{"$gte", 2}}}}.dump()}},
                         viewer_.token);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body["count"], 4);  // counts the whole match, not the page
  ASSERT_EQ(page.body["results"].size(), 2u);
  EXPECT_EQ(page.body["results"][0]["title"], "Folk");
  EXPECT_EQ(page.body["results"][1]["title"], "Rock");

  const Reply countOnly = get("/classes/Playlist", {{"limit", "0"}, {"count", "1"}}, viewer_.token);
  EXPECT_EQ(countOnly.body["count"], 5);
  EXPECT_TRUE(countOnly.body["results"].empty());
}

TEST_F(QueryTest, PointerEqualityMatchesFieldsAndLists) {
  const std::string q1 = seed("Question", Value{{"n", 1}});
  const std::string q2 = seed("Question", Value{{"n", 2}});
  const std::string r1 =
      seed("Round", Value{{"category", ptr("Playlist", ids_["Rock"])}, {"questions", {ptr("Question", q1)}}});
  const std::string r2 = seed("Round", Value{{"category", ptr("Playlist", ids_["Jazz"])},
                                             {"questions", {ptr("Question", q1), ptr("Question", q2)}}});
  auto roundIds = [&](const Value& where) {
    const Reply reply = get("/classes/Round", {{"where", where.dump()}}, viewer_.token);
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    std::set<std::string> out;
    for (const Value& row : reply.body["results"]) out.insert(row["objectId"]);
    return out;
  };
  EXPECT_EQ(roundIds({{"category", ptr("Playlist", ids_["Rock"])}}), (std::set<std::string>{r1}));
  EXPECT_EQ(roundIds({{"category", ptr("Question", ids_["Rock"])}}), (std::set<std::string>{}));  // class counts
  EXPECT_EQ(roundIds({{"questions", ptr("Question", q1)}}), (std::set<std::string>{r1, r2}));
  EXPECT_EQ(roundIds({{"questions", ptr("Question", q2)}}), (std::set<std::string>{r2}));
  EXPECT_EQ(roundIds({{"category", {{"$in", {ptr("Playlist", ids_["Rock"]), ptr("Playlist", ids_["Jazz"])}}}}}),
            (std::set<std::string>{r1, r2}));
  EXPECT_EQ(roundIds({{"$or", {{{"category", ptr("Playlist", ids_["Jazz"])}}, {{"questions", ptr("Question", q2)}}}}}),
            (std::set<std::string>{r2}));
  // A pointer narrows the search, but the other constraints beside it still count.
  EXPECT_EQ(roundIds({{"category", ptr("Playlist", ids_["Rock"])}, {"questions", ptr("Question", q2)}}),
            (std::set<std::string>{}));
  EXPECT_EQ(roundIds({{"$or",
                       {{{"category", ptr("Playlist", ids_["Rock"])}, {"questions", ptr("Question", q2)}},
                        {{"category", ptr("Playlist", ids_["Jazz"])}}}}}),
            (std::set<std::string>{r2}));
}

TEST_F(QueryTest, InListsLongerThanTheLimitAreRefused) {
  Value longest = Value::array(), tooLong = Value::array();
  for (int i = 0; i < 1000; ++i) longest.push_back(i);
  tooLong = longest;
  tooLong.push_back(5);
  longest.push_back(5);
  longest.erase(0);
  const Reply ok = get("/classes/Playlist", {{"where", Value{{"weight", {{"$in", longest}}}}.dump()}}, viewer_.token);
  ASSERT_EQ(ok.status, 200) << ok.body.dump();
  EXPECT_EQ(ok.body["results"].size(), 5u);
  EXPECT_EQ(
      get("/classes/Playlist", {{"where", Value{{"weight", {{"$in", tooLong}}}}.dump()}}, viewer_.token).body["code"],
      102);
}

TEST_F(QueryTest, IncludeFillsNestedPointersAndLeavesMissingOnes) {
  const std::string music = seed("Music", Value{{"title", "Ode"}});
  const std::string q1 = seed("Question", Value{{"music", ptr("Music", music)}});
  const std::string round = seed("Round", Value{{"category", ptr("Playlist", ids_["Rock"])},
                                                {"questions", {ptr("Question", q1), ptr("Question", "gone000000")}},
                                                {"answers1", ptr("Answer", "missing000")}});
  const Reply reply = get("/classes/Round/" + round,
                          {{"include", "questions,answers1,answers2,category,questions.music"}}, viewer_.token);
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  const Value& body = reply.body;
  EXPECT_EQ(body["category"]["__type"], "Object");
  EXPECT_EQ(body["category"]["className"], "Playlist");
  EXPECT_EQ(body["category"]["title"], "Rock");
  ASSERT_EQ(body["questions"].size(), 2u);
  EXPECT_EQ(body["questions"][0]["music"]["title"], "Ode");
  EXPECT_EQ(body["questions"][0]["music"]["__type"], "Object");
  EXPECT_EQ(body["questions"][1]["__type"], "Pointer");
  EXPECT_EQ(body["answers1"]["__type"], "Pointer");

  // Without the nested path the music stays a pointer.
  const Reply shallow = get("/classes/Round/" + round, {{"include", "questions"}}, viewer_.token);
  EXPECT_EQ(shallow.body["questions"][0]["music"]["__type"], "Pointer");

  const Reply queried = get("/classes/Round", {{"include", "category"}}, viewer_.token);
  EXPECT_EQ(queried.body["results"][0]["category"]["title"], "Rock");
}

TEST_F(QueryTest, UserSearchByDisplayNameIsExactAndLimited) {
  for (int i = 0; i < 12; ++i) seed("_User", Value{{"username", "same" + std::to_string(i)}, {"displayName", "Same"}});
  seed("_User", Value{{"username", "other"}, {"displayName", "Samesies"}});
  const Reply reply = get("/users", {{"where", Value{{"displayName", "Same"}}.dump()}, {"limit", "10"}}, viewer_.token);
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["results"].size(), 10u);
  const Reply none = get("/users", {{"where", Value{{"displayName", "Nobody"}}.dump()}}, viewer_.token);
  EXPECT_TRUE(none.body["results"].empty());
}

}  // namespace
}  // namespace backend::testing
