/*
 * Sends broken, oversized and wrongly typed requests and checks that each gets a definite error
 * code instead of a server failure. The cases are mostly tables of a name, a request and the
 * expected code, run through one loop, with the name printed when a case fails. Code 107 stands
 * for text that cannot be parsed, 102 for a query that makes no sense, 105 for a bad field name
 * and 111 for a value of the wrong type. Afterwards the tests read the data back to see that
 * nothing was written or lost.
 */
#include "server_fixture.hpp"

namespace backend::testing {
namespace {

class BadInputTest : public ServerTest {
 protected:
  // 64 * 1024 = 65536 bytes. The tests of long bodies depend on this number: one stays just below
  // it and one goes well past it.
  void configure(Settings& settings) override { settings.maxBodyBytes = 64 * 1024; }
  void SetUp() override {
    ServerTest::SetUp();
    ann_ = signUp("ann");
    // The queries run against this single row, and the count of one at the end shows that it is
    // still there.
    seed("Playlist", Value{{"title", "Rock"}});
  }
  Account ann_;
};

// Gives brackets nested to the depth asked for: 3 makes [[[]]]. The text is valid JSON, so its
// depth is the sole reason to refuse it.
std::string deepList(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// Each pass wraps the filter in one more $or, so a depth of 1 gives {"$or": [{"title": "Rock"}]}.
// Every level is a proper query by itself. At 20 the text has 41 levels of braces and brackets and
// still parses, so the query rules refuse it with 102; the 100 nested lists already fail in
// parsing, with 107.
std::string deepOr(int depth) {
  std::string where = R"({"title": "Rock"})";
  for (int i = 0; i < depth; ++i) where = R"({"$or": [)" + where + "]}";
  return where;
}

TEST_F(BadInputTest, MalformedQueriesAnswerParseErrors) {
  struct Case {
    const char* name;
    httplib::Params params;
    int code;
  };
  // The patterns cover separate bounds. Repeats multiply, so four nested {100} stand for
  // 100,000,000 letters in a very short pattern; a limit on length would let it through, and the
  // size of the compiled program has to be checked too. Backreferences are refused because RE2 has
  // none. That nested pattern needs the R"x( form, since it contains a bracket followed by a
  // quote, which would end a plain raw string.
  const Case cases[] = {
      {"where not JSON", {{"where", "{title:"}}, 107},
      {"where not an object", {{"where", "[1,2]"}}, 102},
      {"unknown operator", {{"where", R"({"title": {"$nearSphere": {"__type": "GeoPoint"}}})"}}, 102},
      {"$regex of a number", {{"where", R"({"title": {"$regex": 5}})"}}, 102},
      {"$regex that does not compile", {{"where", R"({"title": {"$regex": "(a"}})"}}, 102},
      {"$regex with a backreference (not linear)", {{"where", R"({"title": {"$regex": "(a)\\1"}})"}}, 102},
      {"$regex longer than the bound", {{"where", Value{{"title", {{"$regex", std::string(1025, 'a')}}}}.dump()}}, 102},
      {"$regex whose program passes the bound",
       {{"where", R"x({"title": {"$regex": "((((a{100}){100}){100}){100})"}})x"}},
       102},
      {"$options letter RE2 lacks", {{"where", R"({"title": {"$regex": "a", "$options": "x"}})"}}, 102},
      {"$options without $regex", {{"where", R"({"title": {"$options": "i"}})"}}, 102},
      {"$exists of a text", {{"where", R"({"title": {"$exists": "yes"}})"}}, 102},
      {"$nin without a list", {{"where", R"({"title": {"$nin": "Rock"}})"}}, 102},
      {"$all without a list", {{"where", R"({"title": {"$all": "Rock"}})"}}, 102},
      {"empty $and", {{"where", R"({"$and": []})"}}, 102},
      {"$inQuery without a class", {{"where", R"({"user": {"$inQuery": {"where": {}}}})"}}, 102},
      {"$inQuery of a bad class name", {{"where", R"({"user": {"$inQuery": {"className": "a-b"}}})"}}, 102},
      {"$select without a key", {{"where", R"({"title": {"$select": {"query": {"className": "Playlist"}}}})"}}, 102},
      {"$select with a bad key",
       {{"where", R"({"title": {"$select": {"query": {"className": "Playlist"}, "key": "a.b"}}})"}},
       102},
      {"inner query with a negative limit",
       {{"where", R"({"user": {"$inQuery": {"className": "Playlist", "limit": -1}}})"}},
       102},
      {"inner query where not JSON object",
       {{"where", R"({"user": {"$inQuery": {"className": "Playlist", "where": 1}}})"}},
       102},
      {"bad key path", {{"keys", "title,a..b"}}, 105},
      {"excludeKeys", {{"excludeKeys", "title"}}, 102},
      {"unknown top-level operator", {{"where", R"({"$nor": [{"title": "Rock"}]})"}}, 102},
      {"operator mixed with keys", {{"where", R"({"title": {"$gt": 1, "x": 2}})"}}, 102},
      {"$in without a list", {{"where", R"({"title": {"$in": "Rock"}})"}}, 102},
      {"empty $or", {{"where", R"({"$or": []})"}}, 102},
      {"$or with a non-object", {{"where", R"({"$or": [1]})"}}, 102},
      {"comparison with an object", {{"where", R"({"weight": {"$gt": {"a": 1}}})"}}, 102},
      {"comparison with a pointer",
       {{"where", R"({"weight": {"$gt": {"__type": "Pointer", "className": "A", "objectId": "b"}}})"}},
       102},
      {"equality with a list", {{"where", R"({"title": ["Rock"]})"}}, 102},
      {"bad date", {{"where", R"({"updatedAt": {"$gt": {"__type": "Date", "iso": "yesterday"}}})"}}, 111},
      {"half a pointer", {{"where", R"({"user": {"__type": "Pointer", "className": "_User"}})"}}, 106},
      {"bad field name", {{"where", R"({"a.b": 1})"}}, 105},
      {"injection in a field name", {{"where", R"({"title') OR 1=1 --": 1})"}}, 105},
      {"bad order field", {{"order", "-weight;DROP"}}, 105},
      {"negative limit", {{"limit", "-1"}}, 102},
      {"limit not a number", {{"limit", "ten"}}, 102},
      {"skip not a number", {{"skip", "1e3"}}, 102},
      {"bad count", {{"count", "yes"}}, 102},
      {"bad include", {{"include", "questions..music"}}, 105},
      {"$or nested too deeply", {{"where", deepOr(20)}}, 102},
      {"value nested too deeply", {{"where", R"({"title": {"$in": )" + deepList(100) + "}}"}}, 107},
  };
  for (const Case& c : cases) {
    const Reply reply = get("/classes/Playlist", c.params, ann_.token);
    // The status is 400 for the whole table; the code tells the kinds of mistake apart.
    EXPECT_EQ(reply.status, 400) << c.name;
    EXPECT_EQ(reply.body["code"], c.code) << c.name << ": " << reply.body.dump();
  }
  // The table survived every attempt.
  EXPECT_EQ(get("/classes/Playlist", {}, ann_.token).body["results"].size(), 1u);
}

TEST_F(BadInputTest, MalformedBodiesAnswerParseErrorsAndWriteNothing) {
  struct Case {
    const char* name;
    std::string path;
    // Kept as text and not as a Value, because a Value could not hold broken JSON or invalid
    // UTF-8.
    std::string body;
    int code;
  };
  // A body that does not parse answers 107, while one that parses but is a list or number where an
  // object belongs answers 111. A missing deviceType has its own code, 135. The bytes FF and FE
  // never occur in UTF-8, so that body fails as unparsable.
  const Case cases[] = {
      {"sign-up not JSON", "/users", "{\"username\": ", 107},
      {"sign-up a list", "/users", "[1]", 111},
      {"sign-up a number", "/users", "42", 111},
      {"friend row not JSON", "/classes/UserFriend", "nope", 107},
      {"function params a list", "/functions/hello", "[]", 111},
      {"function params not JSON", "/functions/hello", "{", 107},
      {"installation without deviceType", "/installations", R"({"deviceToken": "abc"})", 135},
      {"installation with a wrong type", "/installations", R"({"deviceType": "ios", "channels": "all"})", 111},
      {"invalid UTF-8", "/users", "{\"username\": \"\xff\xfe\", \"password\": \"x\"}", 107},
      {"nested too deeply", "/functions/hello", R"({"serverVersion": )" + deepList(100) + "}", 107},
  };
  for (const Case& c : cases) {
    const Reply reply = postRaw(c.path, c.body, ann_.token);
    EXPECT_EQ(reply.status, 400) << c.name;
    EXPECT_EQ(reply.body["code"], c.code) << c.name << ": " << reply.body.dump();
  }
  // A limit of 0 asks for no rows, but the count still covers the whole class: just ann, so none
  // of the failed sign-ups left a user.
  EXPECT_EQ(get("/users", {{"count", "1"}, {"limit", "0"}}, ann_.token).body["count"], 1);
  EXPECT_TRUE(get("/classes/UserFriend", {}, ann_.token).body["results"].empty());
}

// Records put where a text, a pointer or an ACL belongs once made the server read them with a
// typed default and answer 500.
TEST_F(BadInputTest, FieldsOfTheWrongTypeAnswer111AndWriteNothing) {
  const Account bob = signUp("bob");
  // Both pointers are valid, so in the friend cases the field named by the case is the one thing
  // wrong.
  const Value bobPtr = pointerValue("_User", bob.id), annPtr = pointerValue("_User", ann_.id);
  struct Case {
    const char* name;
    bool create;  // POST to the path, else PUT
    std::string path;
    Value body;
  };
  // Most cases put a record where a plain value belongs, with a number or a structure under a key
  // such as __op or __type that is read as text. The create flag matters because changing a user
  // and creating a row are separate paths, and both have to check types.
  const Case cases[] = {
      {"e-mail an operation of a number", false, "/users/" + ann_.id, Value{{"email", {{"__op", 1}}}}},
      {"display name an operation of a record", false, "/users/" + ann_.id, Value{{"displayName", {{"__op", {}}}}}},
      {"user name an operation of a list", false, "/users/" + ann_.id, Value{{"username", {{"__op", {1}}}}}},
      {"sign-up e-mail a record", true, "/users",
       Value{{"username", "cy"}, {"password", "x"}, {"email", {{"__op", 1}}}}},
      {"pointer with a number type", true, "/classes/UserFriend", Value{{"user1", {{"__type", 5}}}, {"user2", bobPtr}}},
      {"ACL with a number type", true, "/classes/UserFriend",
       Value{{"user1", annPtr}, {"user2", bobPtr}, {"ACL", {{"__type", 5}}}}},
      {"ACL right not a boolean", true, "/classes/UserFriend",
       Value{{"user1", annPtr}, {"user2", bobPtr}, {"ACL", {{ann_.id, {{"read", "yes"}}}}}}},
      {"installation badge a record", true, "/installations", Value{{"deviceType", "ios"}, {"badge", {{"__op", 2}}}}},
  };
  for (const Case& c : cases) {
    const Reply reply = c.create ? post(c.path, c.body, ann_.token) : put(c.path, c.body, ann_.token);
    EXPECT_EQ(reply.status, 400) << c.name << ": " << reply.body.dump();
    EXPECT_EQ(reply.body["code"], 111) << c.name << ": " << reply.body.dump();
  }
  EXPECT_TRUE(get("/classes/UserFriend", {}, ann_.token).body["results"].empty());
  const Reply me = get("/users/me", {}, ann_.token);
  // Ann signed up without an e-mail, so a half-accepted change would show up here as a new field.
  EXPECT_EQ(me.body["username"], "ann");
  EXPECT_FALSE(me.body.contains("email"));
  // A well-formed ACL is still taken.
  EXPECT_EQ(post("/classes/UserFriend",
                 Value{{"user1", annPtr}, {"user2", bobPtr}, {"ACL", {{ann_.id, {{"read", true}, {"write", true}}}}}},
                 ann_.token)
                .status,
            201);
}

// Names others see are bounded as user names are: 64 bytes.
TEST_F(BadInputTest, NamesOthersSeeAreBounded) {
  // The two lengths sit on either side of the bound: 64 must pass and 65 must fail.
  const std::string longest(64, 'n'), tooLong(65, 'n');
  for (const char* field : {"displayName", "firstName", "lastName"}) {
    EXPECT_EQ(put("/users/" + ann_.id, Value{{field, tooLong}}, ann_.token).body["code"], 142) << field;
    // The user name is built from the field, as in xdisplayName, so it is new in each round and
    // the 142 cannot come from a name already taken.
    EXPECT_EQ(
        post("/users", Value{{"username", std::string("x") + field}, {"password", "p"}, {field, tooLong}}).body["code"],
        142)
        << field;
    EXPECT_EQ(put("/users/" + ann_.id, Value{{field, longest}}, ann_.token).status, 200) << field;
  }
  EXPECT_EQ(get("/users/me", {}, ann_.token).body["displayName"], longest);
  // At 60000 letters the body is still under the 65536-byte limit, so it gets as far as the name
  // rule and answers 142, not the 116 of an oversized body.
  EXPECT_EQ(postRaw("/users", "{\"username\": \"big\", \"password\": \"p\", \"displayName\": \"" +
                                  std::string(60000, 'd') + "\"}")
                .body["code"],
            142);
}

TEST_F(BadInputTest, HugeBodiesAreRefusedWithAClearError) {
  // 200 * 1024 = 204800 letters are about three times the limit. The name is far too long as well,
  // but the size of the body is judged first.
  const std::string huge = "{\"username\": \"" + std::string(200 * 1024, 'a') + "\", \"password\": \"x\"}";
  const Reply reply = postRaw("/users", huge);
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(reply.body["code"], 116);
  // The message has to state the configured limit, so a client can tell how much it may send.
  EXPECT_NE(reply.body["error"].get<std::string>().find("65536"), std::string::npos);
  // The connection and the server are still fine.
  EXPECT_EQ(get("/users/me", {}, ann_.token).status, 200);
}

TEST_F(BadInputTest, UnknownRoutesClassesAndFunctions) {
  EXPECT_EQ(get("/nothing/here", {}, ann_.token).status, 404);
  // This request goes through client_ itself, so its path is sent exactly as written here.
  EXPECT_EQ(toReply(client_->Get("/elsewhere", headers(ann_.token))).status, 404);
  // A class name may not begin with a digit, which answers 103. The next name is well formed but
  // unknown, and gets the same 101 as a missing row.
  EXPECT_EQ(get("/classes/9bad", {}, ann_.token).body["code"], 103);
  EXPECT_EQ(get("/classes/NoSuchClass/abc", {}, ann_.token).body["code"], 101);
  const Reply function = post("/functions/nope", Value::object(), ann_.token);
  EXPECT_EQ(function.status, 400);
  // An unknown function has its own code, 141, and the message repeats the name that was asked
  // for.
  EXPECT_EQ(function.body["code"], 141);
  EXPECT_EQ(function.body["error"], "Invalid function: \"nope\"");
  EXPECT_EQ(del("/functions/hello", ann_.token).body["code"], 119);
}

}  // namespace
}  // namespace backend::testing
