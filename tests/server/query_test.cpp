/*
 * Seeds objects, sends queries for them to the server and compares the rows, their order and their
 * fields with lists worked out by hand. The fixture signs up one viewer and writes five playlists.
 * Helpers, partly local to a test, turn a where clause into a GET and boil the reply down to
 * titles, names or ids. Tests that need pointers, lists or read rules seed further classes on top
 * of the playlists, so changing a playlist moves expectations in several tests.
 */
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
    // Rock and Folk share weight 5, so an order by weight leaves a tie for the second key to
    // settle. Release hours grow in the order of creation, which is why both date orders expect
    // the same titles.
    const Row rows[] = {{"Rock", 5, true, 10},
                        {"Jazz", 2, false, 20},
                        {"Pop", 9, true, 30},
                        {"Folk", 5, false, 40},
                        {"Metal", 1, true, 50}};
    // Every playlist gets its own time, Rock one hour after kStartMs and Metal five, so no two tie
    // on createdAt and a date limit can fall exactly on a row.
    int hour = 0;
    for (const Row& row : rows) {
      // The new object's id is kept under the title, which therefore has to be unique; tests build
      // their pointers from it.
      ids_[row.title] = seed("Playlist",
                             Value{{"title", row.title},
                                   {"weight", row.weight},
                                   {"free", row.free},
                                   {"releasedAt", dateValue(kStartMs + row.releasedHours * kHour)}},
                             kStartMs + (++hour) * kHour);
    }
  }

  // Ordering by title unless told otherwise lets the expected lists be written alphabetically. A
  // refused query is reported with its where clause, which tells apart the cases of a table.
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
  // Several limits fall exactly on a seeded value, so that strict and inclusive comparisons
  // differ. $gt 5 leaves Pop at 9, while $gte 5 adds Folk and Rock. Pop was written at 03:00, so
  // updatedAt $gt 03:00 gives just Folk and Metal, whereas createdAt $lte 02:00 still takes in
  // Jazz. Pop's release, 30 hours after the start, is 2026-01-02T06:00 and passes $gte; Jazz's, 20
  // hours after it, does not pass $lt 2026-01-01T20:00.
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
  // Pop leads with 9, Folk and Rock tie at 5 and fall back on the title, then come Jazz with 2 and
  // Metal with 1. The next line turns both directions round, so Rock now precedes Folk.
  EXPECT_EQ(titles(Value::object(), "-weight,title"), (Titles{"Pop", "Folk", "Rock", "Jazz", "Metal"}));
  EXPECT_EQ(titles(Value::object(), "weight,-title"), (Titles{"Metal", "Jazz", "Rock", "Folk", "Pop"}));
  EXPECT_EQ(titles(Value::object(), "-releasedAt"), (Titles{"Metal", "Folk", "Pop", "Jazz", "Rock"}));
  EXPECT_EQ(titles(Value::object(), "-createdAt"), (Titles{"Metal", "Folk", "Pop", "Jazz", "Rock"}));

  // Weight $gte 2 drops Metal and leaves Pop, Folk, Rock, Jazz in this order. Skipping one and
  // taking two gives Folk and Rock.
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

  // A limit of 0 asks for the number alone: all five playlists are counted and no row is sent.
  const Reply countOnly = get("/classes/Playlist", {{"limit", "0"}, {"count", "1"}}, viewer_.token);
  EXPECT_EQ(countOnly.body["count"], 5);
  EXPECT_TRUE(countOnly.body["results"].empty());
}

