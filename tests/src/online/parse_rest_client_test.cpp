/*
 * Runs ParseRestClient against the fixture's canned HTTP answers, for cases a well-behaved server
 * seldom produces. answerOf starts a request, checks that the callback does not run inside the
 * call, then runs the loop and returns the answer. The tests cover how odd bodies become errors,
 * what a failed log-in leaves unchanged, and what happens to requests whose client is destroyed.
 */
#include "online/parse_rest_client.hpp"

#include <gtest/gtest.h>

#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

class ParseRestClientTest : public OnlineFixture {
 protected:
  ParseRestClientTest() { rest.initialize("app", "key"); }
  ParseAnswer answerOf(const std::function<void(ParseRestClient::Callback)>& start) {
    std::optional<ParseAnswer> answer;
    start([&](ParseAnswer a) { answer = std::move(a); });
    EXPECT_FALSE(answer);
    settle(50);
    EXPECT_TRUE(answer);
    // The fallback lets the test go on after a failed expectation instead of reading an empty
    // optional.
    return answer.value_or(ParseAnswer{});
  }
  ParseRestClient rest{loop_, http_, config()};
};

TEST_F(ParseRestClientTest, OddAnswersBecomeErrors) {
  const std::string base = kBase;
  struct Case {
    int status;
    std::string body;
    bool query;
    Value code;
    std::string error;
  } cases[] = {
      {200, R"({"count": 3})", true, 107, "the query answer holds no results"},
      {500, R"({"message": "boom"})", false, Value(), "HTTP 500"},
      {404, R"({"code": 101, "error": "Object not found."})", false, 101, "Object not found."},
      {200, "", false, 107, "the answer is not JSON (HTTP 200)"},
  };
  for (const Case& c : cases) {
    // The star lets one pattern serve both the query on the class and the address of object t1.
    http_.respond("GET", base + "/classes/Thing*", c.status, c.body);
    const ParseAnswer a = answerOf([&](auto done) {
      if (c.query) {
        rest.queryClass("Thing", {}, done);
      } else {
        rest.getObject("Thing", "t1", {}, done);
      }
    });
    EXPECT_EQ(a.code, c.code) << c.body;
    EXPECT_EQ(a.error, c.error) << c.body;
  }
}

TEST_F(ParseRestClientTest, ABaseWithTrailingSlashAndAFailedLogInKeepTheToken) {
  config()["parse"]["serverUrl"] = std::string(kBase) + "//";
  // Set before the log-in fails, to show that a refused log-in does not clear or replace the
  // token.
  rest.setSessionToken("r:kept");
  http_.respond("POST", std::string(kBase) + "/login", 404, R"({"code": 101, "error": "Invalid username/password."})");
  const ParseAnswer a = answerOf([&](auto done) { rest.logIn({{"username", "a"}, {"password", "b"}}, done); });
  EXPECT_EQ(a.code, 101);
  EXPECT_EQ(http_.requests().back().url, std::string(kBase) + "/login");
  EXPECT_EQ(rest.sessionToken(), "r:kept");
}

TEST_F(ParseRestClientTest, RequestsInFlightWhenTheClientGoesNeverCallBack) {
  int calls = 0;
  {
    // The inner block destroys the client before the loop has run, so both requests are still
    // unanswered at that point. The second has an empty id and so covers an error the client
    // raises itself.
    ParseRestClient shortLived{loop_, http_, config()};
    http_.respond("POST", std::string(kBase) + "/functions/me", 200, R"({"result": 1})");
    shortLived.runFunction("me", {}, [&](ParseAnswer) { ++calls; });
    shortLived.getObject("Round", "", {}, [&](ParseAnswer) { ++calls; });
  }
  settle();
  EXPECT_EQ(calls, 0);
  // No request may stay open in the HTTP layer once its client is gone.
  EXPECT_EQ(http_.pending(), 0u);
}

}  // namespace
}  // namespace vantrel::testing
