/*
 * Builds the run's settings as one loose record, in layers. makeConfig starts from built-in
 * defaults and fills in what depends on the device, mergeBuildFile lays the build's own file over
 * that, and applyServerAddress points the backend addresses at a single origin. Later steps
 * overwrite earlier ones, so the order of calls decides which value wins. configSecrets reads the
 * record as it stands when called, so values merged afterwards are not in its result.
 */
#include "core/config.hpp"

#include <cctype>

#include "core/collections.hpp"
#include "core/file_utils.hpp"

namespace vantrel {

namespace {

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Hosts of the maker's web services are each build's own; this reserved name is never real.
constexpr const char* kMakerHost = "https://www.vantrel.example";

// The local backend's development application id and REST key: known to our own
// server on loopback only, never a hosted backend's keys.
constexpr const char* kLocalAppId = "vantrel-dev-app-id";
constexpr const char* kLocalRestKey = "vantrel-dev-rest-key";

// Returns a fresh record on each call, so callers may change theirs freely. A braced list becomes
// an object only while each item is a pair that begins with a text; one item of another shape
// would turn that whole level into a list.
Value defaults() {
  const std::string host = kMakerHost;
  Value c = {
      // Identity and store links.
      {"appName", "Vantrel"},
      {"appDescription", "Vantrel is the #1 musical blind test game!"},
      {"adPicture", host + "/ad/adVantrel.png"},
      {"googleStoreLink", "https://play.google.com/store/apps/details?id=com.vantrel.quiz"},
      {"appStoreLink", ""},
      {"iOSAppId", ""},
      {"supportMail", ""},

      // Build and debug switches.
      {"debug", false},
      {"dev", false},
      {"buildForFacebook", false},
      {"debugAds", false},
      {"monkeyTesting", false},
      {"jap", false},
      {"troll", false},
      {"fakeContent", false},
      {"showTouchzones", false},
      {"alwaysTuto", false},
      {"alwaysLevelUp", false},
      {"skeletalAnims", true},
      {"quadrupleTopbar", false},
      {"coinsTopbar", true},
      {"tests", {{"runTests", false}, {"showResults", false}, {"testServerFails", false}}},
      {"simulatorAccount", {{"username", ""}, {"password", ""}}},

      // Backend and outside services.
      {"parseServer", "prod"},
      {"serverVersion", 1},
      {"serverAPI",
       {{"baseUrl", "http://127.0.0.1:1337/vantrel/"},
        {"useParse", true},
        {"testNetwork", true},
        {"fakeNetwork", false},
        {"fakeLag", 1}}},
      {"parse",
       {{"serverUrl", "http://127.0.0.1:1337/parse"},
        {"timeoutMs", 30000},
        {"prod", {{"appId", kLocalAppId}, {"apiKey", kLocalRestKey}}},
        {"dev", {{"appId", kLocalAppId}, {"apiKey", kLocalRestKey}}}}},
      {"gcm_id", ""},
      {"pushAppIds", {{"prod", ""}, {"dev", ""}}},
      {"analyticsKeys",
       {{"apple", {{"build_name", "1.0"}, {"game_key", ""}, {"secret_key", ""}}},
        {"android", {{"build_name", "1.0"}, {"game_key", ""}, {"secret_key", ""}}}}},
      {"abTesting", {{"baseURL", host + "/abtesting/www/web"}, {"apple", {{"key", ""}}}, {"android", {{"key", ""}}}}},
      {"facebook",
       {{"prod", {{"id", ""}, {"namespace", "vantrel"}, {"og_root", host + "/og/"}, {"og_file", "vtl.php"}}},
        {"dev", {{"id", ""}, {"namespace", "vantrel"}, {"og_root", host + "/og/"}, {"og_file", "vtl.php"}}}}},
      {"ads", {{"networkUnitId", ""}}},
      {"brelkaApi", host + "/analytics/api/"},
      {"musicStore", {{"searchUrl", host + "/search"}}},

      // Game rules, timers and thresholds.
      {"matches", {{"nbRounds", 6}, {"nbQuestions", 5}}},
      {"countDown", 500},
      {"questionAnimTimer", 400},
      {"timeBetweenLifes", 300},
      {"appResumePtrTimer", 120},
      {"timeBetweenUpdates", 3600},
      {"gameExpirationTime", 172800},
      {"timeToShowGameExpiration", 48},
      {"facebookShareAutoCheckTime", 86400},
      {"nbSessionsBeforeRate", 3},
      {"nbRoundsBeforeRate", 4},
      {"loading", {{"longTimer", 12000}}},
      {"sceneTransitionTime", 200},
      {"popupTransitionTime", 200},
      {"achievements", {{"egoThreshold", 50}}},
      // Category icons are served by the local backend beside its API.
      {"playlists", {{"defaultAnimation", "hits"}, {"iconBaseUrl", "http://127.0.0.1:1337/files/playlists/"}}},
      {"spotify", {{"webPlayerUrl", "https://open.spotify.com/"}}},

      // Files, assets, locale and display.
      {"player",
       {{"profilePath", "player_profile.json"},
        {"cookiePath", "connection_cookie.json"},
        {"queryCachePath", "query_cache.json"}}},
      {"defaultImage", "assets/generic/empty.png"},
      {"defaultPlaceholder", "assets/generic/unknown_cover.png"},
      {"defaultLang", "en"},
      {"defaultCountry", "US"},
      {"tabletScale", 1.7},
      {"logWidth", 6},
      {"buffer", "iphone5"},
  };
  return c;
}

}  // namespace

// Picks the layout size from the model name first and the pixel size second. The iPad test must
// come before the "iP" test, which would match it as well.
DeviceClass deviceClassOf(const engine::DeviceProfile& device) {
  const std::string& model = device.model;
  if (startsWith(model, "iPad")) {
    // The tall iPad is configured 1025 high while its content is 1024.
    if (device.pixelHeight == 1024) return {"ipad", 766, 1022};
    return {"ipad", 768, 1025};
  }
  if (startsWith(model, "iP")) {
    // A height of exactly 960 still belongs to the shorter class; 1136 gives the 568-high one.
    if (device.pixelHeight > 960) return {"iphone5", 320, 568};
    return {"iphone", 320, 480};
  }
  // The cast keeps the fraction: 1920 by 1080 gives about 1.78 and the long layout, where
  // whole-number division would give 1. 1280 by 800 gives 1.6 and the large one. A width of 0
  // counts as ratio 0, which avoids the division and also ends in the large layout.
  const double ratio = device.pixelWidth > 0 ? static_cast<double>(device.pixelHeight) / device.pixelWidth : 0;
  if (ratio > 1.72) return {"android_long", 320, 568};
  return {"android_large", 320, 512};
}

Value makeConfig(const engine::DeviceProfile& device, const std::string& version) {
  Value c = defaults();
  c["tablet"] = false;
  c["platform"] = "iphone";
  // The short prefix covers iPads too, so they count as Apple devices here.
  const bool apple = startsWith(device.model, "iP");
  c["apple"] = apple;
  c["android"] = !apple;
  if (apple) c["app_id"] = 15;
  const bool simulator = device.environment == "simulator";
  c["simulator"] = simulator;
  // Comes after the Apple case so that it replaces the 15 on a simulated Apple device. A device
  // that is neither Apple nor simulated gets no app_id entry here.
  if (simulator) c["app_id"] = 999;

  const DeviceClass cls = deviceClassOf(device);
  c["buffer"] = cls.buffer;
  c["width"] = cls.width;
  c["height"] = cls.height;
  // The platform starts as "iphone" and is corrected here. The "ipad" buffer comes only from iPad
  // models, so the two branches cannot compete, and other Apple devices keep the starting value.
  if (cls.buffer == "ipad") {
    c["platform"] = "ipad";
    c["tablet"] = true;
  } else if (!apple) {
    c["platform"] = "android";
  }
  c["version"] = version;
  return c;
}

bool mergeBuildFile(Value& config, const engine::Files& files) {
  const auto build = loadJSON(files, "build.json", engine::Folder::Resource);
  // A file that is absent or not an object leaves the settings as they were, and false tells the
  // caller so.
  if (!build || !build->is_object()) return false;
  // The merge is deep, so the file needs to name only what differs: {"matches":{"nbRounds":4}}
  // keeps nbQuestions at 5. A null in the file does not remove a default.
  extend(config, *build);
  return true;
}

std::optional<std::string> serverOrigin(const std::string& text) {
  std::string origin = text;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  // Trailing slashes are already gone, so a bare scheme followed by "://" has lost its own slashes
  // and fails this search.
  const auto scheme = origin.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  const std::string name = origin.substr(0, scheme);
  const std::string authority = origin.substr(scheme + 3);
  // The comparison is exact, so a scheme in capitals is refused.
  if ((name != "http" && name != "https") || authority.empty()) return std::nullopt;
  // Host and port only: a path, query or user part would not be an origin.
  for (char c : authority) {
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold for bytes outside ASCII. Brackets are allowed for IPv6 hosts.
    const bool allowed =
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!allowed) return std::nullopt;
  }
  // A colon in front would mean a port without a host, and one at the end a host without a port.
  if (authority.front() == ':' || authority.back() == ':') return std::nullopt;
  return origin;
}

