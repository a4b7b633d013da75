// Requests as the Parse JavaScript SDK sends them: keys, session and method in a text/plain
// body, batches of sub-requests, the configured parameters.
#include "server_fixture.hpp"

namespace backend::testing {
namespace {

constexpr const char* kJavascriptKey = "js-key-of-the-test";

// Builds requests in two steps: envelope() adds the protocol's names to the fields of a request,
// and sdk() posts the result as plain text without headers. Reads through get() with a user's
// token then check what those requests left behind.
class SdkWireTest : public ServerTest {
 protected:
  void configure(Settings& settings) override {
    settings.javascriptKey = kJavascriptKey;
    settings.config = Value{{"welcome", "hi"}, {"maxPlayers", 2}};
  }
  void SetUp() override {
    ServerTest::SetUp();
    ann_ = signUp("ann");
    bob_ = signUp("bob");
    for (const char* title : {"Rock", "Jazz", "Pop"}) seed("Playlist", Value{{"title", title}});
  }

  // A POST without any header of the protocol, the way the SDK sends everything.
  Reply sdk(const std::string& path, Value body) {
    // Whatever the operation, the request goes out as a POST to a path under /parse; the real
    // method, if it is another one, travels in the body.
    auto client = newClient();
    return toReply(client->Post(("/parse" + path).c_str(), body.dump(), "text/plain"));
  }
  // Leaving method empty sends no _method, so the request counts as the POST it is; leaving token
  // empty sends no session. Fields is taken by value, so the caller's query can be wrapped again
  // and again.
  Value envelope(Value fields, const std::string& method = "", const std::string& token = "") {
    fields["_ApplicationId"] = "vantrel-dev-app-id";
    fields["_JavaScriptKey"] = kJavascriptKey;
    fields["_ClientVersion"] = "js8.7.1";
    fields["_InstallationId"] = "0b8b6a2e-install";
    if (!method.empty()) fields["_method"] = method;
    if (!token.empty()) fields["_SessionToken"] = token;
    return fields;
  }
  std::vector<std::string> titles(const Reply& reply) {
    std::vector<std::string> out;
    for (const Value& row : reply.body["results"]) out.push_back(row.value("title", ""));
    return out;
  }
  Value userPtr(const Account& a) { return pointerValue("_User", a.id); }

