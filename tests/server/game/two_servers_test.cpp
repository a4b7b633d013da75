// Two servers, each with its own store, caches and expiry pass over one database, as two
// server processes run: what one does is seen at once through the other, and what both do
// at the same time happens once.
#include <atomic>
#include <thread>

#include "game/expiry_sweeper.hpp"
#include "game/game_functions.hpp"
#include "game/game_rules.hpp"
#include "game_fixture.hpp"

namespace backend::testing {
namespace {

// Requests go to the first server unless wrapped in `onOther`; `atOnce` uses both clients
// directly.
class TwoServersTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    other_ = openOtherServer([](Server& server) { game::addGameFunctions(server.functions()); });
  }
  void TearDown() override {
    // Closed before the base fixture is taken down, the reverse of the order in SetUp.
    other_.reset();
    GameTest::TearDown();
  }

  // `f` with the helpers' requests sent to the other server.
  template <typename F>
  auto onOther(F f) {
    // The redirection lasts as long as this object, so it still holds while `f` runs and ends on
    // return. The result is returned by value and may be kept afterwards.
    Through through(*this, *other_->client);
    return f();
  }

  // The same request through both servers at once, a thread each; the two replies.
  std::pair<Reply, Reply> atOnce(const std::string& path, const Value& body, const std::string& token) {
    // A starting gate: each thread counts itself in and spins until both are there, so that
    // neither request is finished before the other thread has even started.
    std::atomic<int> ready{0};
    Reply replies[2];
    httplib::Client* clients[2] = {client_.get(), other_->client.get()};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
      threads[i] = std::thread([&, i] {
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        // Each thread writes its own slot, so no lock is needed, and the joins below come before
        // the replies are read. The "/parse" prefix is added here, so callers pass the path
        // without it.
        replies[i] =
            toReply(clients[i]->Post(("/parse" + path).c_str(), headers(token), body.dump(), "application/json"));
      });
    for (auto& t : threads) t.join();
    return {replies[0], replies[1]};
  }

  std::unique_ptr<OtherServer> other_;
};

TEST_F(TwoServersTest, AMoveMadeThroughOneIsSeenAtOnceThroughTheOther) {
  if (!testsUsePostgres()) GTEST_SKIP() << "an SQLite file is served by one process";
  const Player ann = newPlayer("ann"), bob = newPlayer("bob"), eve = newPlayer("eve");
  // Each server keeps the players' listings it made.
  for (const Player* p : {&ann, &bob, &eve}) {
    ok(*p, "me");
    // Asked before any match exists, so that a listing kept by either server would be out of date
    // after the steps below and show up as a difference.
    onOther([&] { return ok(*p, "me"); });
  }
  // Compares the two servers with each other, not with fixed values; `step` tells in a failure
  // which change was not seen.
  const auto sameThroughBoth = [&](const char* step) {
    for (const Player* p : {&ann, &bob}) {
      const Value here = ok(*p, "me");
      const Value there = onOther([&] { return ok(*p, "me"); });
      for (const char* member : {"matches", "coins", "xp", "stats", "lives"})
        EXPECT_EQ(there[member], here[member]) << step << ", " << p->name << ": " << member;
    }
  };

  const std::string matchId = friendMatch(ann, bob);
  sameThroughBoth("match made through the first");
  const Value round = onOther([&] { return chooseFree(ann, matchId); });
  ok(ann, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round, {1, 2, 3, -1, 0.5})}});
  sameThroughBoth("round chosen through the second, ended through the first");
  const Reply matchHere = get("/classes/Match/" + matchId, {}, ann.account.token);
  // Without this, two equal error replies would satisfy the comparison of bodies below.
  EXPECT_EQ(matchHere.status, 200);
  EXPECT_EQ(onOther([&] { return get("/classes/Match/" + matchId, {}, ann.account.token); }).body, matchHere.body);

  // bob gives up through the second: the first ranks the winner first at once.
  const Value boardBefore = ok(eve, "leaderboard", {{"facebookFriends", Value::array()}});
  onOther([&] { return ok(bob, "cancelMatch", {{"matchId", matchId}}); });
  sameThroughBoth("match given up through the second");
  const Value board = ok(eve, "leaderboard", {{"facebookFriends", Value::array()}});
  ASSERT_EQ(board["leaderboard"].size(), 3u);
  EXPECT_EQ(board["leaderboard"][0]["objectId"], ann.account.id);
  EXPECT_EQ(board["leaderboard"][2]["objectId"], bob.account.id);
  // The first server had already answered this very request before the match was given up, so an
  // old listing served again would fail here.
  EXPECT_NE(board, boardBefore);
  EXPECT_EQ(onOther([&] { return ok(eve, "leaderboard", {{"facebookFriends", Value::array()}}); }), board);
}

