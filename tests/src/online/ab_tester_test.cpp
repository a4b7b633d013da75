/*
 * Tests A/B experiments from the attribute lookup up to the events sent to the service. init()
 * gets a token with the first experiments, or uses a stored token to ask for the list, and both
 * are kept in files. getAttributes() lays the stored experiments over the default values, asks for
 * the activation of inactive ones and makes their goals active. That lookup has to come first,
 * because achieveGoal() and increaseSessionCount() ignore goals that no lookup has activated. Time
 * is scripted, so that stamps and session lengths can be compared exactly.
 */
#include "online/ab_tester.hpp"

#include "core/file_utils.hpp"
#include "online/ab_attributes.hpp"
#include "online/timezones.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

// The sign takes three bytes in UTF-8, so code that skips it must use its size and not 1.
const std::string kMinus = "\xE2\x88\x92";  // U+2212

// Names have the form screen_element_attribute, and the attribute part may itself contain
// underscores.
Value attribute(const std::string& name, const Value& value) {
  return {{"name", name}, {"value", value}, {"type", "string"}};
}

Value experiment(const std::string& name, bool active, Value attributes, Value goals = Value::array()) {
  return {{"name", name}, {"active", active}, {"attributes", std::move(attributes)}, {"goals", std::move(goals)}};
}

