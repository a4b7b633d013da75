/*
 * Sends named requests through a client on a fake transport and compares both what goes out and
 * what comes back with a golden list. golden() holds the expected method, path, query, body and
 * session header for a name; paramsOf() and percentDecoded() turn a sent address back into a
 * record that can be compared with a row. A request lands in http_.requests() during the call, and
 * its answer reaches the callback once settle() runs. Further tests cover the configured server
 * version, updates without a signed-in user, and the map from request names to test files.
 */
#include <gtest/gtest.h>

#include <set>

#include "../game_resources.hpp"
#include "core/ids.hpp"
#include "engine/io/json.hpp"
#include "online/request_table.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

// Undoes percent encoding one escape at a time: "%2F" is read as hex 2F and comes out as "/". A
// "+" is left as it is, so the space in the "Bob B" row of golden() has to travel as "%20" to
// match.
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters after the sign. A text that ends in "%4" fails this
    // bound, and its characters are copied as they are.
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      // Moves to the second hex digit; the loop's own ++i then moves past it.
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The query parameters of an address, decoded; `where` as the record it encodes.
Value paramsOf(const std::string& query) {
  // Starts as a record, not as null, so an address that ends in a bare "?" gives {} and does not
  // match a row whose params are null.
  Value params = Value::object();
  std::size_t at = 0;
  while (at < query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    // The text is cut at "&" and "=" before it is decoded, so an encoded "%26" inside a value
    // cannot split a pair.
    const std::string pair = query.substr(at, end - at);
    const std::size_t eq = pair.find('=');
    const std::string key = percentDecoded(pair.substr(0, eq));
    const std::string value = percentDecoded(pair.substr(eq + 1));
    // Plain values stay text, which is why golden() expects "10" for a limit given as the number
    // 10. Inside `where` the types survive, so 700 stays a number there. A `where` that is not
    // JSON throws and fails the test.
    params[key] = key == "where" ? Value::parse(value) : Value(value);
    // With no "&" left, end is the size of the text, so this step passes it and the loop stops.
    at = end + 1;
  }
  return params;
}

// "me1" is also the userId that RequestTableTest sets, so this pointer and the /users/me1 paths in
// the rows mean the same user.
const Value kOwn = parsePointer("_User", "me1");
const Value kOther = parsePointer("_User", "them2");
// Payload and expected body alike for facebook_connect and facebook_link, so those rows say that
// the record travels unchanged.
const Value kSocial = {
    {"country", "FR"},
    {"authData",
     {{"facebook", {{"access_token", "EAAtoken"}, {"id", "fb42"}, {"expiration_date", "2025-08-01T10:00:00Z"}}}}},
    {"picture", "1;0,0;1,1;2,2;3,3;4,4;5,5;6,6;7,7;8,8;9,9;10,10;11,11"}};

// One request name with its payload and the call expected from it. Null in params or body means
// absent, which is not the same as an empty record: the test turns a missing "?" or an empty body
// into a null Value before it compares.
struct Row {
  std::string name;
  Value payload;
  std::string method;
  std::string path;  // after the base address, without the query
  Value params;      // query parameters (null: none)
  Value body;        // null: no body
  bool asUser;       // sends the session token
};

