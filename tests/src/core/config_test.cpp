/*
 * Checks the configuration built from a device profile and a version string, the parsing of server
 * origins, the list of secret values and the merge of a build file into the configuration. One
 * table of devices drives both makeConfig and applicationSettings, which ties the two to the same
 * device classes. The merge tests start from the configuration and folders of CoreFixture; the
 * others build what they need directly and run no loop.
 */
#include <gtest/gtest.h>

#include "core/config.hpp"
#include "core/display_settings.hpp"
#include "core_fixture.hpp"

namespace vantrel {
namespace {

// The environment defaults to a real device, so a case must ask for the simulator by name. The
// profile's own name is left unset because the tests here vary model, screen and environment.
engine::DeviceProfile device(const std::string& model, int w, int h, const std::string& env = "device") {
  engine::DeviceProfile p;
  p.model = model;
  p.environment = env;
  p.pixelWidth = w;
  p.pixelHeight = h;
  return p;
}

// One device and the values expected for it. There is no android column: DerivedKeys expects
// android to be the opposite of apple, so a row cannot claim both or neither.
struct DeviceCase {
  const char* model;
  int pixelWidth, pixelHeight;
  const char* environment;
  const char* buffer;
  // Content units, not pixels: a 640 x 1136 screen gives 320 x 568.
  double width, height;
  const char* platform;
  bool tablet, apple, simulator;
  int appId;  // 0: absent
};

class DeviceClassTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceClassTest, DerivedKeys) {
  const DeviceCase& c = GetParam();
  const Value config = makeConfig(device(c.model, c.pixelWidth, c.pixelHeight, c.environment), "2.3");
  EXPECT_EQ(config["buffer"], c.buffer);
  EXPECT_EQ(config["width"], c.width);
  EXPECT_EQ(config["height"], c.height);
  EXPECT_EQ(config["platform"], c.platform);
  EXPECT_EQ(config["tablet"], c.tablet);
  EXPECT_EQ(config["apple"], c.apple);
  EXPECT_EQ(config["android"], !c.apple);
  EXPECT_EQ(config["simulator"], c.simulator);
  // The configuration is const, and looking up a missing key with [] on a const JSON value is
  // undefined. A key expected to be absent therefore has to be tested with contains.
  if (c.appId) {
    EXPECT_EQ(config["app_id"], c.appId);
  } else {
    EXPECT_FALSE(config.contains("app_id"));
  }
  EXPECT_EQ(config["version"], "2.3");
}

// Feeds the same rows to applicationSettings, so moving a ratio limit in one of the two functions
// but not in the other fails here.
TEST_P(DeviceClassTest, DisplaySettingsNameTheSameClass) {
  const DeviceCase& c = GetParam();
  const auto settings = applicationSettings(device(c.model, c.pixelWidth, c.pixelHeight, c.environment));
  EXPECT_EQ(settings.contentWidth, c.width);
  // The tall iPad is configured one unit higher than its content.
  EXPECT_EQ(settings.contentHeight, c.height == 1025 ? 1024 : c.height);
}

// The rows sit close to the limits. An iPhone of 640 x 960 has a ratio of exactly 1.5 and is the
// short class, while 961 pixels already make it iphone5. On Android 1920 / 1080 is about 1.78,
// above 1.72, and gives the long class; 1280 / 800 is 1.6 and gives the large one. The iPad model
// decides before the screen does: even 320 x 480 gives 768 x 1025. Both platforms get app_id 999
// in the simulator, but on a device the Android rows have none.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceClassTest,
    ::testing::Values(
        DeviceCase{"iPad", 768, 1024, "device", "ipad", 766, 1022, "ipad", true, true, false, 15},
        DeviceCase{"iPad Pro", 1536, 2048, "device", "ipad", 768, 1025, "ipad", true, true, false, 15},
        DeviceCase{"iPad", 320, 480, "device", "ipad", 768, 1025, "ipad", true, true, false, 15},
        DeviceCase{"iPhone", 640, 1136, "device", "iphone5", 320, 568, "iphone", false, true, false, 15},
        DeviceCase{"iPod touch", 640, 961, "device", "iphone5", 320, 568, "iphone", false, true, false, 15},
        DeviceCase{"iPhone", 640, 960, "device", "iphone", 320, 480, "iphone", false, true, false, 15},
        DeviceCase{"iPhone", 640, 1136, "simulator", "iphone5", 320, 568, "iphone", false, true, true, 999},
        DeviceCase{"Nexus 5", 1080, 1920, "device", "android_long", 320, 568, "android", false, false, false, 0},
        // Exactly 1.72 : 1 is still the large class.
        DeviceCase{"Galaxy", 1000, 1720, "device", "android_large", 320, 512, "android", false, false, false, 0},
        DeviceCase{"Galaxy Tab", 800, 1280, "device", "android_large", 320, 512, "android", false, false, false, 0},
        DeviceCase{"Android SDK", 1080, 1920, "simulator", "android_long", 320, 568, "android", false, false, true,
                   999},
        // "iP" alone is an Apple phone; "ipad" in lower case is not an iPad.
        DeviceCase{"iPx", 640, 1136, "device", "iphone5", 320, 568, "iphone", false, true, false, 15},
        DeviceCase{"ipad", 768, 1024, "device", "android_large", 320, 512, "android", false, false, false, 0}));

