// The REST client against a real HTTP server on loopback that answers like Parse.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/clock.hpp"
#include "engine/core/loop.hpp"
#include "engine/io/curl_http.hpp"
#include "online/parse_rest_client.hpp"

namespace vantrel {
namespace {

// The server compares the headers of a request with this pair and the fixture gives the same pair
// to the client. A test that wants a refusal initialises the client with another one.
constexpr const char* kAppId = "loopback-app";
constexpr const char* kRestKey = "loopback-rest";

// A small server on its own thread. Its routes check the keys, then the session where one is
// needed, and store the request for last(). The constructor returns once the server is running, so
// a test can send at once; the destructor stops it and joins the thread.
class ParseLikeServer {
 public:
  ParseLikeServer() {
    // Sends small answers at once instead of holding them back to be merged, which keeps the many
    // short exchanges quick.
    server_.set_tcp_nodelay(true);
    // On refusal this fills in the response itself, so a route only has to return. The body has an
    // error but no code, which the client must report as a null code.
    const auto keysOk = [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("X-Parse-Application-Id") == kAppId &&
          req.get_header_value("X-Parse-REST-API-Key") == kRestKey) {
        return true;
      }
      res.status = 403;
      res.set_content(R"({"error":"unauthorized"})", "application/json");
      return false;
    };
    const auto signedIn = [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("X-Parse-Session-Token") == "r:loop") return true;
      res.status = 400;
      res.set_content(R"({"code":209,"error":"invalid session token"})", "application/json");
      return false;
    };
    // The two checks are copied into the route because they are locals of the constructor, while
    // the routes run long after it has ended.
    server_.Post("/parse/login", [=, this](const httplib::Request& req, httplib::Response& res) {
      if (!keysOk(req, res)) return;
      remember(req);
      const auto body = nlohmann::json::parse(req.body, nullptr, false);
      if (body.value("password", "") != "pw") {
        res.status = 404;
        res.set_content(R"({"code":101,"error":"Invalid username/password."})", "application/json");
        return;
      }
      res.set_content(R"({"objectId":"u1","username":"ann","sessionToken":"r:loop"})", "application/json");
    });
    server_.Get("/parse/classes/Playlist", [=, this](const httplib::Request& req, httplib::Response& res) {
      // The keys are tested first and the second check is skipped if they fail, so a request gets
      // one refusal and not a mix of two.
      if (!keysOk(req, res) || !signedIn(req, res)) return;
      remember(req);
      nlohmann::json answer = {{"results", {{{"objectId", "p1"}, {"weight", 9}}, {{"objectId", "p2"}, {"weight", 3}}}}};
      // The count is added only when the request asks for it, so its presence in an answer proves
      // that the parameter arrived.
      if (req.get_param_value("count") == "1") answer["count"] = 2;
      res.set_content(answer.dump(), "application/json");
    });
    server_.Post(R"(/parse/functions/(\w+))", [=, this](const httplib::Request& req, httplib::Response& res) {
      if (!keysOk(req, res) || !signedIn(req, res)) return;
      remember(req);
      // The group in the route's pattern captures the function name. This one fails with an error
      // whose text is itself JSON: parsing the answer once yields a string, and parsing that
      // string yields code 303.
      if (req.matches[1] == "endRound") {
        res.status = 400;
        res.set_content(R"({"code":141,"error":"{\"code\":303,\"message\":\"not your turn\"}"})", "application/json");
        return;
      }
      // The parameters are sent back, so a test can compare what arrived with what it passed in.
      const auto params = nlohmann::json::parse(req.body);
      res.set_content(nlohmann::json({{"result", {{"echo", params}}}}).dump(), "application/json");
    });
    // Stands for a gateway in front of the backend: it answers HTML and looks at neither keys nor
    // session.
    server_.Get("/parse/users", [](const httplib::Request&, httplib::Response& res) {
      res.status = 502;
      res.set_content("<html>Bad gateway</html>", "text/html");
    });
    // The system picks a free port, so parallel runs do not collide. The bind comes before the
    // thread starts, so port_ is settled and base() can be used after construction.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave join() waiting.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~ParseLikeServer() {
    // Must come before the join: the thread ends only when listening stops.
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/parse"; }
  // Returns a copy made under the lock, since the server's thread may write last_ at any time.
  httplib::Request last() {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  void remember(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    last_ = req;
  }
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  httplib::Request last_;
};

class ParseRestLoopbackTest : public ::testing::Test {
 protected:
  ParseRestLoopbackTest() {
    // libcurl takes a proxy from these variables, and one set on the machine would catch the
    // loopback requests.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    config["parse"]["serverUrl"] = server.base() + "/";  // a trailing slash is allowed
    rest.initialize(kAppId, kRestKey);
  }

  // Runs the loop until the answer is there; the only wait is on curl's sockets.
  ParseAnswer await(const std::function<void(ParseRestClient::Callback)>& start) {
    std::optional<ParseAnswer> answer;
    start([&](ParseAnswer a) { answer = std::move(a); });
    EXPECT_FALSE(answer) << "answered inside the call";
    // The limit on rounds turns a missing answer into a failed check instead of a test that hangs.
    for (int i = 0; i < 4000 && !answer; ++i) {
      http.waitForActivity(5);
      loop.runFrame();  // the clock stands still: no time-out can cut a slow run short
    }
    EXPECT_TRUE(answer) << "no answer";
    return answer.value_or(ParseAnswer{});
  }