TEST_F(TwoServersTest, TheSameEndRoundThroughBothCountsOnce) {
  const Player ann = newPlayer("ann"), bob = newPlayer("bob"), carl = newPlayer("carl"), dora = newPlayer("dora");
  const std::vector<double> times = {0.5, 1, 1.5, -1, 2};
  // carl ends the very same round once: what ann must get.
  const std::string reference = friendMatch(carl, dora);
  const Value carlRound = chooseFree(carl, reference);
  // Read after the match is made and the round chosen, so that the difference to `carlAfter` comes
  // from endRound alone. ann's reading below is taken at the same point.
  const Value carlBefore = ok(carl, "me");
  ok(carl, "endRound", {{"roundId", carlRound["objectId"]}, {"answers", answersFor(carlRound, times)}});
  const Value carlAfter = ok(carl, "me");

  const std::string matchId = friendMatch(ann, bob);
  const Value round = chooseFree(ann, matchId);
  const Value annBefore = ok(ann, "me");
  const Value params{{"roundId", round["objectId"]}, {"answers", answersFor(round, times)}, {"serverVersion", 1}};
  const auto [here, there] = atOnce("/functions/endRound", params, ann.account.token);
  ASSERT_EQ(here.status, 200) << here.body.dump();
  ASSERT_EQ(there.status, 200) << there.body.dump();
  // The request that comes second is not refused: it gets the same answer as the one that counted.
  EXPECT_EQ(here.body, there.body);
  const Value annAfter = onOther([&] { return ok(ann, "me"); });
  // Compares gains, not totals. Were the round counted twice, ann would gain more than carl did
  // for the same times.
  for (const char* member : {"coins", "xp"})
    EXPECT_EQ(annAfter[member].get<double>() - annBefore[member].get<double>(),
              carlAfter[member].get<double>() - carlBefore[member].get<double>())
        << member;
  // Totals can be compared here because both are new players with one match and the same steps
  // behind them.
  EXPECT_EQ(annAfter["stats"], carlAfter["stats"]);
  EXPECT_EQ(annAfter["matches"][0]["status"], carlAfter["matches"][0]["status"]);
}

TEST_F(TwoServersTest, TheExpiryPassesOfBothSettleEachDueMatchOnce) {
  // Each opponent plays the first round of a match with ann, who never answers.
  const Player ann = newPlayer("ann");
  constexpr int kMatches = 8;
  std::vector<Player> opponents;
  for (int i = 0; i < kMatches; ++i) {
    // The reference is good until the vector grows again, so it is used within this turn of the
    // loop only.
    const Player& p = opponents.emplace_back(newPlayer("opponent" + std::to_string(i)));
    const std::string matchId = friendMatch(p, ann);
    const Value round = chooseFree(p, matchId);
    ok(p, "endRound", {{"roundId", round["objectId"]}, {"answers", answersFor(round, {1, 1, 1, 1, 1})}});
  }
  const int cancelsBefore = ok(ann, "me")["stats"]["cancel"];
  clock_->advance(game::kMatchExpiredSeconds * 1000);

  // Each sweeper works through its own server's store but reads the same clock, so both find the
  // same eight matches due.
  game::ExpirySweeper sweepers[2] = {{*store_, *clock_}, {*other_->store, *clock_}};
  std::atomic<int> ready{0};
  std::size_t expired[2] = {0, 0};
  std::thread threads[2];
  for (int i = 0; i < 2; ++i)
    threads[i] = std::thread([&, i] {
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      expired[i] = sweepers[i].sweep();
    });
  for (auto& t : threads) t.join();
  // How the matches are shared out is left open: 5 + 3 passes as well as 8 + 0. A match settled by
  // both would be counted twice and push the sum over eight.
  EXPECT_EQ(expired[0] + expired[1], static_cast<std::size_t>(kMatches));
  EXPECT_EQ(ok(ann, "me")["stats"]["cancel"], cancelsBefore + kMatches);
  // Each opponent has played a single match, so a second settlement would show as 2 wins.
  for (const Player& p : opponents) EXPECT_EQ(onOther([&] { return ok(p, "me"); })["stats"]["win"], 1) << p.name;
  // A further pass through either store finds nothing left to settle.
  EXPECT_EQ(sweepers[0].sweep() + sweepers[1].sweep(), 0u);
}

// Limits count the requests of both: asking through each in turn gets no more than through one.
TEST_F(TwoServersTest, PasswordResetLimitsCountTheRequestsOfBoth) {
  if (!testsUsePostgres()) GTEST_SKIP() << "an SQLite file is served by one process";
  const Player ann = newPlayer("ann");
  // Even numbers ask through the first server and odd ones through the second.
  auto ask = [&](int n) {
    const Value body{{"email", "ann@example.com"}};
    return n % 2 ? onOther([&] { return post("/requestPasswordReset", body); }) : post("/requestPasswordReset", body);
  };
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ask(i).status, 200) << i;
  // Requests 3 and 4 go to the second server and then the first. Counted apart, they would be that
  // server's second and third request, and both would still be within the three allowed above.
  for (int i = 3; i < 5; ++i) EXPECT_EQ(ask(i).body["code"], 155) << i;
  // 3,600,000 ms, one hour, after which a request is accepted again.
  clock_->advance(3600 * 1000);
  EXPECT_EQ(ask(5).status, 200);
}

}  // namespace
}  // namespace backend::testing
