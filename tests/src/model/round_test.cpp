/*
 * Drives a Round through its life on one side of a two-player match: built from a backend record,
 * answered, merged with later records, reloaded over scripted HTTP, and saved. Its second and
 * third constructor arguments are the local and the opposing side, and the scores depend on that
 * choice, since the other side's points are counted only up to the local progress. Asynchronous
 * calls take a Deferred whose result an Outcome collects, and nothing arrives until settle() runs
 * the loop, so the HTTP route has to be set before that. The category draw is tested against a
 * catalogue built for each case.
 */
#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

class RoundTest : public ModelFixture {
 protected:
  // Every music field is derived from the id, so an expected value can be read off it: "q1" gives
  // "Artist q1", "spq1" and q1.mp3.
  static Value question(const std::string& id, const std::string& type, int wrong = 3) {
    return {{"objectId", id},
            {"type", type},
            {"music",
             {{"spotifyId", "sp" + id},
              {"title", "Title " + id},
              {"artist", "Artist " + id},
              {"cover", "http://covers.test/" + id + ".jpg"},
              {"url", "http://audio.test/" + id + ".mp3"}}},
            {"_wrong", wrong}};
  }
  // A round record with its questions included, as "round/update" answers it.
  static Value fullRound(int wrongOnThird = 3) {
    // Side 1 has two answers of 90 points and side 2 has none, which is why a successful reload
    // ends at question 2 with 180 points.
    Value record = roundRecord("r1", answers(2, 90), Value::array());
    Value qs = Value::array(), bad = Value::array();
    for (int i = 1; i <= 5; ++i) {
      qs.push_back(question("q" + std::to_string(i), i % 2 ? "artist" : "title"));
      Value wrong = Value::array();
      // Only the third question's list can be shortened, so a failure can be traced to q3 by its
      // id in the error text.
      const int count = i == 3 ? wrongOnThird : 4;
      for (int w = 0; w < count; ++w) wrong.push_back("wrong" + std::to_string(w));
      bad.push_back(wrong);
    }
    // The two arrays are parallel: the wrong answers of questions[i] are in badAnswers[i], so both
    // must be filled in the same order.
    record["questions"] = qs;
    record["badAnswers"] = bad;
    return record;
  }
  // The trailing star lets the route match whatever query follows the id, since reload() also asks
  // for the included questions.
  std::string roundUrl() const { return std::string(kBase) + "/classes/Round/r1*"; }
};

// The opponent has already played all five questions, yet their points show one question at a time
// as this side answers. Each right answer after 1 second gives 100 - 10 = 90 points here, so this
// side ends with 5 x 90 = 450 against 5 x 80 = 400.
TEST_F(RoundTest, OpponentPointsCountOnlyOnQuestionsAnsweredHere) {
  Round round(roundRecord("r1", Value::array(), answers(5, 80)), 1, 2, false, &context);
  EXPECT_EQ(round.getScore(2), 0);
  const long long expectedOpponent[] = {80, 160, 240, 320, 400};
  for (int q = 1; q <= 5; ++q) {
    round.answerQuestion(1, 1, Status::SUCCESS, "x");
    EXPECT_EQ(round.totalScores[1].score, expectedOpponent[q - 1]) << "question " << q;
    EXPECT_EQ(round.getScore(2), expectedOpponent[q - 1]);
    // finishQuestion() returns true on the fifth question only, and currentQuestion then stays at
    // 5 instead of moving to 6.
    EXPECT_EQ(round.finishQuestion(), q == 5);
  }
  EXPECT_EQ(round.currentQuestion, 5);
  EXPECT_EQ(round.getScore(1), 450);
  EXPECT_TRUE(round.hasFinishedAnswering(1));
  EXPECT_TRUE(round.bothFinished());
}

