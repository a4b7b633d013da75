// The clients of the maker's services against the backend's stand-ins on loopback.
// A/B testing: a token is issued and kept, the device's experiments are stored, a
// lookup activates its experiment. Web service: the promotions are downloaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/loop.hpp"
#include "engine/core/wall_clock.hpp"
#include "engine/io/curl_http.hpp"
#include "engine/io/files.hpp"
#include "engine/plugins/relay_chat_client.hpp"
#include "http/server.hpp"
#include "online/ab_tester.hpp"
#include "online/brelka_api.hpp"
#include "online/chat.hpp"
#include "online/itunes_url.hpp"
#include "online/parse_rest_client.hpp"
#include "online/web_service.hpp"
#include "store/sqlite_store.hpp"

namespace vantrel {
namespace {

class StandInsLoopbackTest : public ::testing::Test {
 protected:
  StandInsLoopbackTest() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    // The server keeps its database in its own folder, and the other three serve files_. They must
    // exist before the store opens and before anything is written.
    for (const char* dir : {"server", "res", "docs", "tmp"}) std::filesystem::create_directories(root_ / dir);
    backend::Settings settings;
    // The system picks a free port, and start() returns the one to build the addresses from.
    settings.port = 0;
    settings.dataDir = root_ / "server";
    settings.workers = 4;
    settings.passwordCost = backend::PasswordCost::Fast;
    server_ = std::make_unique<backend::Server>(settings,
                                                std::make_shared<backend::SqliteStore>(root_ / "server" / "db.sqlite"),
                                                std::make_shared<backend::RealClock>());
    const int port = server_->start();
    EXPECT_GT(port, 0);
    origin_ = "http://127.0.0.1:" + std::to_string(port);
    config_["abTesting"]["baseURL"] = origin_ + "/abtesting/www/web";
    config_["brelkaApi"] = origin_ + "/analytics/api/";
    config_["app_id"] = 15;
    config_["musicStore"]["searchUrl"] = origin_ + "/search";
    config_["parse"]["serverUrl"] = origin_ + "/parse";
    rest_.initialize(settings.appId, settings.restKey);
    // The key is looked up under the platform that the next line switches on. The refusal test
    // overwrites this same entry.
    config_["abTesting"]["android"]["key"] = "0123456789abcdef0123456789abcdef01234567";
    config_["android"] = true;
  }

  // Each call makes a fresh tester over the same files and configuration. A second one therefore
  // behaves like the next run of the app: what it knows from before comes from the disk or the
  // service.
  std::unique_ptr<ABTester> client() {
    return std::make_unique<ABTester>(loop_, http_, files_, config_, log_, wall_, [] { return std::string("CEST"); });
  }

  // Gives up after 4000 turns. The clock stands still meanwhile, so timed work needs a test that
  // moves clock_.
  void until(const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i) {
      http_.waitForActivity(5);
      loop_.runFrame();
    }
    ASSERT_TRUE(done()) << "no answer";
  }

  // Waits for every request in flight to be answered.
  void drain() {
    // There is no condition to wait for, as requests such as a goal report to no callback, so a
    // fixed number of turns is run.
    for (int i = 0; i < 200; ++i) {
      http_.waitForActivity(5);
      loop_.runFrame();
    }
  }

  // Reads the file again at each call, and gives a null value when it cannot be loaded.
  Value stored() const { return loadJSON(files_, ABTester::kExperimentsFile).value_or(Value()); }