  Account ann_, bob_;
};

TEST_F(SdkWireTest, BodyKeysStandForTheHeadersAndAreStillChecked) {
  // Without Jazz, Pop and Rock remain. The limit of 1 keeps Pop, the first by title, while the
  // count still says 2.
  const Value query{{"where", {{"title", {{"$ne", "Jazz"}}}}}, {"order", "title"}, {"limit", 1}, {"count", 1}};
  struct Case {
    const char* name;
    Value body;
    int status;
  };
  // The refused bodies each start from a good envelope and change one thing, so a 401 can be put
  // down to that change.
  Value wrongKey = envelope(query, "GET");
  wrongKey["_JavaScriptKey"] = "guessed";
  Value wrongApp = envelope(query, "GET");
  wrongApp["_ApplicationId"] = "other-app";
  Value noKey = envelope(query, "GET");
  noKey.erase("_JavaScriptKey");
  const Case cases[] = {
      {"the JavaScript key", envelope(query, "GET"), 200},
      {"a wrong JavaScript key", wrongKey, 401},
      {"another application", wrongApp, 401},
      {"no key at all", noKey, 401},
  };
  for (const Case& c : cases) {
    const Reply reply = sdk("/classes/Playlist", c.body);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.dump();
  }
  // The other fields of a GET are its query: where as a record, numbers as numbers.
  const Reply found = sdk("/classes/Playlist", envelope(query, "GET"));
  EXPECT_EQ(titles(found), std::vector<std::string>{"Pop"});
  EXPECT_EQ(found.body["count"], 2);
}

TEST_F(SdkWireTest, TheSessionAndTheMethodComeFromTheBody) {
  const Reply me = sdk("/users/me", envelope(Value::object(), "GET", ann_.token));
  EXPECT_EQ(me.body["objectId"], ann_.id);
  // A session the server does not know is answered with an error, not treated as a request without
  // a session.
  EXPECT_EQ(sdk("/users/me", envelope(Value::object(), "GET", "r:unknown")).body["code"], 209);

  // PUT: the other fields are the changes, the envelope's are not stored.
  const Reply changed = sdk("/classes/_User/" + ann_.id, envelope(Value{{"country", "FR"}}, "PUT", ann_.token));
  ASSERT_EQ(changed.status, 200) << changed.body.dump();
  const Value stored = get("/users/" + ann_.id, {}, ann_.token).body;
  EXPECT_EQ(stored["country"], "FR");
  // Looks at the object in the store itself, where an envelope name would show even if replies
  // left it out.
  for (const char* key : {"_ApplicationId", "_JavaScriptKey", "_SessionToken", "_method", "_InstallationId"})
    EXPECT_FALSE(store_->begin(TxMode::Read)->getObject("_User", ann_.id)->contains(key)) << key;
  EXPECT_EQ(sdk("/classes/_User/" + bob_.id, envelope(Value{{"country", "FR"}}, "PUT", ann_.token)).body["code"], 119);

  // POST creates, DELETE deletes, with the body's session.
  const Reply created =
      sdk("/classes/UserFriend", envelope(Value{{"user1", userPtr(ann_)}, {"user2", userPtr(bob_)}}, "", ann_.token));
  ASSERT_EQ(created.status, 201) << created.body.dump();
  const std::string row = created.body["objectId"];
  // Bob is user2 of this row, but that does not let him delete it. He gets 101, the code a missing
  // row gives as well. The row must survive this attempt for ann's delete on the next line to
  // succeed.
  EXPECT_EQ(sdk("/classes/UserFriend/" + row, envelope(Value::object(), "DELETE", bob_.token)).body["code"], 101);
  EXPECT_EQ(sdk("/classes/UserFriend/" + row, envelope(Value::object(), "DELETE", ann_.token)).status, 200);
  EXPECT_EQ(get("/classes/UserFriend/" + row, {}, ann_.token).body["code"], 101);

  // A header sent as well wins over the body.
  auto client = newClient();
  // The header carries bob's session and the body ann's; getting bob's id back shows which one
  // counted.
  const Reply both = toReply(client->Post("/parse/users/me", headers(bob_.token),
                                          envelope(Value::object(), "GET", ann_.token).dump(), "text/plain"));
  EXPECT_EQ(both.body["objectId"], bob_.id);
}

TEST_F(SdkWireTest, OtherUnderscoreFieldsKeepTheirMeaning) {
  // Only the envelope's own names are read; any other field is a field, refused as before.
  Value fields{{"user1", userPtr(ann_)}, {"user2", userPtr(bob_)}, {"_MasterKey", "anything"}};
  // _MasterKey is not among the envelope's names, so it reaches the create as an ordinary field
  // and is refused with 105. It gives the caller no extra rights.
  EXPECT_EQ(sdk("/classes/UserFriend", envelope(fields, "", ann_.token)).body["code"], 105);
  // A body without envelope names is left as it is (the game's own client).
  EXPECT_EQ(post("/functions/hello", Value{{"_note", "x"}}).status, 200);
}

TEST_F(SdkWireTest, BatchesAnswerEachRequestInOrderWithTheSameChecks) {
  // Ann is user2 here, so the batch can test that being named in a row is not enough to delete it.
  const std::string friendRow = seed("UserFriend", Value{{"user1", userPtr(bob_)}, {"user2", userPtr(ann_)}});
  // Good and bad requests are mixed, so that a failure in the middle would show if it stopped the
  // later ones. Paths come with and without /parse, and the last request has no path at all.
  const Value requests = Value::array({
      {{"method", "POST"},
       {"path", "/parse/classes/UserFriend"},
       {"body", {{"user1", userPtr(ann_)}, {"user2", userPtr(bob_)}}}},
      {{"method", "POST"},
       {"path", "/classes/UserFriend"},
       {"body", {{"user1", userPtr(ann_)}, {"user2", userPtr(ann_)}}}},
      {{"method", "DELETE"}, {"path", "/parse/classes/UserFriend/" + friendRow}},
      {{"method", "PUT"}, {"path", "/parse/classes/_User/" + ann_.id}, {"body", {{"country", "NL"}}}},
      {{"method", "PUT"}, {"path", "/parse/classes/_User/" + bob_.id}, {"body", {{"country", "NL"}}}},
      {{"method", "GET"}, {"path", "/parse/classes/Playlist"}, {"body", {{"where", {{"title", "Rock"}}}}}},
      {{"method", "POST"}, {"path", "/parse/batch"}, {"body", {{"requests", Value::array()}}}},
      {{"method", "POST"}},
  });
  const Reply reply = sdk("/batch", envelope(Value{{"requests", requests}}, "", ann_.token));
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  const Value& answers = reply.body;
  // There is one answer for each request, failed or not, and its position is the only link between
  // the two.
  ASSERT_EQ(answers.size(), requests.size());
  EXPECT_TRUE(answers[0]["success"]["objectId"].is_string()) << answers[0].dump();
  EXPECT_EQ(answers[1]["error"]["code"], 142) << "a friend row for oneself";
  EXPECT_EQ(answers[2]["error"]["code"], 101) << "bob's row is not ann's to delete";
  EXPECT_TRUE(answers[3]["success"]["updatedAt"].is_string());
  EXPECT_EQ(answers[4]["error"]["code"], 119);
  // The where clause of the inner GET comes from its body and selects one of the three playlists.
  EXPECT_EQ(answers[5]["success"]["results"].size(), 1u);
  EXPECT_EQ(answers[6]["error"]["code"], 107) << "no batch inside a batch";
  EXPECT_EQ(answers[7]["error"]["code"], 107);
  // The replies alone do not prove the effects: ann's change must be stored, and bob must still
  // see his one row after the refused delete.
  EXPECT_EQ(get("/users/" + ann_.id, {}, ann_.token).body["country"], "NL");
  EXPECT_EQ(get("/classes/UserFriend", {}, bob_.token).body["results"].size(), 1u);

  Value tooMany = Value::array();
  // These 51 requests would each be fine alone; the number of them gets the batch refused as a
  // whole.
  for (int i = 0; i < 51; ++i) tooMany.push_back({{"method", "GET"}, {"path", "/parse/classes/Playlist"}});
  EXPECT_EQ(sdk("/batch", envelope(Value{{"requests", tooMany}})).body["code"], 107);
  // The batch's keys are checked once for all: without them nothing runs.
  Value keyless = envelope(Value{{"requests", requests}}, "", ann_.token);
  // The session stays in the body, so a valid login does not make up for the missing key.
  keyless.erase("_JavaScriptKey");
  EXPECT_EQ(sdk("/batch", keyless).status, 401);
}

TEST_F(SdkWireTest, ConfigAnswersTheConfiguredParameters) {
  // No session is sent: the application's keys are enough to read the parameters. The whole body
  // is compared, so any additional field would fail the test.
  const Reply reply = sdk("/config", envelope(Value::object(), "GET"));
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, (Value{{"params", {{"welcome", "hi"}, {"maxPlayers", 2}}}}));
}

}  // namespace
}  // namespace backend::testing