bool applyServerAddress(Value& config, const std::string& given) {
  std::string text = given;
  if (text.empty()) {
    // An explicit address wins; only an empty one falls back to this setting. The defaults do not
    // contain it, so a build file that supplies it must be merged before this call.
    const Value& setting = field(config, "server");
    if (!setting.is_string()) return false;
    text = setting.get<std::string>();
  }
  const auto origin = serverOrigin(text);
  // Nothing has been written up to here, so a refused address leaves every setting unchanged.
  if (!origin) return false;
  // Stored without trailing slashes, so a later call with an empty text reads it back and arrives
  // at the same addresses. The lines below replace those from the defaults or the build file, but
  // adPicture and the facebook og_root entries keep their own host.
  config["server"] = *origin;
  config["parse"]["serverUrl"] = *origin + "/parse";
  config["serverAPI"]["baseUrl"] = *origin + "/vantrel/";
  config["abTesting"]["baseURL"] = *origin + "/abtesting/www/web";
  config["brelkaApi"] = *origin + "/analytics/api/";
  config["musicStore"]["searchUrl"] = *origin + "/search";
  config["playlists"]["iconBaseUrl"] = *origin + "/files/playlists/";
  return true;
}

// Collects the texts in a fixed order and does not remove duplicates: a key shared by prod and dev
// is listed twice.
std::vector<std::string> configSecrets(const Value& config) {
  std::vector<std::string> secrets;
  auto add = [&](const Value& v) {
    // Empty texts and values of other kinds are left out, so settings that were not filled in add
    // no entry.
    if (v.is_string() && !v.get_ref<const std::string&>().empty()) secrets.push_back(v.get<std::string>());
  };
  for (const char* server : {"prod", "dev"}) {
    const Value& keys = field(field(config, "parse"), server);
    add(field(keys, "appId"));
    add(field(keys, "apiKey"));
  }
  for (const char* platform : {"apple", "android"}) {
    const Value& keys = field(field(config, "analyticsKeys"), platform);
    add(field(keys, "game_key"));
    add(field(keys, "secret_key"));
    // This section is keyed by the same two platform names, so it can share the loop with the
    // analytics keys.
    add(field(field(field(config, "abTesting"), platform), "key"));
  }
  add(field(field(config, "simulatorAccount"), "password"));
  return secrets;
}

}  // namespace vantrel