// A pointer in a where clause matches a field that holds the same pointer, and also a list that
// has it among its elements. Both rounds list q1 and just r2 lists q2, so the two questions tell a
// list search from a match on the first element.
TEST_F(QueryTest, PointerEqualityMatchesFieldsAndLists) {
  const std::string q1 = seed("Question", Value{{"n", 1}});
  const std::string q2 = seed("Question", Value{{"n", 2}});
  const std::string r1 =
      seed("Round", Value{{"category", ptr("Playlist", ids_["Rock"])}, {"questions", {ptr("Question", q1)}}});
  const std::string r2 = seed("Round", Value{{"category", ptr("Playlist", ids_["Jazz"])},
                                             {"questions", {ptr("Question", q1), ptr("Question", q2)}}});
  // No order is requested, so the ids go into a set and the comparison does not depend on how the
  // rows arrive.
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
  // Both branches lead to r2, one through its category and the other through its list of
  // questions.
  EXPECT_EQ(roundIds({{"$or", {{{"category", ptr("Playlist", ids_["Jazz"])}}, {{"questions", ptr("Question", q2)}}}}}),
            (std::set<std::string>{r2}));
  // A pointer narrows the search, but the other constraints beside it still count.
  EXPECT_EQ(roundIds({{"category", ptr("Playlist", ids_["Rock"])}, {"questions", ptr("Question", q2)}}),
            (std::set<std::string>{}));
  // The first branch finds nothing, since the Rock round does not list q2. Joining the pointers of
  // a branch with "or" by mistake would let r1 in.
  EXPECT_EQ(roundIds({{"$or",
                       {{{"category", ptr("Playlist", ids_["Rock"])}, {"questions", ptr("Question", q2)}},
                        {{"category", ptr("Playlist", ids_["Jazz"])}}}}}),
            (std::set<std::string>{r2}));
}

TEST_F(QueryTest, InListsLongerThanTheLimitAreRefused) {
  Value longest = Value::array(), tooLong = Value::array();
  // Starts from the 1000 numbers 0 to 999. One more 5 makes tooLong 1001 entries, so a repeated
  // value counts towards the limit as well.
  for (int i = 0; i < 1000; ++i) longest.push_back(i);
  tooLong = longest;
  tooLong.push_back(5);
  longest.push_back(5);
  // Taking out the leading 0 brings the list back to exactly 1000 entries, now with 5 in it twice.
  longest.erase(0);
  const Reply ok = get("/classes/Playlist", {{"where", Value{{"weight", {{"$in", longest}}}}.dump()}}, viewer_.token);
  ASSERT_EQ(ok.status, 200) << ok.body.dump();
  // The weights 5, 2, 9, 5 and 1 are all in the list. Rock and Folk still come once each although
  // their value is listed twice.
  EXPECT_EQ(ok.body["results"].size(), 5u);
  EXPECT_EQ(
      get("/classes/Playlist", {{"where", Value{{"weight", {{"$in", tooLong}}}}.dump()}}, viewer_.token).body["code"],
      102);
}

TEST_F(QueryTest, IncludeFillsNestedPointersAndLeavesMissingOnes) {
  const std::string music = seed("Music", Value{{"title", "Ode"}});
  const std::string q1 = seed("Question", Value{{"music", ptr("Music", music)}});
  // Two of these pointers name objects that were not seeded, one inside a list and one in a plain
  // field, because the two places can fail differently.
  const std::string round = seed("Round", Value{{"category", ptr("Playlist", ids_["Rock"])},
                                                {"questions", {ptr("Question", q1), ptr("Question", "gone000000")}},
                                                {"answers1", ptr("Answer", "missing000")}});
  // The include list also names answers2, a field this round does not have; the request must still
  // succeed. The path questions.music goes through a list and then a pointer.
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
  // The pointer without a target keeps its place in the list, so the positions of the questions do
  // not shift.
  EXPECT_EQ(body["questions"][1]["__type"], "Pointer");
  EXPECT_EQ(body["answers1"]["__type"], "Pointer");

  // Without the nested path the music stays a pointer.
  const Reply shallow = get("/classes/Round/" + round, {{"include", "questions"}}, viewer_.token);
  EXPECT_EQ(shallow.body["questions"][0]["music"]["__type"], "Pointer");

  // The first half read one object by its id; here the same filling is checked on the rows of a
  // query.
  const Reply queried = get("/classes/Round", {{"include", "category"}}, viewer_.token);
  EXPECT_EQ(queried.body["results"][0]["category"]["title"], "Rock");
}