TEST(Config, DefaultsHoldNoRealSecrets) {
  const Value config = makeConfig(device("iPhone", 640, 1136), "");
  EXPECT_EQ(config["version"], "");
  EXPECT_EQ(config["parse"]["serverUrl"], "http://127.0.0.1:1337/parse");
  // Both servers start with the same pair. A build file can replace a single key of one server, as
  // the SecretsFromTheBuild case does.
  for (const char* server : {"prod", "dev"}) {
    EXPECT_EQ(config["parse"][server]["appId"], "vantrel-dev-app-id");
    EXPECT_EQ(config["parse"][server]["apiKey"], "vantrel-dev-rest-key");
  }
  for (const char* platform : {"apple", "android"}) {
    EXPECT_EQ(config["analyticsKeys"][platform]["secret_key"], "");
    EXPECT_EQ(config["analyticsKeys"][platform]["game_key"], "");
    EXPECT_EQ(config["abTesting"][platform]["key"], "");
  }
  // Whole objects are compared here, so an extra key inside simulatorAccount also fails the test,
  // unlike the single lookups above.
  EXPECT_EQ(config["simulatorAccount"], (Value{{"username", ""}, {"password", ""}}));
  EXPECT_EQ(config["supportMail"], "");
  EXPECT_EQ(config["serverAPI"]["fakeLag"], 1);
  EXPECT_EQ(config["matches"], (Value{{"nbRounds", 6}, {"nbQuestions", 5}}));
  EXPECT_EQ(config["logWidth"], 6);
  EXPECT_EQ(config["gameExpirationTime"], 172800);
}

// The accepted rows use http or https with a host and an optional port, and one trailing slash is
// dropped. A path, query or user part makes the whole text invalid instead of being cut off, and
// so does a colon with no port after it. Brackets keep the colons of an IPv6 address apart from
// the one before the port.
TEST(Config, AServerOriginIsSchemeHostAndPortOnly) {
  struct Case {
    std::string text;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1337", "http://127.0.0.1:1337"},
      {"http://localhost:4100/", "http://localhost:4100"},
      {"https://quiz.example.org", "https://quiz.example.org"},
      {"http://[::1]:1337", "http://[::1]:1337"},
      {"127.0.0.1:1337", std::nullopt},
      {"ftp://host:21", std::nullopt},
      {"http://", std::nullopt},
      {"http://host:1337/parse", std::nullopt},
      {"http://user@host:1337", std::nullopt},
      {"http://host:1337?x=1", std::nullopt},
      {"http://host:", std::nullopt},
  };
  // The text is added to the failure message because all rows share this one assertion.
  for (const Case& c : cases) EXPECT_EQ(serverOrigin(c.text), c.origin) << c.text;
}