// Defaults that match the screen and element are taken first, then experiments in order, so a
// later value overwrites an earlier one. Within an experiment the scan ends at the first attribute
// that does not match, even if a matching one follows: after newgame_title_size,
// newgame_buttons_colour is not reached and the colour stays "red". Attribute order within an
// experiment therefore matters.
TEST(AttributeLookupTest, FollowsTheScanRule) {
  // The entry "broken" has neither the underscores of a full name nor a type, and must not disturb
  // any of the lookups.
  const Value defaults = {{"newgame_buttons_order", {{"value", "B"}, {"type", "string"}}},
                          {"newgame_buttons_colour", {{"value", "red"}, {"type", "string"}}},
                          {"playlists_price_multiplicator", {{"value", "1"}, {"type", "number"}}},
                          {"broken", {{"value", "x"}}}};
  struct Case {
    const char* what;
    Value experiments;
    const char* element;
    const char* screen;
    Value attributes;  // expected: name to value
    // Activations are a list because repeats count: one inactive experiment with two matching
    // attributes is named twice. Goals are a set, so a goal met again is held once.
    std::vector<std::string> activations;
    std::set<std::string> goals;
  };
  const Case cases[] = {
      {"defaults alone", Value::array(), "buttons", "newgame", {{"order", "B"}, {"colour", "red"}}, {}, {}},
      {"the attribute keeps its further underscores",
       Value::array({experiment("e1", true, Value::array({attribute("playlists_price_multiplicator_x2", "3")}))}),
       "price",
       "playlists",
       {{"multiplicator", "1"}, {"multiplicator_x2", "3"}},
       {},
       {}},
      {"an experiment's value wins over the default and an inactive one asks its activation",
       Value::array({experiment("e1", false, Value::array({attribute("newgame_buttons_order", "A")}), {"g1"})}),
       "buttons",
       "newgame",
       {{"order", "A"}, {"colour", "red"}},
       {"e1"},
       {"g1"}},
      {"a first attribute of another screen hides the rest of that experiment",
       Value::array({experiment(
           "e1", false, Value::array({attribute("home_buttons_order", "Z"), attribute("newgame_buttons_order", "A")}),
           {"g1"})}),
       "buttons",
       "newgame",
       {{"order", "B"}, {"colour", "red"}},
       {},
       {}},
      {"the scan stops at the first attribute of another element",
       Value::array({experiment(
           "e1", true,
           Value::array({attribute("newgame_buttons_order", "A"), attribute("newgame_title_size", "9"),
                         attribute("newgame_buttons_colour", "blue")}))}),
       "buttons",
       "newgame",
       {{"order", "A"}, {"colour", "red"}},
       {},
       {}},
      {"a later experiment overwrites an earlier one",
       Value::array({experiment("e1", true, Value::array({attribute("newgame_buttons_order", "A")}), {"g1"}),
                     experiment("e2", true, Value::array({attribute("newgame_buttons_order", "C")}), {"g2"})}),
       "buttons",
       "newgame",
       {{"order", "C"}, {"colour", "red"}},
       {},
       {"g1", "g2"}},
      {"an inactive experiment asks once per matching attribute",
       Value::array({experiment(
           "e3", false,
           Value::array({attribute("newgame_buttons_order", "A"), attribute("newgame_buttons_colour", "green")}))}),
       "buttons",
       "newgame",
       {{"order", "A"}, {"colour", "green"}},
       {"e3", "e3"},
       {}},
      {"a name without two underscores ends the scan",
       Value::array({experiment(
           "e1", false, Value::array({attribute("newgame_buttons", "A"), attribute("newgame_buttons_order", "A")}))}),
       "buttons",
       "newgame",
       {{"order", "B"}, {"colour", "red"}},
       {},
       {}},
      {"another element of the same screen takes nothing",
       Value::array({experiment("e1", false, Value::array({attribute("newgame_buttons_order", "A")}))}),
       "title",
       "newgame",
       Value::object(),
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AttributeLookup found = lookUpAttributes(c.experiments, defaults, c.element, c.screen);
    Value values = Value::object();
    // Only the values are compared, since the lookup returns whole records that also hold a type.
    for (const auto& [name, record] : found.attributes.items()) values[name] = record["value"];
    EXPECT_EQ(values, c.attributes);
    EXPECT_EQ(found.activations, c.activations);
    EXPECT_EQ(found.goals, c.goals);
  }
}

// Several zones share an abbreviation and the last entry wins, so EST is +10 here and not New
// York's offset. Replacing these values with the familiar ones would change the stamps sent with
// events.
TEST(TimeZonesTest, OffsetsUseTheUnicodeMinusAndTheLastEntryOfEachAbbreviation) {
  const auto& zones = TIMEZONES();
  EXPECT_EQ(zones.size(), 179U);
  // A sign, two hour digits, and ":" with two minute digits when not zero.
  const auto wellFormed = [](const std::string& offset) {
    // The sign stays empty when the text starts with neither form, an ASCII hyphen included, and
    // the check below then rejects it.
    const std::string sign = offset.rfind("+", 0) == 0 ? "+" : offset.rfind(kMinus, 0) == 0 ? kMinus : "";
    const std::string rest = offset.substr(sign.size());
    const auto digits = [](const std::string& t) { return t.size() == 2 && std::isdigit(t[0]) && std::isdigit(t[1]); };
    if (sign.empty()) return false;
    if (rest.size() == 2) return digits(rest);
    // "+05:45" passes and "+05:00" does not: whole hours must be written in the short form.
    return rest.size() == 5 && digits(rest.substr(0, 2)) && rest[2] == ':' && digits(rest.substr(3)) &&
           rest.substr(3) != "00";
  };
  for (const auto& [name, offset] : zones) EXPECT_TRUE(wellFormed(offset)) << name << " " << offset;
  const std::pair<const char*, std::string> expected[] = {{"EST", "+10"},
                                                          {"CST", kMinus + "05"},
                                                          {"IST", "+02"},
                                                          {"AMST", "+05"},
                                                          {"AMT", "+04"},
                                                          {"AST", kMinus + "04"},
                                                          {"BST", "+01"},
                                                          {"CDT", kMinus + "04"},
                                                          {"ECT", kMinus + "05"},
                                                          {"FKST", kMinus + "03"},
                                                          {"GST", "+04"},
                                                          {"LHST", "+11"},
                                                          {"MST", "+06:30"},
                                                          {"SST", "+08"},
                                                          {"ChST", "+10"},
                                                          {"UTC", "+00"},
                                                          {"MART", kMinus + "09:30"},
                                                          {"NPT", "+05:45"},
                                                          {"CHADT", "+13:45"},
                                                          {"BIT", kMinus + "12"}};
  for (const auto& [name, offset] : expected) EXPECT_EQ(zones.at(name), offset) << name;
  // The lookup depends on case: ChST is in the table, CHST is not.
  EXPECT_FALSE(zones.count("CHST"));
  // Seconds are turned into text from their size, with the sign set apart: -12600 gives 3 hours
  // and 30 minutes behind, where rounding the hours down would give 4.
  EXPECT_EQ(offsetText(-(3 * 3600 + 1800)), kMinus + "03:30");
  EXPECT_EQ(offsetText(0), "+00");
  EXPECT_EQ(offsetText(5 * 3600 + 2700), "+05:45");
}

// Sets up one device with its files, scripted service and clock. The tester is created on first
// use, so a test can change the stored files or the zone beforehand, and can drop the tester and
// start another to act as the next run on the same files.
class ABTesterTest : public CoreFixture {
 protected:
  static constexpr const char* kBase = "http://127.0.0.1:9/abtesting/www/web";
  static constexpr const char* kKey = "0123456789abcdef0123456789abcdef01234567";

  ABTesterTest() {
    // The configuration has to be filled in before the first call of tester(), which hands it to
    // the new object.
    config()["abTesting"]["baseURL"] = kBase;
    config()["abTesting"]["android"]["key"] = kKey;
    // A different key for the other platform makes a request with the wrong one stand out.
    config()["abTesting"]["apple"]["key"] = "other";
    wall_.setTimeZoneOffset(0);
    std::filesystem::create_directories(root_ / "res" / "data" / "abtesting");
    // The defaults are copied from the project's own resources, so the expected values "B" and "1"
    // further down depend on that file's contents.
    const auto defaults = engine::readFile(std::filesystem::path(VANTREL_SOURCE_DIR "/res") / ABTester::kDefaultsFile);
    EXPECT_TRUE(defaults);
    writeResource(ABTester::kDefaultsFile, defaults.value_or(""));
  }

  ABTester& tester() {
    if (!tester_) {
      tester_ =
          std::make_unique<ABTester>(loop_, http_, files_, config(), *services_.log, wall_, [this] { return zone; });
    }
    return *tester_;
  }

  // Records the HTTP status handed to the ready callback, then moves time on so that the replies
  // arrive before the test looks.
  void init(std::optional<std::string> user) {
    tester().init({user, std::string("fr")},
                  [this](const engine::HttpResponse& r) { readyStatuses.push_back(r.status); });
    advance(50);
  }

  // The token reply also carries the experiments. The body is built here, so a test that changes
  // storedList has to do so before this call.
  void serveToken(int status = 200) {
    http_.respond("POST", std::string(kBase) + "/api/token/", status,
                  Value{{"user", {{"apiToken", "tok123"}}}, {"experiments", storedList}}.dump());
  }
  void serveList(int status = 200) {
    http_.respond("GET", std::string(kBase) + "/api/experiments/*", status, Value{{"experiments", storedList}}.dump());
  }
  void serveRest() {
    http_.respond("POST", std::string(kBase) + "/api/experiments/*", 200, "{}");
    http_.respond("POST", std::string(kBase) + "/api/events/*", 201, "{}");
  }

  // Returns copies, so the result stays valid while later requests extend the history.
  std::vector<engine::HttpRequest> sent(const std::string& part) const {
    std::vector<engine::HttpRequest> out;
    for (const auto& r : http_.requests()) {
      if (r.url.find(part) != std::string::npos) out.push_back(r);
    }
    return out;
  }

  std::string docs(const char* name) const { return files_.read(name, engine::Folder::Documents).value_or("<none>"); }

  // Inactive on purpose: a lookup of the newgame buttons both asks for its activation and makes
  // its goal active.
  Value storedList = Value::array({experiment(
      "exp_order", false, Value::array({attribute("newgame_buttons_order", "A")}), {"vtl-tdc-confrontation"})});
  std::string zone = "CEST";
  std::vector<int> readyStatuses;
  // Declared last, so it is destroyed before the zone and statuses that its callbacks reach
  // through this fixture.
  std::unique_ptr<ABTester> tester_;
};

TEST_F(ABTesterTest, ANewDeviceAsksATokenKeepsItRawAndStoresTheExperiments) {
  serveToken();
  init("user42");
  const auto asked = sent("/api/token/");
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].method, "POST");
  EXPECT_EQ(asked[0].headers.at("X-Project-Key"), kKey);
  EXPECT_EQ(asked[0].headers.at("Content-Type"), "application/json");
  EXPECT_EQ(Value::parse(asked[0].body), (Value{{"device_id", "user42"}, {"country", "fr"}}));
  // The token is stored as plain text, without JSON quotes, while the experiments file is JSON.
  EXPECT_EQ(docs(ABTester::kTokenFile), "tok123");
  EXPECT_EQ(Value::parse(docs(ABTester::kExperimentsFile)), storedList);
  EXPECT_TRUE(tester().ready());
  EXPECT_EQ(readyStatuses, std::vector<int>({200}));
  // The token reply already brought the experiments, so a new device makes one request and does
  // not ask for the list.
  EXPECT_TRUE(sent("/api/experiments/").empty());

  // The next run uses the kept token and asks only for the list.
  tester_.reset();
  readyStatuses.clear();
  serveList();
  // No user is needed this time, because the stored token alone identifies the device.
  init(std::nullopt);
  // The request history spans both runs, so a count of 1 means that the second run added no token
  // request.
  EXPECT_EQ(sent("/api/token/").size(), 1U);
  const auto listed = sent("/api/experiments/?api_token=tok123");
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0].method, "GET");
  EXPECT_EQ(listed[0].headers.at("Accept"), "application/json");
  EXPECT_EQ(readyStatuses, std::vector<int>({200}));
}

