/*
 * Checks the conversion between millisecond timestamps and UTC text, and the layering of defaults,
 * settings file and command-line options. The settings test rewrites one settings.json in its own
 * temporary folder between loads, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "util/iso_time.hpp"
#include "util/settings.hpp"

namespace backend {
namespace {

TEST(IsoTime, FormatsAndReadsUtcWithMilliseconds) {
  struct Case {
    std::int64_t ms;
    const char* text;
  };
  // The last two are the delicate ones: 2000 is a leap year although it ends a century, and -1
  // must round down to the second before 1970, giving .999 rather than a negative fraction.
  const Case cases[] = {{0, "1970-01-01T00:00:00.000Z"},
                        {1767225600000, "2026-01-01T00:00:00.000Z"},
                        {951782400123, "2000-02-29T00:00:00.123Z"},
                        {-1, "1969-12-31T23:59:59.999Z"}};
  for (const Case& c : cases) {
    EXPECT_EQ(formatIsoTime(c.ms), c.text);
    EXPECT_EQ(parseIsoTime(c.text), c.ms) << c.text;
  }
  // Reading is looser than writing: the fraction may be missing or short (.5 is 500 ms), and
  // +00:00 counts as Z.
  EXPECT_EQ(parseIsoTime("2030-01-01T00:00:00Z"), 1893456000000);
  EXPECT_EQ(parseIsoTime("2030-01-01T00:00:00.5+00:00"), 1893456000500);
  for (const char* bad : {"", "2030-01-01", "2030-01-01T00:00:00", "2030-13-01T00:00:00Z", "2030-01-01T24:00:00Z",
                          "2030-01-01T00:00:00.Z", "2030-01-01T00:00:00+02:00", "x030-01-01T00:00:00Z"})
    EXPECT_FALSE(parseIsoTime(bad)) << bad;
}

TEST(Settings, DefaultsThenFileThenOptions) {
  const auto dir = std::filesystem::temp_directory_path() / ("vantrel-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The folder "none" is never created, so no file can colour the defaults.
  const SettingsOutcome defaults = loadSettings({"--data", (dir / "none").string()});
  ASSERT_TRUE(defaults.settings);
  EXPECT_EQ(defaults.settings->host, "127.0.0.1");
  EXPECT_EQ(defaults.settings->port, 1337);
  EXPECT_EQ(defaults.settings->mountPath, "/parse");
  EXPECT_EQ(defaults.settings->appId, "vantrel-dev-app-id");
  EXPECT_EQ(defaults.settings->restKey, "vantrel-dev-rest-key");
  EXPECT_EQ(defaults.settings->passwordCost, PasswordCost::Interactive);

  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir / "settings.json") << R"({"appId": "file-app", "restKey": "file-key", "port": 2000,
      "testSocialAccounts": [{"id": "fb-1", "access_token": "t"}]})";
  // Options beat the file, and an explicit 0 counts as given: the port goes from 2000 to 0.
  const SettingsOutcome layered = loadSettings({"--data", dir.string(), "--rest-key", "option-key", "--port", "0"});
  ASSERT_TRUE(layered.settings) << layered.error;
  EXPECT_EQ(layered.settings->appId, "file-app");
  EXPECT_EQ(layered.settings->restKey, "option-key");
  EXPECT_EQ(layered.settings->port, 0);
  ASSERT_EQ(layered.settings->testSocialAccounts.size(), 1u);
  // The file entry names no provider, so this one is filled in.
  EXPECT_EQ(layered.settings->testSocialAccounts[0].provider, "facebook");

  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--port", "99999"}, {"--port", "12ab"}, {"--bogus", "1"}, {"--host"}, {"--password-hashing", "none"}})
    EXPECT_FALSE(loadSettings(bad).settings) << bad[0];
  std::ofstream(dir / "settings.json") << R"({"port": "eighty"})";
  // A value of the wrong type fails the whole load instead of falling back to the default port.
  EXPECT_FALSE(loadSettings({"--data", dir.string()}).settings);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace backend