// Rows with lists, missing fields and nulls, where negations and lists tell faults apart.
TEST_F(QueryTest, NegationsPresenceRegexAndListOperators) {
  const std::string q1 = seed("Question", Value{{"n", 1}});
  const std::string q2 = seed("Question", Value{{"n", 2}});
  struct Row {
    const char* name;
    Value fields;
  };
  // The rows differ in type as well as in value: label is a text, a number or absent, tags is a
  // list, an empty list or a single text, and flag is null, true or absent. Row e has nothing but
  // its name, which shows how each operator treats a missing field.
  const Row rows[] = {
      {"a", {{"label", "Bells ring"}, {"tags", {"x", "y"}}, {"nums", {1, 2}}, {"qs", {ptr("Question", q1)}}}},
      {"b",
       {{"label", "bells\nLine two"},
        {"tags", {"y"}},
        {"nums", {2}},
        {"qs", {ptr("Question", q1), ptr("Question", q2)}}}},
      {"c", {{"label", "a.b*c"}, {"tags", Value::array()}, {"flag", nullptr}}},
      {"d", {{"label", 5}, {"tags", "x"}, {"flag", true}}},
      {"e", Value::object()},
  };
  for (const Row& row : rows) {
    // The rows are const, so the name is added to a copy.
    Value fields = row.fields;
    fields["name"] = row.name;
    seed("Tagged", std::move(fields));
  }
  // Joins the one-letter names in order, so a whole result compares as a short text such as
  // "abde". If a query is refused, the missing results count as an empty list and the reported
  // status explains the mismatch.
  auto names = [&](const std::string& where) {
    const Reply reply = get("/classes/Tagged", {{"where", where}, {"order", "name"}}, viewer_.token);
    EXPECT_EQ(reply.status, 200) << where << " " << reply.body.dump();
    std::string out;
    for (const Value& row : reply.body.value("results", Value::array())) out += row["name"].get<std::string>();
    return out;
  };
  // The pointers are dumped to JSON text because the clauses below are texts they get spliced
  // into.
  const std::string p1 = ptr("Question", q1).dump(), p2 = ptr("Question", q2).dump();
  struct Case {
    std::string where;
    const char* expected;
  };
  // For $ne null a missing field counts as null, so only d with true remains. For $exists the two
  // differ: c holds null and has the field, a, b and e do not. In b the line break separates the
  // options: "^Line" needs m to match at the second line, and the dot in "bells.Line" needs s to
  // match the break. $all with an empty list selects nothing. In the last case e comes by its name
  // and c because its null flag exists and is not true.
  const Case cases[] = {
      {R"({"label": {"$ne": "a.b*c"}})", "abde"},  // rows without the field too
      {R"({"label": {"$ne": 5}})", "abce"},
      {R"({"flag": {"$ne": null}})", "d"},
      {R"({"qs": {"$ne": )" + p2 + "}}", "acde"},  // a list holding it is equal to it
      {R"({"name": {"$nin": ["a", "c"]}})", "bde"},
      {R"({"label": {"$nin": [5, "Bells ring"]}})", "bce"},
      {R"({"qs": {"$nin": [)" + p1 + "]}}", "cde"},
      {R"({"flag": {"$exists": true}})", "cd"},  // null is a value
      {R"({"flag": {"$exists": false}})", "abe"},
      {R"({"objectId": {"$exists": true}})", "abcde"},
      {R"({"label": {"$regex": "^Bells"}})", "a"},
      {R"({"label": {"$regex": "^bells", "$options": "i"}})", "ab"},
      {R"({"label": {"$regex": "^Line", "$options": "m"}})", "b"},
      {R"({"label": {"$regex": "bells.Line"}})", ""},
      {R"({"label": {"$regex": "bells.Line", "$options": "s"}})", "b"},
      {R"({"label": {"$regex": "\\Qa.b*\\E"}})", "c"},
      {R"({"label": {"$regex": "5"}})", ""},  // only texts match
      {R"({"name": {"$regex": "[^a-c]"}})", "de"},
      {R"({"tags": {"$all": ["x", "y"]}})", "a"},
      {R"({"tags": {"$all": ["x"]}})", "ad"},  // a single value is a list of one
      {R"({"tags": {"$all": []}})", ""},
      {R"({"nums": {"$all": [2]}})", "ab"},
      {R"({"nums": {"$all": ["2"]}})", ""},
      {R"({"qs": {"$all": [)" + p1 + "," + p2 + "]}}", "b"},
      {R"({"$and": [{"tags": "y"}, {"name": {"$ne": "a"}}]})", ""},  // equality does not look into lists
      {R"({"$and": [{"nums": {"$all": [2]}}, {"name": {"$ne": "a"}}]})", "b"},
      {R"({"$or": [{"name": "e"}, {"$and": [{"flag": {"$exists": true}}, {"flag": {"$ne": true}}]}]})", "ce"},
  };
  for (const Case& c : cases) EXPECT_EQ(names(c.where), c.expected) << c.where;
}