TEST_F(RoundTest, MergeKeepsLocalAnswersNeverBlanksAndIsIdempotent) {
  // The record holds three opponent answers of 70, but only two questions are played here, so the
  // opponent's total is 2 x 70 = 140 and the third answer stays uncounted.
  Round round(roundRecord("r1", Value::array(), answers(3, 70)), 1, 2, false, &context);
  round.answerQuestion(1, 2.34, Status::SUCCESS, "mine");  // not uploaded yet
  round.finishQuestion();
  // A wrong answer gives no points but still marks the question as answered, which lets the
  // opponent's second 70 count.
  round.answerQuestion(1, 5, Status::FAIL, "wrong");
  round.finishQuestion();

  // The totals and the number of opponent answers are separate expectations, because a merge can
  // add answers without changing a total.
  struct Merge {
    const char* what;
    Value record;
    long long local, opponent;
    int opponentAnswered;
  } merges[] = {
      {"the same record", roundRecord("r1", Value::array(), answers(3, 70)), 77, 140, 3},
      {"again", roundRecord("r1", Value::array(), answers(3, 70)), 77, 140, 3},
      {"fewer opponent answers than before", roundRecord("r1", Value::array(), answers(1, 70)), 77, 140, 3},
      {"no answer lists at all", Value{{"objectId", "r1"}}, 77, 140, 3},
      {"more opponent answers", roundRecord("r1", Value::array(), answers(5, 70)), 77, 140, 5},
  };
  // The merges run in turn on one round, so each starts from the state the one before left. The
  // record with five opponent answers has to come last: after it, the expected count of 3 would no
  // longer hold.
  for (const Merge& m : merges) {
    SCOPED_TRACE(m.what);
    round.refresh(m.record);
    ASSERT_TRUE(round.record(1, 1)->answered);
    EXPECT_EQ(round.record(1, 1)->answer, "mine");
    EXPECT_TRUE(round.record(1, 2)->answered);
    EXPECT_FALSE(round.record(1, 3)->answered);
    // 2.34 seconds gives 100 - 23.4 = 76.6, rounded to 77, and the wrong second answer adds 0.
    EXPECT_EQ(round.totalScores[0].score, m.local);
    EXPECT_EQ(round.totalScores[1].score, m.opponent);
    int answered = 0;
    for (int q = 1; q <= 5; ++q) answered += round.record(2, q)->answered ? 1 : 0;
    EXPECT_EQ(answered, m.opponentAnswered);
    EXPECT_EQ(round.currentQuestion, 3);  // the backend holds none of ours
  }
}

// Without any local play, the position comes from the record: the number of the last question this
// side has answered there. Five answers give question 5, and the opponent's two answers of 60 give
// 120.
TEST_F(RoundTest, MergeOfOwnAnswersPointsAtTheLastOne) {
  Round round(roundRecord("r1", answers(5, 90), answers(2, 60)), 1, 2, false, &context);
  EXPECT_EQ(round.currentQuestion, 5);
  EXPECT_TRUE(round.hasFinishedAnswering(1));
  EXPECT_FALSE(round.hasFinishedAnswering(2));
  EXPECT_TRUE(round.hasScore());
  EXPECT_EQ(round.getScore(1), 450);
  EXPECT_EQ(round.getScore(2), 120);
  EXPECT_EQ(round.state, "playing");
  EXPECT_EQ(round.playlist, "cat1");

  // The same record seen from side 2 has two local answers, so the position is 2 and side 1 counts
  // for 2 x 90 = 180 instead of 450.
  Round side2(roundRecord("r1", answers(5, 90), answers(2, 60)), 2, 1, false, &context);
  EXPECT_EQ(side2.currentQuestion, 2);
  EXPECT_EQ(side2.getScore(1), 180);  // only the two questions side 2 has answered
}

TEST_F(RoundTest, ReloadBuildsQuestionsFromTheIncludedRecord) {
  http_.respond("GET", roundUrl(), 200, fullRound().dump());
  // The round is shared because the callback given to the Outcome holds its own reference to it.
  auto round = std::make_shared<Round>(roundRecord("r1", Value::array(), Value::array()), 1, 2, false, &context);
  Outcome outcome(loop_);
  outcome.run([round](Deferred d, const Values&) { round->reload(d); });
  settle();
  ASSERT_EQ(outcome.successes, 1);
  const std::string& url = http_.requests().back().url;
  EXPECT_NE(url.find("/classes/Round/r1"), std::string::npos);
  EXPECT_NE(url.find("questions.music"), std::string::npos);
  ASSERT_EQ(round->questions.size(), 5u);
  const Question& q1 = round->questions[0];
  EXPECT_EQ(q1.answerType, "artist");
  // The answer type picks the field of the music that is the right answer: the artist for the odd
  // questions, the title for the even ones.
  EXPECT_EQ(q1.good, "Artist q1");
  EXPECT_EQ(round->questions[1].good, "Title q2");
  // Four wrong answers are served for this question and the first three are kept, in their order.
  EXPECT_EQ(q1.bad, (std::vector<std::string>{"wrong0", "wrong1", "wrong2"}));
  EXPECT_EQ(q1.audio, "http://audio.test/q1.mp3");
  EXPECT_EQ(q1.spotifyUrl, "https://open.spotify.com/track/spq1");
  EXPECT_EQ(q1.playlist, "cat1");
  EXPECT_EQ(round->currentQuestion, 2);
  EXPECT_EQ(round->getScore(1), 180);
}