// Searches the list instead of comparing it whole, so order and further entries do not matter.
// Built-in development keys count as secrets too, and a key that is not set must leave no empty
// entry behind.
TEST(Config, SecretsListsTheKeysThatAreSet) {
  Value config = makeConfig(device("iPhone", 640, 1136), "");
  config["analyticsKeys"]["android"]["secret_key"] = "0123456789abcdef0123456789abcdef01234567";
  config["simulatorAccount"]["password"] = "hunter22";
  const auto secrets = configSecrets(config);
  EXPECT_NE(std::find(secrets.begin(), secrets.end(), "0123456789abcdef0123456789abcdef01234567"), secrets.end());
  EXPECT_NE(std::find(secrets.begin(), secrets.end(), "hunter22"), secrets.end());
  EXPECT_NE(std::find(secrets.begin(), secrets.end(), "vantrel-dev-rest-key"), secrets.end());
  EXPECT_EQ(std::find(secrets.begin(), secrets.end(), ""), secrets.end());
}

struct BuildCase {
  const char* name;
  const char* file;  // nullptr: no file
  // The expected return value. False also means that the configuration must stay exactly as it
  // was; pointer and expected are then unused.
  bool merged;
  const char* pointer;  // a key to check after the merge
  Value expected;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one in CoreFixture. Inside vantrel a plain testing means
// vantrel::testing, so GoogleTest's names need the leading colons.
class BuildMergeTest : public testing::CoreFixture, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(BuildMergeTest, Merge) {
  const BuildCase& c = GetParam();
  // Without this write the fixture's res folder is empty, which is the NoFile case.
  if (c.file) writeResource("build.json", c.file);
  // Works on a copy, so the configuration given to the fixture's services stays as it is.
  Value merged = config();
  const Value before = merged;
  EXPECT_EQ(mergeBuildFile(merged, files_), c.merged);
  if (!c.merged) {
    EXPECT_EQ(merged, before);
    return;
  }
  // On a non-const value a pointer to a missing key creates a null there, which then fails the
  // comparison.
  EXPECT_EQ(merged[Value::json_pointer(c.pointer)], c.expected);
}

// The merge goes down into nested objects: setting fakeLag keeps baseUrl beside it, and setting
// apiKey keeps appId. The fixture's phone is 1080 x 1920 Android, so the ipad buffer can only come
// from the file. An empty object counts as nothing merged, the same as a missing or cut-off file.
INSTANTIATE_TEST_SUITE_P(
    BuildFiles, BuildMergeTest,
    ::testing::Values(BuildCase{"NoFile", nullptr, false, "", {}}, BuildCase{"EmptyObject", "{}", false, "", {}},
                      BuildCase{"NotJson", "{\"debug\": tru", false, "", {}},
                      BuildCase{"NestedKeyChanged", R"({"serverAPI": {"fakeLag": 0}})", true, "/serverAPI/fakeLag", 0},
                      BuildCase{"NestedSiblingsKept", R"({"serverAPI": {"fakeLag": 0}})", true, "/serverAPI/baseUrl",
                                "http://127.0.0.1:1337/vantrel/"},
                      BuildCase{"BufferWinsOverDerived", R"({"buffer": "ipad"})", true, "/buffer", "ipad"},
                      BuildCase{"NewKeyAdded", R"({"extra": {"x": [1, 2]}})", true, "/extra", Value{{"x", {1, 2}}}},
                      BuildCase{"SecretsFromTheBuild", R"({"parse": {"prod": {"apiKey": "K"}}})", true, "/parse/prod",
                                Value{{"appId", "vantrel-dev-app-id"}, {"apiKey", "K"}}},
                      BuildCase{"PlainValueReplaced", R"({"debug": true, "appName": "Other"})", true, "/appName",
                                "Other"}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vantrel