// Whether the file exists decides, not what it holds. A user name is given as well, so a new token
// could have been asked for, yet the list is requested with an empty api_token.
TEST_F(ABTesterTest, AnEmptyTokenFileIsStillTheTokenAndNoNewOneIsAsked) {
  ASSERT_TRUE(files_.write(ABTester::kTokenFile, "", engine::Folder::Documents));
  serveList();
  init("user42");
  EXPECT_TRUE(sent("/api/token/").empty());
  EXPECT_EQ(sent("/api/experiments/?api_token=").size(), 1U);
  EXPECT_EQ(http_.requests().back().url, std::string(kBase) + "/api/experiments/?api_token=");
  EXPECT_TRUE(tester().ready());
}

TEST_F(ABTesterTest, WithoutUserOrTokenNothingIsSentAndLookupsUseTheDefaults) {
  init(std::nullopt);
  EXPECT_TRUE(http_.requests().empty());
  // Without a request nothing can finish: the tester does not become ready and the callback is not
  // called.
  EXPECT_FALSE(tester().ready());
  EXPECT_TRUE(readyStatuses.empty());
  EXPECT_EQ(tester().getAttributes("buttons", "newgame")["order"]["value"], "B");
  EXPECT_EQ(tester().getAttributes("price", "playlists")["multiplicator"]["value"], "1");
  // A stored list still counts, but with no token its activation is not asked.
  ASSERT_TRUE(saveJSON(files_, storedList, ABTester::kExperimentsFile));
  // The same tester now answers "A", so the stored list is read at lookup time and not just during
  // init().
  EXPECT_EQ(tester().getAttributes("buttons", "newgame")["order"]["value"], "A");
  advance(50);
  EXPECT_TRUE(http_.requests().empty());
}