// An indexed field is read through its index; a negation must still keep the rows without it.
TEST_F(QueryTest, NegationsOnIndexedFieldsKeepRowsWithoutTheField) {
  // A sixth playlist without a weight; a search that walked just the index entries of the field
  // would lose it.
  seed("Playlist", Value{{"title", "Untitled weight"}});
  EXPECT_EQ(titles(Value::parse(R"({"weight": {"$ne": 5}})")), (Titles{"Jazz", "Metal", "Pop", "Untitled weight"}));
  // Of the five weights only Jazz's 2 is outside the list, and the playlist without a weight joins
  // it.
  EXPECT_EQ(titles(Value::parse(R"({"weight": {"$nin": [5, 9, 1]}})")), (Titles{"Jazz", "Untitled weight"}));
  EXPECT_EQ(titles(Value::parse(R"({"weight": {"$exists": false}})")), (Titles{"Untitled weight"}));
}

TEST_F(QueryTest, SubqueriesRunUnderTheCallersReadRules) {
  const Account ann = signUp("ann"), bob = signUp("bob");
  const std::string rockRound = seed("Round", Value{{"category", ptr("Playlist", ids_["Rock"])}});
  const std::string popRound = seed("Round", Value{{"category", ptr("Playlist", ids_["Pop"])}});
  const std::string jazzRound = seed("Round", Value{{"category", ptr("Playlist", ids_["Jazz"])}});
  // The round is stored twice, as a plain id in roundId and as a pointer in a list. $select
  // compares the id with objectId, while $inQuery looks for the pointer in the list.
  seed("Match",
       Value{{"player1", ptr("_User", ann.id)}, {"roundId", rockRound}, {"rounds", {ptr("Round", rockRound)}}});
  seed("Match", Value{{"player1", ptr("_User", bob.id)}, {"roundId", popRound}, {"rounds", {ptr("Round", popRound)}}});
  using Ids = std::set<std::string>;
  // A refusal becomes an entry such as "code 119", so an error cannot pass for an empty result and
  // both kinds of outcome are compared in the same way.
  auto ids = [&](const std::string& className, const Value& where, const Account& who) {
    const Reply reply = get("/classes/" + className, {{"where", where.dump()}}, who.token);
    Ids out;
    if (reply.status != 200) out.insert("code " + reply.body.value("code", Value()).dump());
    for (const Value& row : reply.body.value("results", Value::array())) out.insert(row["objectId"]);
    return out;
  };
  const Value free{{"className", "Playlist"}, {"where", {{"free", true}}}};
  // The free playlists are Rock, Pop and Metal. Two of them have a round, and $notInQuery leaves
  // the round of Jazz.
  EXPECT_EQ(ids("Round", {{"category", {{"$inQuery", free}}}}, ann), (Ids{rockRound, popRound}));
  EXPECT_EQ(ids("Round", {{"category", {{"$notInQuery", free}}}}, ann), (Ids{jazzRound}));
  // Order and limit belong to the inner query and act before the outer match. Of Pop, Rock and
  // Folk only Pop, the heaviest, is left, so the Rock round drops out.
  const Value heaviest{
      {"className", "Playlist"}, {"where", {{"weight", {{"$gte", 5}}}}}, {"order", "-weight"}, {"limit", 1}};
  EXPECT_EQ(ids("Round", {{"category", {{"$inQuery", heaviest}}}}, ann), (Ids{popRound}));

  // Matches are read by their players only, in the inner query as in the outer one.
  const Value matchRounds{{"query", {{"className", "Match"}}}, {"key", "roundId"}};
  EXPECT_EQ(ids("Round", {{"objectId", {{"$select", matchRounds}}}}, ann), (Ids{rockRound}));
  EXPECT_EQ(ids("Round", {{"objectId", {{"$select", matchRounds}}}}, bob), (Ids{popRound}));
  EXPECT_EQ(ids("Round", {{"objectId", {{"$select", matchRounds}}}}, viewer_), (Ids{}));
  // Bob's match is invisible to ann, so its round counts as not selected and popRound appears
  // beside jazzRound.
  EXPECT_EQ(ids("Round", {{"objectId", {{"$dontSelect", matchRounds}}}}, ann), (Ids{popRound, jazzRound}));
  const Value popRounds{{"className", "Round"}, {"where", {{"category", ptr("Playlist", ids_["Pop"])}}}};
  // The inner query finds the Pop round for ann too, but the match that lists it is bob's, so the
  // outer read rule empties her result. Bob gets his one match.
  EXPECT_EQ(ids("Match", {{"rounds", {{"$inQuery", popRounds}}}}, ann), (Ids{}));
  EXPECT_EQ(ids("Match", {{"rounds", {{"$inQuery", popRounds}}}}, bob).size(), 1u);

  // Hidden user fields and unreadable classes are refused inside as outside.
  const Value byEmail{{"className", "_User"}, {"where", {{"email", "ann@example.com"}}}};
  EXPECT_EQ(ids("Round", {{"category", {{"$inQuery", byEmail}}}}, ann), (Ids{"code 119"}));
  EXPECT_EQ(ids("Round", {{"category", {{"$inQuery", {{"className", "_Session"}}}}}}, ann), (Ids{"code 119"}));
}