  // The order of the members matters. Each is built from earlier ones and they are destroyed in
  // reverse, so the client goes first and the server outlives the HTTP layer that talks to it.
  ParseLikeServer server;
  engine::VirtualClock clock;
  engine::Loop loop{clock};
  engine::CurlHttp http{loop};
  Value config = Value::object();
  // Built while the config is still empty: the address is set in the constructor's body and
  // changed again by some tests, so the client has to read it when it sends.
  ParseRestClient rest{loop, http, config};
};

TEST_F(ParseRestLoopbackTest, LogInThenQueryAndRunAsThatUser) {
  const ParseAnswer login = await([&](auto done) { rest.logIn({{"username", "ann"}, {"password", "pw"}}, done); });
  ASSERT_FALSE(login.error) << *login.error;
  EXPECT_EQ(login.response["objectId"], "u1");
  // The client took the token from the log-in answer by itself. The query and the function call
  // below depend on it, as the server would otherwise answer 209.
  EXPECT_EQ(rest.sessionToken(), "r:loop");
  const httplib::Request sentLogin = server.last();
  EXPECT_EQ(sentLogin.target, "/parse/login");  // no password in the address
  EXPECT_EQ(nlohmann::json::parse(sentLogin.body)["password"], "pw");
  EXPECT_EQ(sentLogin.get_header_value("Content-Type"), "application/json");

  const ParseAnswer rows = await([&](auto done) {
    // The filter is an object here but travels as JSON text in one query parameter, which is why
    // the check below parses it again.
    rest.queryClass("Playlist", {{"order", "-weight"}, {"where", {{"online", true}}}, {"count", 1}}, done);
  });
  ASSERT_FALSE(rows.error) << *rows.error;
  EXPECT_EQ(rows.results.size(), 2u);
  EXPECT_EQ(rows.response["count"], 2);
  const httplib::Request sentQuery = server.last();
  EXPECT_EQ(sentQuery.get_param_value("order"), "-weight");
  EXPECT_EQ(nlohmann::json::parse(sentQuery.get_param_value("where")), nlohmann::json({{"online", true}}));

  const ParseAnswer fn = await([&](auto done) { rest.runFunction("me", {{"platform", "android"}}, done); });
  ASSERT_FALSE(fn.error) << *fn.error;
  EXPECT_EQ(fn.response["result"]["echo"], Value({{"platform", "android"}}));
}

TEST_F(ParseRestLoopbackTest, ErrorsAsParseReportsThem) {
  const ParseAnswer wrong = await([&](auto done) { rest.logIn({{"username", "ann"}, {"password", "no"}}, done); });
  EXPECT_EQ(wrong.code, 101);
  EXPECT_EQ(wrong.error, "Invalid username/password.");
  EXPECT_EQ(rest.sessionToken(), "");

  // The refused log-in left no token, so the server's session check turns this call down.
  const ParseAnswer stale = await([&](auto done) { rest.runFunction("me", {}, done); });
  EXPECT_EQ(stale.code, 209);

  rest.setSessionToken("r:loop");
  const ParseAnswer game = await([&](auto done) { rest.runFunction("endRound", {}, done); });
  EXPECT_EQ(game.code, 141);
  EXPECT_EQ(Value::parse(game.error.value())["code"], 303);

  const ParseAnswer html = await([&](auto done) { rest.queryUsers({}, done); });
  // The body decides here, not the 502: HTML cannot be parsed, so the client gives its own code.
  EXPECT_EQ(html.code, ParseRestClient::kInvalidJson);
  EXPECT_TRUE(html.error);

  config["parse"]["serverUrl"] = server.base();
  // The empty id is what counts here: it gives the client's own error code, and await shows that
  // even this one does not arrive inside the call.
  const ParseAnswer broken = await([&](auto done) { rest.getObject("..", "", {}, done); });
  EXPECT_EQ(broken.code, ParseRestClient::kMissingObjectId);

  // The session token is still valid, but the server looks at the keys first, so the refusal is
  // "unauthorized" and not 209.
  rest.initialize("other-app", kRestKey);
  const ParseAnswer keys = await([&](auto done) { rest.runFunction("me", {}, done); });
  EXPECT_EQ(keys.error, "unauthorized");
  EXPECT_TRUE(keys.code.is_null());
}

TEST_F(ParseRestLoopbackTest, NoServerIsNoConnection) {
  // Nothing is expected to listen on this port, so the connection is refused and no HTTP answer
  // exists to read.
  config["parse"]["serverUrl"] = "http://127.0.0.1:1/parse";
  const ParseAnswer answer = await([&](auto done) { rest.runFunction("me", {}, done); });
  EXPECT_EQ(answer.code, ParseRestClient::kNoConnection);
  EXPECT_TRUE(answer.error);
}

}  // namespace
}  // namespace vantrel