  // Static because folder_ is initialised with it before the other members exist.
  static std::filesystem::path freshFolder() {
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           ("vantrel-ab-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  }
  struct Folder {
    std::filesystem::path path;
    ~Folder() { std::filesystem::remove_all(path); }
  };
  // First member, so destroyed last: the folder goes after the server that keeps its database in
  // it.
  Folder folder_{freshFolder()};
  std::filesystem::path& root_ = folder_.path;
  // Declared before http_ and therefore destroyed after it, so curl's connections are gone before
  // the server goes.
  std::unique_ptr<backend::Server> server_;
  engine::VirtualClock clock_;
  engine::Loop loop_{clock_};
  engine::WallClock wall_{clock_, 1750000000};
  engine::CurlHttp http_{loop_};
  engine::Files files_{root_ / "res", root_ / "docs", root_ / "tmp"};
  Value config_ = Value::object();
  std::string origin_;
  Log log_{config_, loop_, [](const std::string&) {}};
  ParseRestClient rest_{loop_, http_, config_};
};

TEST_F(StandInsLoopbackTest, ATokenIsIssuedKeptAndTheActivationReachesTheService) {
  auto first = client();
  bool ready = false;
  first->init({std::string("player-ada"), std::string("FR")}, [&](const engine::HttpResponse& r) {
    EXPECT_EQ(r.status, 200) << r.body;
    ready = true;
  });
  until([&] { return ready; });
  // An assertion, as the token is dereferenced just below.
  ASSERT_TRUE(first->apiToken());
  EXPECT_EQ(files_.read(ABTester::kTokenFile, engine::Folder::Documents), *first->apiToken());
  const Value list = stored();
  ASSERT_TRUE(list.is_array());
  ASSERT_FALSE(list.empty());
  // Nothing has been looked up yet, so no experiment may be active.
  for (const auto& experiment : list) EXPECT_EQ(experiment["active"], false);

  // This lookup is what activates the experiment. The service may draw either variant, so the test
  // keeps the one it got and compares it with the second run.
  const Value order = first->getAttributes("buttons", "newgame");
  ASSERT_TRUE(order.contains("order"));
  const std::string variant = order["order"]["value"];
  EXPECT_TRUE(variant == "A" || variant == "B") << variant;
  first->achieveGoal("vtl-tdc-confrontation");
  // The activation and the goal must be answered before the tester goes; otherwise the next run
  // might load the experiment as still inactive.
  drain();
  first.reset();

  // The next run keeps the token and sees the experiment active, with the same variant.
  auto second = client();
  ready = false;
  // Another player and country on purpose: the kept token must decide the variant, not the
  // identity passed in.
  second->init({std::string("someone-else"), std::string("GB")}, [&](const engine::HttpResponse&) { ready = true; });
  until([&] { return ready; });
  for (const auto& experiment : stored()) {
    if (experiment["name"] == "vtl-newgame-order") {
      EXPECT_EQ(experiment["active"], true);
    }
  }
  EXPECT_EQ(second->getAttributes("buttons", "newgame")["order"]["value"], variant);
}

TEST_F(StandInsLoopbackTest, AWrongProjectKeyGetsNoTokenButLoadingFinishes) {
  // Changed before the tester is made, so its first request already carries the wrong key.
  config_["abTesting"]["android"]["key"] = "not-a-key";
  auto tester = client();
  std::optional<int> status;
  tester->init({std::string("player-bob"), std::nullopt}, [&](const engine::HttpResponse& r) { status = r.status; });
  until([&] { return status.has_value(); });
  // A refusal must still end the loading: the callback runs with 403 and ready() holds, though
  // there is no token. No token file may be left behind for a later run to pick up.
  EXPECT_EQ(*status, 403);
  EXPECT_FALSE(tester->apiToken());
  EXPECT_TRUE(tester->ready());
  EXPECT_FALSE(files_.exists(ABTester::kTokenFile, engine::Folder::Documents));
}

TEST_F(StandInsLoopbackTest, ThePromotionsAreDownloadedAndAnEmptyOfferKeepsTheOldFile) {
  WebService web(http_, files_, log_, origin_ + "/parse/health");
  BrelkaAPI brelka(config_, web, log_, [] { return BrelkaDevice{"FR", "fr", "dev-1", 1}; });
  std::optional<bool> ok;
  brelka.call("CROSSPROMO", [&](const engine::HttpResponse& r, bool done) {
    EXPECT_EQ(r.status, 200);
    ok = done;
  });
  until([&] { return ok.has_value(); });
  EXPECT_TRUE(*ok);
  // The CROSSPROMO answer is stored in the file qpromo, read back here from the disk.
  const auto list = loadJSON(files_, "qpromo");
  ASSERT_TRUE(list);
  EXPECT_FALSE((*list)["promotions"].empty());

  // Plays a file from an earlier download. The MMS call has nothing to offer, and must neither
  // empty nor replace it.
  ASSERT_TRUE(files_.write("qmms", "EARLIER"));
  // Without this, the next wait would end at once on the answer of the first call.
  ok.reset();
  brelka.call("MMS", [&](const engine::HttpResponse&, bool done) { ok = done; });
  until([&] { return ok.has_value(); });
  EXPECT_EQ(files_.read("qmms", engine::Folder::Documents), "EARLIER");
}

TEST_F(StandInsLoopbackTest, TheStoreSearchFindsCatalogueSongsEvenWithSpecialCharacters) {
  struct Case {
    const char* term;
    const char* kind;
    std::optional<std::string> part;  // of the link; none when nothing is found
  };
  // A song term joins title and artist with a plus, while the artist case gives the title alone,
  // in lower case. The artist link shows the encoding: the space becomes %20 and the brackets %28
  // and %29.
  const Case cases[] = {
      {"Frère Jacques+Traditionnel (France)", "song", "/store/song/french-01"},
      {"frère jacques", "artist", "/store/artist/Traditionnel%20%28France%29"},
      {"Jesu, Joy of Man's Desiring+Johann Sebastian Bach", "song", "/store/song/classical-"},
      {"No Such Song+Nobody", "song", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    // The outer optional says that the callback ran, the inner one whether a link was found. With
    // a single optional, "nothing found" would look like "no answer yet".
    std::optional<std::optional<std::string>> link;
    getItunesUrl(http_, config_, log_, c.term, "FR", c.kind, [&](std::optional<std::string> l) { link = l; });
    until([&] { return link.has_value(); });
    if (c.part) {
      ASSERT_TRUE(*link);
      // A prefix test, so the classical case accepts whichever number follows the dash.
      EXPECT_EQ((*link)->rfind(origin_ + *c.part, 0), 0U) << **link;
    } else {
      EXPECT_FALSE(*link);
    }
  }
}

// A signed-up player: the backend's objectId and a session token.
struct Account {
  std::string id;
  std::string token;
};

TEST_F(StandInsLoopbackTest, TwoSignedInPlayersChatThroughTheRelay) {
  // Waits for each account in turn. A field absent from the answer becomes an empty string, which
  // the assertions below catch before any chat starts.
  const auto signUp = [this](const std::string& name) {
    std::optional<ParseAnswer> answer;
    rest_.signUp({{"username", name}, {"password", "secret-" + name}}, [&](ParseAnswer a) { answer = std::move(a); });
    until([&] { return answer.has_value(); });
    return Account{answer->response.value("objectId", ""), answer->response.value("sessionToken", "")};
  };
  const Account ada = signUp("ada");
  const Account bob = signUp("bob");
  ASSERT_FALSE(ada.id.empty());
  ASSERT_FALSE(bob.token.empty());

  // Three separate links share one HTTP client, so one loop drives all the players.
  engine::RelayChatClient adaLink(http_), bobLink(http_), mallory(http_);
  Chat adaChat(loop_, adaLink, log_, origin_, "app", [&] { return ada.token; });
  Chat bobChat(loop_, bobLink, log_, origin_, "app", [&] { return bob.token; });
  Chat fake(loop_, mallory, log_, origin_, "app", [&] { return ada.token; });
  adaChat.init(ada.id);
  bobChat.init(bob.id);
  fake.init(bob.id);  // bob's id with ada's token
  // Moves the virtual clock 20 ms per frame, which until() does not do: step(300) runs 15 frames
  // and step(100) runs 5.
  const auto step = [this](double ms) {
    for (double t = 0; t < ms; t += 20) {
      http_.waitForActivity(5);
      clock_.set(clock_.nowMs() + 20);
      loop_.runFrame();
    }
  };
  until([&] { return adaLink.isConnected() && bobLink.isConnected(); });
  // Gives the third link time to connect if the relay were going to accept it; checked at once, it
  // could look refused merely because it was slow.
  step(300);
  EXPECT_FALSE(mallory.isConnected());
  EXPECT_FALSE(fake.sendPrivateMessage(ada.id, "it's me, bob"));

  ASSERT_TRUE(adaChat.sendPrivateMessage(bob.id, "Bonne chance, Bob !"));
  // At most 100 rounds of 100 ms, 10 seconds of virtual time, ending as soon as both sides hold
  // the message.
  for (int i = 0; i < 100 && (bobChat.history.empty() || adaChat.history.empty()); ++i) step(100);
  // An entry holds the other player, the author and the text. Bob sees ada in the first two
  // places, while ada's copy names bob and then "me".
  EXPECT_EQ(bobChat.history, (std::vector<Chat::Entry>{{ada.id, ada.id, "Bonne chance, Bob !"}}));
  EXPECT_EQ(adaChat.history, (std::vector<Chat::Entry>{{bob.id, "me", "Bonne chance, Bob !"}}));
  ASSERT_TRUE(bobChat.sendPrivateMessage(ada.id, "Merci"));
  for (int i = 0; i < 100 && adaChat.history.size() < 2; ++i) step(100);
  ASSERT_EQ(adaChat.history.size(), 2U);
  EXPECT_EQ(adaChat.history[1], (Chat::Entry{bob.id, bob.id, "Merci"}));
  // Claiming bob's id with ada's token must not let the third client receive what was sent to bob.
  EXPECT_TRUE(fake.history.empty());
}

}  // namespace
}  // namespace vantrel