TEST_F(QueryTest, SubqueriesAreBounded) {
  // An inner query that matches more than a list may hold is refused, not cut short.
  for (int i = 0; i < 1001; ++i) seed("Music", Value{{"n", i}});
  const Value all{{"category", {{"$inQuery", {{"className", "Music"}}}}}};
  EXPECT_EQ(get("/classes/Round", {{"where", all.dump()}}, viewer_.token).body["code"], 102);
  // With 1001 songs seeded, an explicit limit of 1000 brings the inner result down to what a list
  // may hold, and the query is accepted.
  const Value limited{{"category", {{"$inQuery", {{"className", "Music"}, {"limit", 1000}}}}}};
  EXPECT_EQ(get("/classes/Round", {{"where", limited.dump()}}, viewer_.token).status, 200);

  // The number of subqueries in one request is bounded too, even when they sit in separate
  // branches of $or: nine are refused.
  Value many = Value::array();
  for (int i = 0; i < 9; ++i) many.push_back({{"category", {{"$inQuery", {{"className", "Playlist"}}}}}});
  EXPECT_EQ(get("/classes/Round", {{"where", Value{{"$or", many}}.dump()}}, viewer_.token).body["code"], 102);
  // Eight subqueries are the largest number accepted. No round was seeded, so the status alone is
  // checked.
  many.erase(0);
  EXPECT_EQ(get("/classes/Round", {{"where", Value{{"$or", many}}.dump()}}, viewer_.token).status, 200);
}

TEST_F(QueryTest, KeysKeepTheNamedFieldsAndTheIds) {
  const std::string music = seed("Music", Value{{"title", "Ode"}, {"artist", "Ludwig"}});
  const std::string question = seed("Question", Value{{"music", ptr("Music", music)}, {"type", "title"}});
  seed("Round", Value{{"questions", {ptr("Question", question)}}, {"state", "open"}, {"extra", 1}});
  // The keys reach through the included question into its music, so the selection has to apply at
  // each level: extra goes from the round and artist from the music.
  const Reply reply =
      get("/classes/Round", {{"keys", "state,questions.music.title,questions.type"}, {"include", "questions.music"}},
          viewer_.token);
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  const Value& round = reply.body["results"][0];
  EXPECT_EQ(round["state"], "open");
  EXPECT_FALSE(round.contains("extra"));
  for (const char* kept : {"objectId", "createdAt", "updatedAt"}) EXPECT_TRUE(round.contains(kept)) << kept;
  const Value& q = round["questions"][0];
  EXPECT_EQ(q["type"], "title");
  // className was not asked for, yet it stays, since an included object needs it to be recognised
  // as one.
  EXPECT_EQ(q["className"], "Question");
  EXPECT_EQ(q["music"]["title"], "Ode");
  EXPECT_FALSE(q["music"].contains("artist"));
  // Named whole, an included object stays whole; a pointer that was not included stays a pointer.
  const Reply whole = get("/classes/Round", {{"keys", "questions"}, {"include", "questions"}}, viewer_.token);
  EXPECT_EQ(whole.body["results"][0]["questions"][0]["music"]["__type"], "Pointer");
  EXPECT_FALSE(whole.body["results"][0].contains("state"));
  // An empty keys names no field, which is not the same as leaving keys out: just objectId,
  // createdAt and updatedAt remain.
  const Reply none = get("/classes/Round", {{"keys", ""}}, viewer_.token);
  EXPECT_EQ(none.body["results"][0].size(), 3u);
}

TEST_F(QueryTest, UserSearchByDisplayNameIsExactAndLimited) {
  // Twelve users share the name, two more than the limit below, so exactly ten results show that
  // the limit cuts the match.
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