// A reload is all or nothing. With two wrong answers q3 is refused, and then neither the four
// usable questions nor the record's answers may reach the round, or it would hold answers to
// questions it lacks.
TEST_F(RoundTest, QuestionsWithTooFewWrongAnswersFailTheRoundAndChangeNothing) {
  http_.respond("GET", roundUrl(), 200, fullRound(2).dump());
  auto round = std::make_shared<Round>(roundRecord("r1", Value::array(), answers(1, 50)), 1, 2, false, &context);
  Outcome outcome(loop_);
  outcome.run([round](Deferred d, const Values&) { round->reload(d); });
  settle();
  ASSERT_EQ(outcome.failures, 1);
  ASSERT_EQ(outcome.values.size(), 1u);
  EXPECT_EQ(outcome.values[0]["code"], 700);
  EXPECT_NE(outcome.values[0]["error"].get<std::string>().find("q3"), std::string::npos);
  EXPECT_TRUE(round->questions.empty());
  EXPECT_FALSE(round->record(1, 1)->answered);  // the record's own answers were not taken either
  EXPECT_EQ(round->getScore(2), 0);

  // Built straight from such a record: the answers come, the questions do not.
  Round built(fullRound(2), 1, 2, false, &context);
  // A constructor has no Deferred to reject, so the same error is kept on the object and has to be
  // asked for with loadError().
  ASSERT_TRUE(built.loadError());
  EXPECT_EQ((*built.loadError())["code"], 700);
  EXPECT_TRUE(built.questions.empty());
  EXPECT_TRUE(built.record(1, 2)->answered);
}

// The backend's own error body reaches the caller, code 101 here, and not a code made up by the
// round. What was known before the call stays in place.
TEST_F(RoundTest, FailedReloadPassesTheBackendErrorAndLeavesTheRound) {
  http_.respond("GET", roundUrl(), 404, R"({"code": 101, "error": "Object not found."})");
  auto round = std::make_shared<Round>(roundRecord("r1", answers(1, 90), Value::array()), 1, 2, false, &context);
  Outcome outcome(loop_);
  outcome.run([round](Deferred d, const Values&) { round->reload(d); });
  settle();
  ASSERT_EQ(outcome.failures, 1);
  EXPECT_EQ(outcome.values[0]["code"], 101);
  EXPECT_TRUE(round->record(1, 1)->answered);
  EXPECT_EQ(round->objectId, "r1");
}

