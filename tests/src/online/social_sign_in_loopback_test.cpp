// The social network's whole road on loopback: the backend in-process with its
// stand-in graph, the engine's HTTP social plug-in with a scripted log-in dialog,
// the game's social client, and the backend's social sign-in with the issued token.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>

#include "core/log.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"
#include "engine/io/curl_http.hpp"
#include "engine/io/files.hpp"
#include "engine/plugins/graph_social_network.hpp"
#include "http/server.hpp"
#include "online/fb_manager.hpp"
#include "online/parse_rest_client.hpp"
#include "online/socializer.hpp"
#include "store/sqlite_store.hpp"

namespace vantrel {
namespace {

// Types what the test queued, and records what the dialog was told.
class ScriptedDialog final : public engine::SocialLoginDialog {
 public:
  // The front entry answers the next ask. A nullopt entry plays a player who cancels, while an
  // empty queue leaves the question unanswered.
  std::deque<std::optional<engine::SocialCredentials>> entries;
  std::vector<std::string> messages;
  int closes = 0;

  // Answers before returning, so the caller's callback runs inside its own call to ask. The entry
  // is taken off the queue before done runs, so a callback that asks again finds the next entry in
  // front.
  void ask(const std::string& message, std::function<void(std::optional<engine::SocialCredentials>)> done) override {
    messages.push_back(message);
    // The callback is dropped here, not kept, so this question cannot be answered later in the
    // test.
    if (entries.empty()) return;  // the player has not typed yet
    auto entry = entries.front();
    entries.pop_front();
    done(entry);
  }
  void close() override { ++closes; }
};

class SocialSignInLoopbackTest : public ::testing::Test {
 protected:
  SocialSignInLoopbackTest() {
    // curl takes its proxy from environment variables, and a proxy set on the build machine would
    // catch the requests meant for loopback.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    // The process id keeps parallel test processes apart and the counter keeps the fixtures of one
    // process apart: process 4242 uses vantrel-social-4242-0, then vantrel-social-4242-1.
    static std::atomic<int> counter{0};
    dataDir_ = std::filesystem::temp_directory_path() /
               ("vantrel-social-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dataDir_);
    backend::Settings settings;
    // Port 0 lets the system pick a free port. The real number is known once start() returns,
    // which is why the addresses below are built after it.
    settings.port = 0;
    settings.dataDir = dataDir_;
    settings.workers = 8;
    settings.passwordCost = backend::PasswordCost::Fast;
    server_ =
        std::make_unique<backend::Server>(settings, std::make_shared<backend::SqliteStore>(dataDir_ / "db.sqlite"),
                                          std::make_shared<backend::RealClock>());
    const int port = server_->start();
    EXPECT_GT(port, 0);
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    // The member initialisers have already run with config_ still an empty object. These keys must
    // be in place before graphUrl reads them for network_, and before client_ is made.
    config_["parse"]["serverUrl"] = origin + "/parse";
    config_["facebook"]["prod"] = {{"id", "app-1"}, {"namespace", "vantrel"}};
    config_["debug"] = true;
    network_ = std::make_unique<engine::GraphSocialNetwork>(loop_, http_, FBManager::graphUrl(config_), dialog_);
    client_ = std::make_unique<FBManager>(*network_, loop_, config_, log_);
    rest_.initialize(settings.appId, settings.restKey);
  }
  // The client's connections close before the server stops (members go in reverse
  // order): a server stopping under an open keep-alive connection waits it out.
  ~SocialSignInLoopbackTest() override {
    // The client goes first because it was built on *network_. The remaining members follow by
    // themselves, http_ before server_.
    client_.reset();
    network_.reset();
  }

  // Runs the loop until done() holds; the only wait is on curl's sockets.
  void until(const std::function<bool()>& done) {
    // done() is tested before each turn, so a condition that already holds runs no frame. The
    // virtual clock does not move here: work that waits for a later time stays pending, and a test
    // that needs it moves clock_ itself.
    for (int i = 0; i < 4000 && !done(); ++i) {
      http_.waitForActivity(5);
      loop_.runFrame();
    }
    // A failed ASSERT leaves this helper, not the test that called it, so callers go on running
    // after a timeout.
    ASSERT_TRUE(done()) << "no answer";
  }
  // Makes the asynchronous log-in look like a plain call. The callback writes into a local by
  // reference, which is sound as long as until() keeps this frame alive up to the answer.
  ParseAnswer signIn(const std::string& id, const std::string& token) {
    std::optional<ParseAnswer> answer;
    rest_.logIn({{"authData",
                  {{"facebook", {{"id", id}, {"access_token", token}, {"expiration_date", "2030-01-01T00:00:00Z"}}}}}},
                [&](ParseAnswer a) { answer = std::move(a); });
    until([&] { return answer.has_value(); });
    // After a timeout the optional is still empty; a default answer is returned instead of reading
    // it.
    return answer.value_or(ParseAnswer{});
  }

  // Removes the server's folder once everything else has gone.
  struct Folder {
    std::filesystem::path path;
    ~Folder() { std::filesystem::remove_all(path); }
  };
  // Must stay the first member: members are destroyed in reverse order, so the folder is removed
  // after server_, whose db.sqlite lies in it.
  Folder folder_;
  // An alias, not a copy: the path the constructor assigns here is the one Folder later removes.
  std::filesystem::path& dataDir_ = folder_.path;
  std::unique_ptr<backend::Server> server_;
  // Stands still until a test sets it, so a delay passes exactly when the test says so.
  engine::VirtualClock clock_;
  engine::Loop loop_{clock_};
  engine::CurlHttp http_{loop_};
  Value config_ = Value::object();
  std::vector<std::string> lines_;
  // The sink fills lines_, which is declared earlier so that it outlives the log. Tests search
  // these lines for leaked tokens and for the upload's answer.
  Log log_{config_, loop_, [this](const std::string& line) { lines_.push_back(line); }};
  ScriptedDialog dialog_;
  // Held by pointers because they cannot be built until the server has its port.
  std::unique_ptr<engine::GraphSocialNetwork> network_;
  std::unique_ptr<FBManager> client_;
  ParseRestClient rest_{loop_, http_, config_};
};

TEST_F(SocialSignInLoopbackTest, TheIssuedTokenSignsInItsOwnAccountOnly) {
  // The first password is refused and the second accepted, so a single login() call must ask twice
  // before its callback runs.
  dialog_.entries = {engine::SocialCredentials{"ada", "wrong"}, engine::SocialCredentials{"ada", "ada-social"}};
  std::optional<bool> loginFailed;
  std::string token;
  client_->login([&](bool isError, const engine::SocialEvent& event) {
    loginFailed = isError;
    token = event.token;
  });
  until([&] { return loginFailed.has_value(); });
  ASSERT_FALSE(*loginFailed);
  // The first question carries no message and the second carries the refusal. The dialog stays
  // open between the two, hence one close for two questions.
  EXPECT_EQ(dialog_.messages, (std::vector<std::string>{"", "Wrong name or password."})) << "a refused try asks again";
  EXPECT_EQ(dialog_.closes, 1);
  EXPECT_EQ(client_->status(), FBManager::Status::CONNECTED);

  Value profile;
  client_->getProfile([&](const Value& p) { profile = p; });
  std::optional<Value> invitable;
  client_->getInvitableFriends([&](bool isError, const Value& list) {
    EXPECT_FALSE(isError) << list.dump();
    invitable = list;
  });
  // Both requests are in flight together and may end in either order, so the wait covers the two
  // of them.
  until([&] { return profile.is_object() && invitable.has_value(); });
  EXPECT_EQ(profile["id"], "100001");
  // 3 friends who play and 60 who do not make 63; a client that stopped after the first page would
  // return fewer.
  EXPECT_EQ(invitable->size(), 63u) << "every page: ben, cleo, dan and the sixty who never played";

  std::optional<Value> invited;
  client_->inviteFriends(Value{(*invitable)[0]["id"], (*invitable)[1]["id"]}, {{"title", "t"}, {"message", "m"}},
                         [&](const engine::SocialEvent& event, const Value& ids) {
                           EXPECT_FALSE(event.isError) << event.errorMessage;
                           invited = ids;
                         });
  until([&] { return invited.has_value(); });
  EXPECT_EQ(invited->size(), 2u);

  // The token was issued to ada, whose id is 100001. The same token sent with ben's id 100002 must
  // be refused with code 101, which shows that the backend compares the id with the token's owner.
  const ParseAnswer mine = signIn("100001", token);
  ASSERT_FALSE(mine.error) << *mine.error;
  EXPECT_TRUE(mine.response.contains("objectId"));
  const ParseAnswer theirs = signIn("100002", token);
  ASSERT_TRUE(theirs.error) << "ada's token does not sign in as ben";
  EXPECT_EQ(theirs.code, 101);

  // The token must not reach the log, even with debug set in the configuration.
  for (const auto& line : lines_) EXPECT_EQ(line.find(token), std::string::npos) << line;

  // After a log-out the token is dead on the backend too.
  client_->logout();
  // Log-out is asynchronous. Signing in before the status changes could reach the backend while
  // the token still works.
  until([&] { return client_->status() == FBManager::Status::DISCONNECTED; });
  EXPECT_TRUE(signIn("100001", token).error);
}

// No login() is called here: asking for the profile opens the dialog by itself. Cancelling must
// reach the request's failure callback, or the request would hang, and the dialog must still be
// closed once.
TEST_F(SocialSignInLoopbackTest, ACancelledDialogFailsTheLogInAndTheRequestsBehindIt) {
  dialog_.entries = {std::nullopt};
  Value failure;
  client_->getProfile([](const Value&) { FAIL() << "no profile without an account"; },
                      [&](const Value& f) { failure = f; });
  until([&] { return failure.is_object(); });
  EXPECT_EQ(failure["isError"], true);
  EXPECT_EQ(dialog_.closes, 1);
}

TEST_F(SocialSignInLoopbackTest, AStorysScreenshotIsStagedUnderThePlayersTokenAndFriendsHavePictures) {
  dialog_.entries = {engine::SocialCredentials{"ada", "ada-social"}};
  std::optional<bool> loginFailed;
  client_->login([&](bool isError, const engine::SocialEvent&) { loginFailed = isError; });
  until([&] { return loginFailed.has_value(); });
  ASSERT_FALSE(*loginFailed);

  // Every friend's picture address is followed as the picture widget does: no token.
  std::optional<Value> invitable;
  client_->getInvitableFriends([&](bool, const Value& list) { invitable = list; });
  until([&] { return invitable.has_value(); });
  ASSERT_FALSE(invitable->empty());
  // The address goes to http_ as it stands, past the social client, so nothing on the way can add
  // a token to it.
  const std::string pictureUrl = (*invitable)[0]["picture"]["data"]["url"];
  std::optional<engine::HttpResponse> picture;
  engine::HttpRequest get;
  get.url = pictureUrl;
  http_.request(get, [&](const engine::HttpResponse& r) { picture = r; });
  until([&] { return picture.has_value(); });
  EXPECT_EQ(picture->status, 200);
  // rfind with position 0 matches at the very start or not at all, so this is a prefix test.
  EXPECT_EQ(picture->body.rfind("<svg", 0), 0u);

  const std::filesystem::path documents = dataDir_ / "documents";
  std::filesystem::create_directories(documents);
  engine::Files files(dataDir_, documents, dataDir_);
  Socializer socializer(
      loop_, *client_, config_, log_, [] { return true; },
      [] { return Executor([](Deferred d, const Values&) { d.success(); }); });
  std::vector<std::string> captured;
  socializer.setPictures({.http = http_,
                          .files = files,
                          .capture =
                              [&](const engine::DisplayObject&, const std::string& name) {
                                captured.push_back(name);
                                // The body is the 8-byte PNG signature and 500 filler bytes, 508
                                // in all. The backend's count further down is compared with that
                                // sum.
                                return files.write(name, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(500, 'p'));
                              },
                          .freshId = [] { return std::string("abcdefghij1700000000"); },
                          .stagingUrl = FBManager::graphUrl(config_) + "me/staging_resources"});
  auto card = engine::Group::create();
  socializer.uploadScreenshot(card);
  // This frame runs with the clock unmoved, so the delayed capture must not have happened yet.
  loop_.runFrame();
  EXPECT_TRUE(captured.empty()) << "the capture waits 100 ms";
  clock_.set(clock_.nowMs() + Socializer::kScreenshotDelayMs);
  loop_.runFrame();
  ASSERT_EQ(captured, (std::vector<std::string>{"tmp_screenshot_abcdefghij1700000000.png"}));
  clock_.set(clock_.nowMs() + Socializer::kScreenshotDelayMs);
  // The upload reports to no callback of the test, so its end is read from the log.
  auto answered = [&] {
    for (const auto& line : lines_)
      if (line.find("Upload answer: 200") != std::string::npos) return true;
    return false;
  };
  // The connection step ends on the loop's next millisecond: the clock moves here.
  for (int i = 0; i < 4000 && !answered(); ++i) {
    http_.waitForActivity(5);
    clock_.set(clock_.nowMs() + 1);
    loop_.runFrame();
  }
  ASSERT_TRUE(answered()) << "the upload was answered";
  EXPECT_TRUE(files.exists(captured[0], engine::Folder::Documents)) << "the file stays";

  std::optional<std::string> staged;
  // Reads back what the backend staged for this player: one entry, with the size of the file
  // written above.
  client_->request("me/staging_resources", [&](const engine::SocialEvent& e) { staged = e.response.value_or(""); });
  until([&] { return staged.has_value(); });
  const Value kept = Value::parse(*staged)["data"];
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["bytes"], 508);

  // A screenshot of an object gone by then sends nothing.
  captured.clear();
  auto gone = engine::Group::create();
  socializer.uploadScreenshot(gone);
  // Drops the test's only reference before the delay has passed. The pending capture must notice
  // that the object is gone, and must not keep it alive.
  gone.reset();
  clock_.set(clock_.nowMs() + 2 * Socializer::kScreenshotDelayMs);
  loop_.runFrame();
  loop_.runFrame();
  EXPECT_TRUE(captured.empty());

  const std::string token = client_->getToken();
  // An empty string is found at position 0 of any line, so the search below means something only
  // for a real token.
  ASSERT_FALSE(token.empty());
  for (const auto& line : lines_) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

}  // namespace
}  // namespace vantrel