// Every request name: the REST call, the path and what travels.
const std::vector<Row>& golden() {
  // The whole body expected for game/create: neither "anything" nor the serverVersion of 7 in its
  // payload gets through. The 1 is the version in force until a test changes
  // config()["serverVersion"].
  static const Value sv = {{"serverVersion", 1}};
  // Ids reach the path in two ways. user/update uses the signed-in userId: its payload names
  // "them2", yet the path is /users/me1 and the objectId just stays in the body. round/update,
  // game/update and user/data take objectId from the payload as the last segment and the inner
  // query record as parameters, so "r1" gives /classes/Round/r1. Calls under /functions/ have
  // serverVersion in the body. forget_password takes a bare string and wraps it as email, and
  // countUsers sends true as "1".
  static const std::vector<Row> rows = {
      {"account/create",
       {{"username", "ann"}, {"password", "pw1"}, {"email", "ann@example.org"}, {"country", "FR"}, {"picture", "p"}},
       "POST",
       "/users",
       nullptr,
       {{"username", "ann"}, {"password", "pw1"}, {"email", "ann@example.org"}, {"country", "FR"}, {"picture", "p"}},
       false},
      {"connect",
       {{"username", "ann"}, {"password", "pw1"}},
       "POST",
       "/login",
       nullptr,
       {{"username", "ann"}, {"password", "pw1"}},
       false},
      {"forget_password",
       "ann@example.org",
       "POST",
       "/requestPasswordReset",
       nullptr,
       {{"email", "ann@example.org"}},
       false},
      {"facebook_connect", kSocial, "POST", "/users", nullptr, kSocial, false},
      {"playlists", {{"order", "-weight"}}, "GET", "/classes/Playlist", {{"order", "-weight"}}, nullptr, true},
      {"facebook_link", kSocial, "PUT", "/users/me1", nullptr, kSocial, true},
      {"user/update",
       {{"displayName", "Ann"}, {"objectId", "them2"}},
       "PUT",
       "/users/me1",
       nullptr,
       {{"displayName", "Ann"}, {"objectId", "them2"}},
       true},
      {"user/search",
       {{"where", {{"displayName", "Bob B"}}}, {"limit", 10}},
       "GET",
       "/users",
       {{"where", {{"displayName", "Bob B"}}}, {"limit", "10"}},
       nullptr,
       true},
      {"friends/add",
       {{"user1", kOwn}, {"user2", kOther}, {"ACL", {{"me1", {{"read", true}, {"write", true}}}}}},
       "POST",
       "/classes/UserFriend",
       nullptr,
       {{"user1", kOwn}, {"user2", kOther}, {"ACL", {{"me1", {{"read", true}, {"write", true}}}}}},
       true},
      {"friends/get",
       {{"where", {{"user1", kOwn}}}, {"include", "user1,user2"}},
       "GET",
       "/classes/UserFriend",
       {{"where", {{"user1", kOwn}}}, {"include", "user1,user2"}},
       nullptr,
       true},
      {"game/create",
       {{"anything", 1}, {"serverVersion", 7}},
       "POST",
       "/functions/joinAnonymousMatch",
       nullptr,
       sv,
       true},
      {"game/createFriendGame",
       {{"friend", {{"facebookId", "fb9"}}}},
       "POST",
       "/functions/createFriendMatch",
       nullptr,
       {{"friend", {{"facebookId", "fb9"}}}, {"serverVersion", 1}},
       true},
      {"player/state",
       {{"platform", "android"}},
       "POST",
       "/functions/me",
       nullptr,
       {{"platform", "android"}, {"serverVersion", 1}},
       true},
      {"round/choose",
       {{"playlistId", "pl1"}, {"matchId", "m1"}},
       "POST",
       "/functions/choosePlaylist",
       nullptr,
       {{"playlistId", "pl1"}, {"matchId", "m1"}, {"serverVersion", 1}},
       true},
      {"round/finish",
       {{"answers", {{{"score", 90}, {"time", 1.2}, {"isGood", true}, {"answer", "a"}}}},
        {"jokers", {{"bomb", 0}, {"cheat", 1}, {"timer", 0}}},
        {"roundId", "r1"},
        {"platform", "android"}},
       "POST",
       "/functions/endRound",
       nullptr,
       {{"answers", {{{"score", 90}, {"time", 1.2}, {"isGood", true}, {"answer", "a"}}}},
        {"jokers", {{"bomb", 0}, {"cheat", 1}, {"timer", 0}}},
        {"roundId", "r1"},
        {"platform", "android"},
        {"serverVersion", 1}},
       true},
      {"leaderboard",
       {{"facebookFriends", Value::array()}},
       "POST",
       "/functions/leaderboard",
       nullptr,
       {{"facebookFriends", Value::array()}, {"serverVersion", 1}},
       true},
      {"round/update",
       {{"objectId", "r1"}, {"query", {{"include", "questions,answers1,answers2,category,questions.music"}}}},
       "GET",
       "/classes/Round/r1",
       {{"include", "questions,answers1,answers2,category,questions.music"}},
       nullptr,
       true},
      {"game/forfait",
       {{"matchId", "m1"}, {"include", "match"}},
       "POST",
       "/functions/cancelMatch",
       nullptr,
       {{"matchId", "m1"}, {"include", "match"}, {"serverVersion", 1}},
       true},
      {"manageGifts",
       {{"type", "life"}, {"facebookIds", Value::array()}, {"gifts", {"g1"}}},
       "POST",
       "/functions/manageGifts",
       nullptr,
       {{"type", "life"}, {"facebookIds", Value::array()}, {"gifts", {"g1"}}, {"serverVersion", 1}},
       true},
      {"userStats",
       {{"where", {{"user", kOther}}}},
       "GET",
       "/classes/UserStat",
       {{"where", {{"user", kOther}}}},
       nullptr,
       true},
      {"checkLives",
       {{"where",
         {{"$or",
           {{{"status", "pending"}, {"userTo", kOwn}},
            {{"userFrom", kOwn}, {"updatedAt", {{"$gt", "2025-06-14T10:00:00Z"}}}}}}}},
        {"include", "userFrom,userTo"}},
       "GET",
       "/classes/Gift",
       {{"where",
         {{"$or",
           {{{"status", "pending"}, {"userTo", kOwn}},
            {{"userFrom", kOwn}, {"updatedAt", {{"$gt", "2025-06-14T10:00:00Z"}}}}}}}},
        {"include", "userFrom,userTo"}},
       nullptr,
       true},
      {"user/data",
       {{"objectId", "them2"}, {"query", {{"include", "stats"}}}},
       "GET",
       "/users/them2",
       {{"include", "stats"}},
       nullptr,
       true},
      {"games/list",
       {{"where", {{"player1", kOwn}}}, {"order", "-updatedAt"}, {"limit", 20}},
       "GET",
       "/classes/Match",
       {{"where", {{"player1", kOwn}}}, {"order", "-updatedAt"}, {"limit", "20"}},
       nullptr,
       true},
      {"getMyRank",
       {{"where", {{"elo", {{"$gt", 700}}}}}, {"count", 1}, {"limit", 0}},
       "GET",
       "/users",
       {{"where", {{"elo", {{"$gt", 700}}}}}, {"count", "1"}, {"limit", "0"}},
       nullptr,
       true},
      {"countUsers", {{"count", true}, {"limit", 0}}, "GET", "/users", {{"count", "1"}, {"limit", "0"}}, nullptr, true},
      {"game/update",
       {{"objectId", "m1"}, {"query", {{"include", "rounds,player1,player2"}}}},
       "GET",
       "/classes/Match/m1",
       {{"include", "rounds,player1,player2"}},
       nullptr,
       true},
      {"sendLive",
       {{"facebookIds", {"fb1"}}},
       "POST",
       "/functions/sendGifts",
       nullptr,
       {{"facebookIds", {"fb1"}}, {"serverVersion", 1}},
       true},
  };
  return rows;
}