// A failed load still counts as finished: the tester becomes ready and the callback gets the
// failing status, so startup does not wait forever. The experiments stored earlier must survive,
// as they are still used by lookups.
TEST_F(ABTesterTest, FailedLoadsFinishAndKeepWhatWasStored) {
  struct Case {
    const char* what;
    bool hasToken;
    int status;
  };
  for (const Case& c : {Case{"token refused", false, 500}, Case{"list refused", true, 503}}) {
    SCOPED_TRACE(c.what);
    tester_.reset();
    readyStatuses.clear();
    lines.clear();
    // Makes the first case start as a new device. The second then writes its own token, which
    // leads to the list request instead.
    files_.remove(ABTester::kTokenFile);
    if (c.hasToken) {
      ASSERT_TRUE(files_.write(ABTester::kTokenFile, "tok", engine::Folder::Documents));
    }
    const Value kept = Value::array({experiment("old", true, Value::array())});
    ASSERT_TRUE(saveJSON(files_, kept, ABTester::kExperimentsFile));
    // Both routes fail alike, and the presence of the token decides which of them is called.
    serveToken(c.status);
    serveList(c.status);
    init("user42");
    EXPECT_TRUE(tester().ready());
    EXPECT_EQ(readyStatuses, std::vector<int>({c.status}));
    EXPECT_EQ(Value::parse(docs(ABTester::kExperimentsFile)), kept);
    const bool warned = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("Error getting a token") != std::string::npos;
    });
    // Only the refused token writes this warning; a refused list passes without it.
    EXPECT_EQ(warned, !c.hasToken);
    if (!c.hasToken) {
      EXPECT_EQ(docs(ABTester::kTokenFile), "<none>");
    }
  }
}

TEST_F(ABTesterTest, EachLookupOfAnInactiveExperimentAsksItsActivationAgain) {
  serveToken();
  serveRest();
  init("user42");
  // The stored copy of the experiment stays inactive after an activation was asked, so the second
  // lookup asks again. The price lookup does not match this experiment and adds nothing, which
  // leaves two requests.
  tester().getAttributes("buttons", "newgame");
  tester().getAttributes("buttons", "newgame");
  tester().getAttributes("price", "playlists");
  advance(50);
  const auto activations = sent("/api/experiments/exp_order?api_token=tok123");
  ASSERT_EQ(activations.size(), 2U);
  EXPECT_EQ(activations[0].method, "POST");
  // The activation carries everything in its URL: the experiment's name and the token.
  EXPECT_TRUE(activations[0].body.empty());
}

