/*
 * Covers the user record and its statistics: reading fields with their defaults, adding up rows
 * per category, asking the backend once, and saving. User::create() fills the object from a
 * record, and getStats() returns a task that asks for the rows or hands back those already loaded.
 * Category figures follow the catalogue set up in the fixture, while the totals come from the
 * user's own counts when the user fills them. The loaded flag decides whether another request goes
 * out, so the tests check it after success, failure and a new create().
 */
#include <gtest/gtest.h>

#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

class UserTest : public ModelFixture {
 protected:
  UserTest() {
    catalogue->setPlaylists(Value::array({category("c1", "rock"), category("c2", "pop"), category("c3", "jazz")}));
  }
  // A null argument leaves its key out of the row altogether, which is how the tests get rows with
  // missing counts.
  static Value row(const std::string& playlist, Value win, Value loose, Value forfait) {
    Value r = {{"playlist", {{"objectId", playlist}}}};
    if (!win.is_null()) r["win"] = win;
    if (!loose.is_null()) r["loose"] = loose;
    if (!forfait.is_null()) r["forfait"] = forfait;
    return r;
  }
  std::string statsUrl() const { return std::string(kBase) + "/classes/UserStat*"; }
};

TEST_F(UserTest, FieldsFromTheRecordAndTheirDefaults) {
  const User empty(nullptr, &context);
  EXPECT_EQ(empty.username, "DEFAULT");
  EXPECT_EQ(empty.displayName, "DEFAULT");
  EXPECT_EQ(empty.getUsername(), "unknown_user");
  EXPECT_FALSE(empty.objectId);
  EXPECT_FALSE(empty.fbUsername);
  EXPECT_EQ(empty.level, 0);
  EXPECT_EQ(empty.elo, 0);
  EXPECT_EQ(empty.totalGames, 0);
  EXPECT_FALSE(empty.stats.loaded);
  EXPECT_EQ(empty.picture, kAvatar);  // a random free avatar
  // Statistics that were not loaded start at 25 games, apart from the user's own totalGames, which
  // is 0 here. Check loaded before relying on them.
  EXPECT_EQ(empty.stats.totalGames, 25);

  const User full({{"objectId", "u1"},
                   {"username", "login"},
                   {"displayName", "Shown"},
                   {"isFacebook", true},
                   {"facebookId", "fb1"},
                   {"level", 7},
                   {"elo", 1234.5},
                   {"gender", "female"},
                   {"win", 4},
                   {"loose", 3},
                   {"cancel", 1},
                   {"picture", "http://pics.test/u1.png"}},
                  &context);
  EXPECT_EQ(full.getUsername(), "Shown");
  EXPECT_EQ(full.fbUsername, "Shown");  // the record's own display name
  EXPECT_TRUE(full.facebook);
  EXPECT_TRUE(full.useFacebookPicture);
  EXPECT_EQ(full.gender, 0);  // a text gender
  // Wins, losses and cancelled games together: 4 + 3 + 1 = 8.
  EXPECT_EQ(full.totalGames, 8);
  EXPECT_DOUBLE_EQ(full.elo, 1234.5);
  EXPECT_EQ(full.picture, "http://pics.test/u1.png");

  User again = full;
  again.stats.loaded = true;
  // create() starts over instead of merging: the absent objectId and display name go back to their
  // defaults, and the loaded flag is cleared. The login name is not used as a substitute, so
  // getUsername() gives "unknown_user".
  again.create({{"username", "other"}, {"fbUsername", "fbname"}, {"gender", 2}});
  EXPECT_EQ(again.getUsername(), "unknown_user");
  EXPECT_EQ(again.fbUsername, "fbname");
  EXPECT_EQ(again.gender, 2);
  EXPECT_FALSE(again.objectId);
  EXPECT_FALSE(again.stats.loaded);
}