TEST_F(RoundTest, PreviewDownloadCachesAndAFailureLeavesNoFile) {
  http_.respond("GET", roundUrl(), 200, fullRound().dump());
  auto round = std::make_shared<Round>(roundRecord("r1", Value::array(), Value::array()), 1, 2, false, &context);
  Outcome loaded(loop_);
  loaded.run([round](Deferred d, const Values&) { round->reload(d); });
  settle();
  ASSERT_EQ(round->questions.size(), 5u);
  // Question numbers start at 1 while the vector starts at 0: question 1 is questions[0], with the
  // id q1 that names the file.
  const auto preview = root_ / "tmp" / "question_q1.mp3";

  // The steps share one round and one folder, so their order is part of the test: the failure must
  // leave nothing that the retry could take for a cached preview, and the last step needs the file
  // the retry wrote.
  struct Step {
    const char* what;
    int status;  // 0: no route change
    bool ok;
    bool fetched;
  } steps[] = {
      {"server error", 500, false, true},
      {"retried after the failure", 200, true, true},
      {"already there", 0, true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // With status 0 the previous route stays, so the last step would succeed even if it fetched
    // again. The request count below is what tells a cache hit from a download.
    if (s.status) http_.respond("GET", "http://audio.test/q1.mp3", s.status, s.status == 200 ? "ID3 audio" : "oops");
    const std::size_t before = http_.requests().size();
    Outcome outcome(loop_);
    outcome.run([round](Deferred d, const Values&) { round->downloadOneQuestion(1, d); });
    // Even the cached case must not report inside the call, so a caller may finish its own setup
    // after asking.
    EXPECT_EQ(outcome.successes + outcome.failures, 0);
    settle(1000);
    EXPECT_EQ(outcome.successes, s.ok ? 1 : 0);
    EXPECT_EQ(outcome.failures, s.ok ? 0 : 1);
    EXPECT_EQ(http_.requests().size() - before, s.fetched ? 1u : 0u);
    EXPECT_EQ(std::filesystem::exists(preview), s.ok);
    if (s.ok) {
      EXPECT_EQ(outcome.values.at(0), toInt(Status::OK));
    } else {
      EXPECT_EQ(outcome.values.at(0), Value({{"code", -4}}));
    }
  }
  // 0 and 6 lie just outside the valid numbers 1 to 5, and both fail through the Deferred with
  // code 700.
  for (int n : {0, 6}) {
    Outcome missing(loop_);
    missing.run([round, n](Deferred d, const Values&) { round->downloadOneQuestion(n, d); });
    settle(10);
    ASSERT_EQ(missing.failures, 1);
    EXPECT_EQ(missing.values.at(0), Value({{"code", 700}}));
  }
}

// An eligible category is free, online and either open to all countries or listed for the
// player's. Fewer than three of them make the draw fail instead of returning a shorter list.
TEST_F(RoundTest, FreeCategoryDrawTakesThreeDistinctEligibleOnes) {
  struct Case {
    const char* what;
    Value list;
    std::string country;
    std::vector<std::string> pool;  // empty: the draw fails
  } cases[] = {
      {"exactly three",
       Value::array({category("a", "la"), category("b", "lb"), category("c", "lc")}),
       "US",
       {"a", "b", "c"}},
      {"two only", Value::array({category("a", "la"), category("b", "lb")}), "US", {}},
      {"French only is not for US",
       Value::array({category("a", "la"), category("b", "lb"), category("f", "lf", true, true, Value::array({"FR"}))}),
       "US",
       {}},
      {"French only for FR and all",
       Value::array({category("a", "la"), category("b", "lb"), category("f", "lf", true, true, Value::array({"FR"}))}),
       "FR",
       {"a", "b", "f"}},
      {"priced and offline ones left out",
       Value::array({category("a", "la"), category("b", "lb"), category("p", "lp", false),
                     category("o", "lo", true, false), category("c", "lc", true, true, Value::array({"US", "GB"})),
                     category("d", "ld")}),
       "US",
       {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case draws from its own manager, emptied first so that only the listed categories are
    // in the pool. The context points at it and the round points at the context, so they are
    // declared in that order and destroyed in reverse.
    PlaylistsManager local(app);
    local.playlists.clear();
    for (const Value& r : c.list) local.playlists.emplace_back(r, config());
    ModelContext ctx{&app, &local, nullptr};
    Round round(Value{{"objectId", "temp"}}, 1, 2, false, &ctx);
    // The draw is random, so one good result proves little. Thirty draws give a duplicate or an
    // ineligible category a fair chance to show.
    for (int draw = 0; draw < 30; ++draw) {
      // A leftover entry shows that a successful draw replaces the list and that a failed one
      // empties it.
      round.playlists = {"stale"};
      const bool ok = round.generatePlaylists(c.country);
      ASSERT_EQ(ok, !c.pool.empty());
      if (!ok) {
        EXPECT_TRUE(round.playlists.empty());
        EXPECT_FALSE(round.getRandomPlaylist(c.country));
        break;
      }
      ASSERT_EQ(round.playlists.size(), 3u);
      std::set<std::string> distinct(round.playlists.begin(), round.playlists.end());
      EXPECT_EQ(distinct.size(), 3u);
      for (const std::string& id : round.playlists) {
        EXPECT_NE(std::find(c.pool.begin(), c.pool.end(), id), c.pool.end()) << id;
      }
    }
  }
}

TEST_F(RoundTest, SavedFormRoundTrips) {
  Round round(roundRecord("r1", answers(2, 90), answers(5, 60)), 1, 2, false, &context);
  round.answerQuestion(1, 1.5, Status::SUCCESS, "x");
  round.jokers.bomb = 1;
  round.playlists = {"a", "b", "c"};
  round.isTemp = true;
  const Value saved = round.toValue();
  // Saved data is read with true as the fourth argument, where the backend records in these tests
  // are read with false.
  Round back(saved, 1, 2, true, &context);
  EXPECT_EQ(back.toValue(), saved);
  // Comparing the two saved forms would miss a field that toValue() leaves out of both, so two
  // live members are compared as well.
  EXPECT_EQ(back.jokers.bomb, 1);
  EXPECT_EQ(back.currentQuestion, round.currentQuestion);
}

}  // namespace
}  // namespace vantrel::testing
