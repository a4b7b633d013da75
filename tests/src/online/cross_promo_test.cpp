/*
 * Covers the path of a promotion list: BrelkaAPI builds the address from config and device,
 * WebService first probes the network and then downloads into a documents file, and the delegate
 * reads its list from the resources. Answers arrive later than the call, so a test sets the
 * replies, starts the call and advances the clock before looking at files or callbacks.
 */
#include "online/brelka_api.hpp"
#include "online/kx_cross_promo_kit_delegate.hpp"
#include "online/web_service.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

class CrossPromoTest : public CoreFixture {
 protected:
  static constexpr const char* kProbe = "http://127.0.0.1:9/probe";
  static constexpr const char* kBase = "http://127.0.0.1:9/analytics/api/";

  CrossPromoTest() {
    config()["brelkaApi"] = kBase;
    config()["app_id"] = 15;
    // A 404 still counts as a working network: downloads go ahead after it, whereas a transport
    // error on the probe stops them.
    http_.respond("GET", kProbe, 404, "");
  }

  // The marker keeps a missing file apart from an empty one, which the first-download case needs.
  std::string docs(const char* name) const { return files_.read(name, engine::Folder::Documents).value_or("<none>"); }

  struct Heard {
    int calls = 0;
    bool ok = false;
  };
  WebService::Callback hear(Heard& heard) {
    return [&heard](const engine::HttpResponse&, bool ok) {
      ++heard.calls;
      heard.ok = ok;
    };
  }

  WebService web{http_, files_, *services_.log, kProbe};
  BrelkaDevice device{"FR", "fr", "dev-1", 1};
  BrelkaAPI brelka{config(), web, *services_.log, [this] { return device; }};
};

TEST_F(CrossPromoTest, ServiceAddressesCarryTheAppAndThePlayersDevice) {
  EXPECT_EQ(brelka.getBrelkaUrl(), "15/FR/fr/dev-1/1");
  EXPECT_EQ(brelka.urlFor("CROSSPROMO"), std::string(kBase) + "crosspromo/15/FR/fr/dev-1/1");
  // The path is not simply the service name in lower case: MMS becomes check_for_mms and INCENTIVE
  // becomes rewarded_dl.
  EXPECT_EQ(brelka.urlFor("MMS"), std::string(kBase) + "check_for_mms/15/FR/fr/dev-1/1");
  EXPECT_EQ(brelka.urlFor("INCENTIVE"), std::string(kBase) + "rewarded_dl/15/FR/fr/dev-1/1");
  EXPECT_EQ(BrelkaAPI::fileFor("INCENTIVE"), "qincent");
  brelka.call("NOPE");
  advance(50);
  EXPECT_TRUE(http_.requests().empty());
}

TEST_F(CrossPromoTest, ADownloadKeepsTheOldContentWhenItComesBackEmptyOrFailing) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    bool hadFile;
    std::string expected;  // the file afterwards
    bool ok;
  };
  const std::string fresh = R"({"promotions":[{"appID":9}]})";
  // Success for the callback means that an answer came, not that it was used: status 500 still
  // reports true while the old file stays. An empty body is written only when there is no file to
  // keep.
  const Case cases[] = {
      {"a new list replaces the old one", 200, fresh, true, fresh, true},
      {"an empty answer keeps the old one", 200, "", true, "OLD-LIST", true},
      {"three bytes count as empty", 200, "{} ", true, "OLD-LIST", true},
      {"an error status keeps the old one", 500, "oops, server error", true, "OLD-LIST", true},
      {"an empty first download leaves an empty file", 200, "", false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files_.remove("qpromo");
    if (c.hadFile) {
      ASSERT_TRUE(files_.write("qpromo", "OLD-LIST"));
    }
    http_.respond("GET", brelka.urlFor("CROSSPROMO"), c.status, c.body);
    Heard heard;
    brelka.call("CROSSPROMO", hear(heard));
    advance(100);
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.ok, c.ok);
    EXPECT_EQ(docs("qpromo"), c.expected);
    EXPECT_EQ(http_.requests().back().timeoutMs, WebService::kTimeoutMs);
  }
}

TEST_F(CrossPromoTest, NoNetworkMeansNoDownloadAndNoCallback) {
  ASSERT_TRUE(files_.write("qpromo", "OLD-LIST"));
  http_.route("GET", kProbe, [](const engine::HttpRequest&) {
    engine::HttpResponse r;
    r.isError = true;
    return r;
  });
  Heard heard;
  brelka.call("CROSSPROMO", hear(heard));
  advance(100);
  EXPECT_EQ(heard.calls, 0);
  EXPECT_EQ(http_.requests().size(), 1U);
  EXPECT_EQ(docs("qpromo"), "OLD-LIST");

  // The probe answers but the download fails in transport: the caller hears it.
  http_.respond("GET", kProbe, 200, "up");
  // No reply is set for the download address in this test, so the request itself fails, and the
  // caller is told with ok false.
  brelka.call("CROSSPROMO", hear(heard));
  advance(100);
  EXPECT_EQ(heard.calls, 1);
  EXPECT_FALSE(heard.ok);
  EXPECT_EQ(docs("qpromo"), "OLD-LIST");
}

TEST_F(CrossPromoTest, TheDelegateReadsTheResourceListAndRereadsAfterAFetch) {
  const auto shipped = engine::readFile(std::filesystem::path(VANTREL_SOURCE_DIR "/res") / "data/qpromo.json");
  ASSERT_TRUE(shipped);
  std::filesystem::create_directories(root_ / "res" / "data");
  struct Case {
    const char* what;
    std::optional<std::string> file;
    bool read;
  };
  // The short text is valid JSON, and the last one is longer but unreadable, so length and parsing
  // are each tested alone.
  for (const Case& c : {Case{"the shipped list", *shipped, true}, Case{"no file", std::nullopt, false},
                        Case{"too short", std::string("[1]"), false}, Case{"not JSON", std::string("{{{{{{"), false}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(root_ / "res" / "data/qpromo.json");
    if (c.file) writeResource("data/qpromo.json", *c.file);
    KXCrossPromoKitDelegate delegate(files_, *services_.log);
    // The constructor has already read the list; init without a fetch then reports the same
    // result.
    EXPECT_EQ(delegate.hasData, c.read);
    EXPECT_EQ(delegate.init(false), c.read);
    if (c.read) {
      ASSERT_FALSE(delegate.promoData["promotions"].empty());
      for (const auto& promo : delegate.promoData["promotions"]) {
        for (const char* key : {"appIcon", "appURL", "appName", "appDescription", "appID"}) {
          EXPECT_TRUE(promo.contains(key)) << key;
        }
      }
    }
  }

  writeResource("data/qpromo.json", *shipped);
  KXCrossPromoKitDelegate delegate(files_, *services_.log, &brelka);
  http_.respond("GET", brelka.urlFor("CROSSPROMO"), 200, R"({"promotions":[]})");
  delegate.promoData = Value::object();
  EXPECT_TRUE(delegate.init(true));
  // Cleared again after init has returned, so the list found at the end can only come from the
  // reread after the download.
  delegate.promoData = Value::object();
  advance(100);
  EXPECT_EQ(http_.requests().back().url, brelka.urlFor("CROSSPROMO"));
  // The result is the resource list again, not the empty one just fetched, because the reread uses
  // the same resource file.
  EXPECT_EQ(delegate.promoData, Value::parse(*shipped));
}

}  // namespace
}  // namespace vantrel::testing