// Answers GET, POST and PUT by method alone, whatever the path under kBase. A request to a wrong
// path is therefore still answered, and the mistake shows in the comparison with its row.
class RequestTableTest : public OnlineFixture {
 protected:
  RequestTableTest() {
    // The answers member is declared further down but is already built here, because members are
    // initialised before the constructor body runs.
    for (const auto& [method, body] : answers) http_.respond(method, std::string(kBase) + "/*", 200, body.dump());
    // user/update and facebook_link build their path from this id and send nothing without it.
    api().userId = "me1";
  }
  // The GET answer serves two shapes at once: a query has to hand over just "results", while
  // fetching a single object has to hand over the whole record.
  const std::map<std::string, Value> answers = {
      {"GET", {{"results", {{{"objectId", "x"}}}}, {"objectId", "x"}}},
      {"POST", {{"objectId", "x"}, {"result", {{"ok", true}}}}},
      {"PUT", {{"updatedAt", "2025-06-15T10:00:00.000Z"}}},
  };
};

// Checks a row at two moments: right after the call, when one request has gone out and nothing has
// been heard, and after settle(), when one answer has arrived.
TEST_F(RequestTableTest, EveryNameMakesItsRestCall) {
  std::set<std::string> names;
  for (const Row& row : golden()) {
    SCOPED_TRACE(row.name);
    names.insert(row.name);
    // Set again for each row, so when a row with asUser false has no session header, the call left
    // it out although a token was there to send.
    api().setToken("r:session");
    const std::size_t before = http_.requests().size();
    Heard heard;
    api().request(row.name, row.payload, heard.callback());
    EXPECT_EQ(heard.calls, 0);  // answers never come inside the call
    ASSERT_EQ(http_.requests().size(), before + 1);
    const engine::HttpRequest& sent = http_.requests().back();
    EXPECT_EQ(sent.method, row.method);
    const std::string url = sent.url.substr(std::string(kBase).size());
    const std::size_t q = url.find('?');
    // Without a "?" q is npos, and substr(0, npos) keeps the whole text as the path.
    EXPECT_EQ(url.substr(0, q), row.path);
    EXPECT_EQ(q == std::string::npos ? Value() : paramsOf(url.substr(q + 1)), row.params);
    EXPECT_EQ(sent.body.empty() ? Value() : Value::parse(sent.body), row.body);
    EXPECT_EQ(sent.headers.count("X-Parse-Session-Token"), row.asUser ? 1u : 0u);
    EXPECT_EQ(sent.headers.at("X-Parse-Application-Id"), kAppId);
    EXPECT_EQ(sent.headers.at("X-Parse-REST-API-Key"), kApiKey);
    settle();
    EXPECT_EQ(heard.calls, 1);
    EXPECT_FALSE(heard.isError) << heard.data;
    // Queries give their rows, every other call its whole answer.
    const bool query =
        row.method == "GET" && (row.path == "/users" || (row.path.rfind("/classes/", 0) == 0 &&
                                                         std::count(row.path.begin(), row.path.end(), '/') == 2));
    // The number of slashes tells a query from a single object: "/classes/Match" has two and gives
    // the "results" array, while "/classes/Match/m1" has three and gives the whole answer, as
    // "/users/them2" does.
    EXPECT_EQ(heard.data, query ? answers.at("GET")["results"] : answers.at(row.method));
  }
  // Comparing the two sets works in both directions: a table entry without a golden row fails, and
  // so does a golden name the table lacks. A new request name therefore needs a row in golden().
  std::set<std::string> table;
  for (const auto& [name, row] : requestTable()) table.insert(name);
  EXPECT_EQ(names, table);
}