TEST_F(ABTesterTest, GoalsAreSentOnlyOnceALookupMadeThemActiveStampedWithTheZoneOffset) {
  serveToken();
  serveRest();
  init("user42");
  // The goal belongs to a loaded experiment, but no lookup has shown that experiment to the player
  // yet, so nothing is sent.
  tester().achieveGoal("vtl-tdc-confrontation");
  advance(50);
  EXPECT_TRUE(sent("/api/events/").empty());

  tester().getAttributes("buttons", "newgame");
  struct Case {
    std::string zone;
    std::optional<int> offset;  // the clock's, for local time
    std::string stamp;
  };
  // The stamp joins two sources: the local time comes from the clock's offset and the suffix from
  // the zone name. CEST with 7200 seconds turns 15:06:40 into 17:06:40 and adds +02. XYZT is no
  // table name, so its suffix comes from the clock: 4 hours 30 minutes behind gives 10:36:40.
  const Case cases[] = {{"EST", 0, "2025-06-15T15:06:40+10"},
                        {"CST", 0, "2025-06-15T15:06:40" + kMinus + "05"},
                        {"IST", 0, "2025-06-15T15:06:40+02"},
                        {"CEST", 7200, "2025-06-15T17:06:40+02"},
                        {"XYZT", -(4 * 3600 + 1800), "2025-06-15T10:36:40" + kMinus + "04:30"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    zone = c.zone;
    wall_.setTimeZoneOffset(c.offset);
    const std::size_t before = sent("/api/events/").size();
    tester().achieveGoal("vtl-tdc-confrontation");
    advance(1);
    // The list is fetched again for each case and compared with the earlier count, so an event
    // left from the previous case cannot pass for the new one.
    const auto events = sent("/api/events/?api_token=tok123");
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back().headers.at("Content-Type"), "application/json");
    const Value body = Value::parse(events.back().body);
    EXPECT_EQ(
        body,
        (Value{{"events", Value::array({{{"timestamp", c.stamp}, {"name", "vtl-tdc-confrontation"}, {"value", 1}}})}}));
    clock_.set(clock_.nowMs() - 1);  // keep the same wall second for every case
  }
}

TEST_F(ABTesterTest, SessionRecordsCountActiveGoalsAndTimeOutsideSuspension) {
  // Replaced before serveToken(), which copies the list into its reply. The experiment is active,
  // so a lookup makes its goals count without asking for an activation.
  storedList = Value::array({experiment("coins", true, Value::array({attribute("playlists_price_multiplicator", "2")}),
                                        {"vtl-maximize-coins-spent", ABTester::kSessionTimer})});
  serveToken();
  init("user42");
  // Counting before the lookup leaves no record behind, so these 30 are not part of the sum of 42
  // checked later.
  tester().increaseSessionCount("vtl-maximize-coins-spent", 30);
  EXPECT_FALSE(tester().sessionData().contains("vtl-maximize-coins-spent"));

  tester().getAttributes("price", "playlists");
  tester().increaseSessionCount("vtl-maximize-coins-spent", 30);
  tester().increaseSessionCount("vtl-maximize-coins-spent", 12);
  // The timer goal measures time and takes no amounts: the 5 is ignored and no data field appears.
  tester().increaseSessionCount(ABTester::kSessionTimer, 5);
  EXPECT_EQ(tester().sessionData()["vtl-maximize-coins-spent"]["data"], 42);
  EXPECT_FALSE(tester().sessionData()[ABTester::kSessionTimer].contains("data"));

  advance(10000);
  // The time between suspend and resume is gathered from these two system events. The clock moves
  // on while away, so it has to be taken off when the session ends.
  loop_.emitSystem("applicationSuspend");
  advance(60000);
  loop_.emitSystem("applicationResume");
  EXPECT_EQ(tester().suspendedTime(), 60);
  advance(5000);
  const Value events = tester().endSession();
  ASSERT_EQ(events.size(), 2U);
  // Events are told apart by name, so the test does not depend on their order.
  for (const auto& e : events) {
    if (e["name"] == ABTester::kSessionTimer) {
      EXPECT_EQ(e["value"], 15);  // 75 s since init, less the 60 s away
    } else {
      EXPECT_EQ(e["value"], 42);
    }
  }
}

}  // namespace
}  // namespace vantrel::testing
