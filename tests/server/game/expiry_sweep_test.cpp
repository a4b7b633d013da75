#include "game/expiry_sweeper.hpp"
#include "game/game_rules.hpp"
#include "game_fixture.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend::testing {
namespace {

using ExpirySweepTest = GameTest;

constexpr std::int64_t kExpiryMs = game::kMatchExpiredSeconds * 1000;

Value stored(Store& store, const std::string& className, const std::string& id) {
  auto tx = store.begin(TxMode::Read);
  return tx->getObject(className, id).value_or(Value());
}

TEST_F(ExpirySweepTest, ExpiresWhatNobodyReadsOnceItIsDueAndOnlyOnce) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob"), carl = newPlayer("carl");
  const std::string waiting = friendMatch(ann, bob);
  const Value round = chooseFree(ann, waiting);
  ok(ann, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round, {1, 1, 1, 1, 1})}});
  // A finished match is old too, but never expires.
  const std::string cancelled = friendMatch(ann, carl);
  ok(carl, "cancelMatch", {{"matchId", cancelled}});
  const std::string cancelledAt = stored(*store_, "Match", cancelled)["updatedAt"];

  const int annWins = stored(*store_, "_User", ann.account.id)["win"];
  game::ExpirySweeper sweeper(*store_, *clock_);
  clock_->advance(kExpiryMs - 1);
  EXPECT_EQ(sweeper.sweep(), 0u);
  EXPECT_EQ(stored(*store_, "Match", waiting)["status"], "in_progress");

  clock_->advance(1);
  EXPECT_EQ(sweeper.sweep(), 1u);
  EXPECT_EQ(stored(*store_, "Match", waiting)["status"], "expired_2");
  EXPECT_EQ(stored(*store_, "_User", bob.account.id)["cancel"], 1);
  EXPECT_EQ(stored(*store_, "_User", ann.account.id)["win"], annWins + 1);
  EXPECT_EQ(stored(*store_, "Match", cancelled)["updatedAt"], cancelledAt);
  // Nothing is settled twice, by a later pass or by a reader.
  clock_->advance(kExpiryMs);
  EXPECT_EQ(sweeper.sweep(), 0u);
  const Value annState = ok(ann, "me");
  EXPECT_EQ(annState["stats"]["win"], annWins + 1);
  ASSERT_EQ(annState["matches"].size(), 2u);
  EXPECT_EQ(annState["matches"][0]["objectId"], waiting);
  EXPECT_EQ(annState["matches"][0]["status"], "expired_2");
  EXPECT_EQ(ok(bob, "me")["stats"]["cancel"], 1);
}

TEST_F(ExpirySweepTest, GoesThroughManyDueMatchesPageByPage) {
  const Player ann = newPlayer("ann");
  // Matches opened for a random opponent that never came, saved a minute apart, with the
  // same number of finished ones in between that must stay as they are.
  const int due = 1234;
  {
    auto tx = store_->begin(TxMode::Write);
    for (int i = 0; i < due; ++i)
      for (const char* status : {"choose_playlist", "finished"}) {
        const std::string at = formatIsoTime(kStartMs + i * 60000);
        tx->insertObject("Match", {{"objectId", newObjectId()},
                                   {"createdAt", at},
                                   {"updatedAt", at},
                                   {"player1", pointerValue("_User", ann.account.id)},
                                   {"status", status},
                                   {"rounds", Value::array()},
                                   {"open", status == std::string("choose_playlist")}});
      }
    tx->commit();
  }
  game::ExpirySweeper sweeper(*store_, *clock_);
  clock_->set(kStartMs + (due - 1) * 60000 + kExpiryMs);
  EXPECT_EQ(sweeper.sweep(), static_cast<std::size_t>(due));
  Query open;
  open.where.children.push_back(Condition::match("status", Op::Eq, "choose_playlist"));
  auto tx = store_->begin(TxMode::Read);
  EXPECT_EQ(tx->countObjects("Match", open.where), 0);
  open.where.children[0] = Condition::match("status", Op::Eq, "finished");
  EXPECT_EQ(tx->countObjects("Match", open.where), due);
}

TEST_F(ExpirySweepTest, TheBackgroundPassRunsAtStartAndStopsCleanly) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob");
  const std::string matchId = friendMatch(ann, bob);
  clock_->advance(kExpiryMs);
  {
    // An interval far longer than the test: only the pass at start can run.
    game::ExpirySweeper sweeper(*store_, *clock_, std::chrono::hours(1));
    sweeper.start();
    sweeper.waitForPasses(1);
    EXPECT_EQ(sweeper.passes(), 1u);
  }
  // Nobody had chosen a category: the side that had to choose let it expire.
  EXPECT_EQ(stored(*store_, "Match", matchId)["status"], "expired_1");
}

}  // namespace
}  // namespace backend::testing