TEST_F(RequestTableTest, CloudCallsCarryTheConfiguredVersion) {
  // The client already exists at this point, so the version has to be read when a call is made,
  // not when the client is built.
  config()["serverVersion"] = 3;
  // The configured 3 wins over the 1 that the caller put in the payload.
  api().request("game/create", {{"serverVersion", 1}}, {});
  EXPECT_EQ(Value::parse(http_.requests().back().body), Value({{"serverVersion", 3}}));
  api().request("player/state", {{"platform", "ipad"}}, {});
  EXPECT_EQ(Value::parse(http_.requests().back().body), Value({{"platform", "ipad"}, {"serverVersion", 3}}));
  Value params = Value::array();  // not a record: replaced by one
  // The parameters are completed in place, so the caller's own variable holds the version
  // afterwards.
  api().runParseFunction("me", params, {});
  EXPECT_EQ(params, Value({{"serverVersion", 3}}));
  settle();
}

TEST_F(RequestTableTest, SelfUpdatesNeedASignedInUserAndIdsStayOneSegment) {
  // Without a userId there is no path to build for a self update. The refusal has to look like any
  // other failed answer: not heard inside the call, then delivered once with code 104, and no
  // request sent.
  api().userId.reset();
  const std::size_t before = http_.requests().size();
  for (const char* name : {"user/update", "facebook_link"}) {
    Heard heard;
    api().request(name, {{"displayName", "x"}}, heard.callback());
    EXPECT_EQ(heard.calls, 0);
    // Runs the pending callback while this pass's heard is still in scope.
    settle();
    ASSERT_EQ(heard.calls, 1) << name;
    EXPECT_TRUE(heard.isError);
    EXPECT_EQ(heard.data["code"], 104);
  }
  EXPECT_EQ(http_.requests().size(), before);
  EXPECT_TRUE(logged("Update "));

  // An id may hold characters that have a meaning in an address. Here "/", "?" and "=" become %2F,
  // %3F and %3D, so the id stays one segment and neither changes the path nor adds parameters. The
  // empty query record adds no "?" either.
  api().request("round/update", {{"objectId", "../users/me1?x=1"}, {"query", Value::object()}}, {});
  EXPECT_EQ(http_.requests().back().url, std::string(kBase) + "/classes/Round/..%2Fusers%2Fme1%3Fx%3D1");
  settle();
}

// The test-file road sends every request name of the table to a file of its own.
TEST(TestFileMap, EveryRequestNameHasAFilePath) {
  const auto text = engine::Files(gameResources(), {}, {}).read("data/api/urls.json", engine::Folder::Resource);
  ASSERT_TRUE(text);
  const auto map = engine::parseJson(*text);
  ASSERT_TRUE(map && map->is_object());
  std::set<std::string> paths;
  // Walks the table and not the map, so the map may hold further names that the table lacks.
  for (const auto& [name, row] : requestTable()) {
    const Value& path = field(*map, name);
    ASSERT_TRUE(path.is_string()) << name;
    // The extension is added when the address is built, so a path that already had it would end in
    // ".json.json".
    EXPECT_FALSE(path.get<std::string>().ends_with(".json")) << name;
    // insert() returns false in second when the path was already taken by an earlier name.
    EXPECT_TRUE(paths.insert(path.get<std::string>()).second) << name << " shares its file";
  }
}

}  // namespace
}  // namespace vantrel::testing
