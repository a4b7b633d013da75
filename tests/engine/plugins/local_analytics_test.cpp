/*
 * Checks the analytics service that writes its events as JSON lines to a file in the documents
 * folder. Each test gets its own folder tree, and the file is read back from disk, so what is
 * checked is what was really stored.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/plugins/local_analytics.hpp"

namespace {

using namespace engine;

struct LocalAnalyticsTest : ::testing::Test {
  // Only docs is created; the fixture makes neither the res nor the tmp folder.
  LocalAnalyticsTest() { std::filesystem::create_directories(root / "docs"); }
  ~LocalAnalyticsTest() override { std::filesystem::remove_all(root); }
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    std::ifstream in(root / "docs" / LocalAnalytics::kEventsFile);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }
  // The process id keeps test processes running at the same time out of each other's folders. This
  // member must stay above files, which is initialised from it.
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vantrel-analytics-" + std::to_string(::getpid()));
  Files files{root / "res", root / "docs", root / "tmp"};
};

TEST_F(LocalAnalyticsTest, EventsAreLinesOfTheKnownFieldsOnceStarted) {
  LocalAnalytics analytics(files);
  analytics.designEvent("Tutorial:Begin");
  EXPECT_TRUE(lines().empty()) << "not started yet";
  ASSERT_TRUE(analytics.init({"1.4", "game-key-secret", "secret-key-secret"}, {}));
  analytics.errorEvent("disk full", ErrorSeverity::Critical, "MAIN");
  // The token is not a known field, so it must be left out while the rest of the event is kept.
  analytics.newEvent("design", {{"event_id", "Statistics"}, {"access_token", "EAAB-secret"}});
  analytics.newEvent("purchase", {{"event_id", "unknown kind"}});
  const auto all = lines();
  // Of four events, the one before init and the one of unknown kind leave no line.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(
      Json::parse(all[0]),
      (Json{
          {"kind", "error"}, {"build", "1.4"}, {"message", "disk full"}, {"severity", "critical"}, {"area", "MAIN"}}));
  EXPECT_EQ(Json::parse(all[1]), (Json{{"kind", "design"}, {"build", "1.4"}, {"event_id", "Statistics"}}));
  // Both keys and the token contain this word, so one search covers them all.
  for (const auto& line : all) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(LocalAnalyticsTest, TheUserIdIsMadeOnceForTheDocumentsFolder) {
  const auto first = LocalAnalytics(files).userId();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 32u);
  // A second object on the same folder must read the stored id back, not make another.
  EXPECT_EQ(LocalAnalytics(files).userId(), first) << "a later run keeps it";
}

}  // namespace