TEST_F(UserTest, FillPerCategoryAndTotals) {
  Stats stats;
  // Totals add every row, also the one for "gone", which the catalogue lacks: wins 3 + 5 + 1 = 9,
  // losses 1 + 5 + 2 = 8, forfeits 1 + 5 = 6, together 23.
  stats.fill(Value::array({row("c2", 3, 1, 1), row("gone", 5, 5, 5), row("c2", 1, Value(), Value()),
                           row("c3", Value(), 2, Value())}),
             catalogue.get());
  EXPECT_TRUE(stats.loaded);
  EXPECT_EQ(stats.totalWin, 9);
  EXPECT_EQ(stats.totalLose, 8);
  EXPECT_EQ(stats.totalForfaits, 6);
  EXPECT_EQ(stats.totalGames, 23);
  ASSERT_EQ(stats.stats_per_playlists.size(), 3u);  // the catalogue's, in its order
  // The two rows for c2 are not added up here: the later one replaces the earlier, leaving 1 win
  // in 1 game. c1 has no row and still gets an entry of zeros.
  const PlaylistStats expected[] = {{0, 0, 0, "c1"}, {1, 0, 1, "c2"}, {0, 2, 2, "c3"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(stats.stats_per_playlists[i].toValue(), expected[i].toValue()) << i;
  }

  // The user's own counts stand for the totals.
  User user({{"objectId", "u1"}, {"win", 2}, {"loose", 1}, {"cancel", 0}}, &context);
  user.fillStats(Value::array());
  EXPECT_EQ(user.stats.totalWin, 2);
  EXPECT_EQ(user.stats.totalLose, 1);
  EXPECT_EQ(user.stats.totalForfaits, 0);
  EXPECT_EQ(user.stats.totalGames, 3);
  EXPECT_EQ(user.stats.stats_per_playlists.size(), 3u);
  // The row's 40 + 40 + 40 = 120 games go to c1's entry, while the totals stay at the user's own 2
  // + 1 + 0 = 3.
  user.fillStats(Value::array({row("c1", 40, 40, 40)}));
  EXPECT_EQ(user.stats.totalGames, 3);
  EXPECT_EQ(user.stats.stats_per_playlists[0].totalGames, 120);
}

TEST_F(UserTest, StatsAreAskedOnceThenKept) {
  http_.respond("GET", statsUrl(), 200, Value({{"results", Value::array({row("c1", 1, 2, 0)})}}).dump());
  auto user = std::make_shared<User>(Value{{"objectId", "u1"}, {"win", 1}, {"loose", 2}}, &context);
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    Outcome outcome(loop_);
    outcome.run(user->getStats());
    EXPECT_EQ(outcome.successes, 0);  // never inside the call
    settle();
    ASSERT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.values.at(0), user->stats.toValue());
    EXPECT_TRUE(user->stats.loaded);
  }
  // Both calls succeeded with a single request, so the second was answered from the loaded
  // statistics, though still through the loop.
  ASSERT_EQ(http_.requests().size(), 1u);
  const std::string& url = http_.requests()[0].url;
  EXPECT_NE(url.find("/classes/UserStat"), std::string::npos);
  EXPECT_NE(url.find("u1"), std::string::npos);
  EXPECT_NE(url.find("_User"), std::string::npos);
}

// A failure is not remembered as an answer: loaded stays false, and so the second call sends a
// second request.
TEST_F(UserTest, FailedStatsStayUnloadedAndAreAskedAgain) {
  http_.respond("GET", statsUrl(), 500, R"({"code": 1, "error": "internal"})");
  auto user = std::make_shared<User>(Value{{"objectId", "u1"}}, &context);
  for (int call = 1; call <= 2; ++call) {
    Outcome outcome(loop_);
    outcome.run(user->getStats());
    settle();
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.values.at(0)["code"], 1);
    EXPECT_FALSE(user->stats.loaded);
  }
  EXPECT_EQ(http_.requests().size(), 2u);

  // An answer for a record that is gone is dropped.
  Outcome late(loop_);
  late.run(user->getStats());
  // Drops the only owner while the request is out. The pending reply must not keep the user alive
  // or touch it, and neither success nor failure is reported.
  user.reset();
  settle();
  EXPECT_EQ(late.successes + late.failures, 0);
}

TEST_F(UserTest, SavedFormRoundTrips) {
  User user({{"objectId", "u1"}, {"displayName", "Shown"}, {"isFacebook", true}, {"win", 1}}, &context);
  // The country is set by hand because the record above has none, so the saved form also carries a
  // value that was changed after construction.
  user.country = "FR";
  user.fillStats(Value::array({row("c1", 1, 0, 0)}));
  const Value saved = user.toValue();
  EXPECT_EQ(User::fromSave(saved, &context)->toValue(), saved);
}

}  // namespace
}  // namespace vantrel::testing
