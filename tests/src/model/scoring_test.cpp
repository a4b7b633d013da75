#include <gtest/gtest.h>

#include "model/scoring.hpp"
#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

using ScoringTest = ModelFixture;

// Points and the recorded time, through the round as the quiz records them.
TEST_F(ScoringTest, PointsAndRecordedTimeByAnswerTime) {
  struct Case {
    double seconds;
    long long right;  // points of a right answer
    double recorded;  // the time kept on the record
  } cases[] = {
      {0, 100, 0},     {0.5, 95, 0.5},  {2.34, 77, 2.34}, {2.35, 77, 2.35}, {3.46, 65, 3.46},
      {9.96, 0, 9.96}, {9.94, 1, 9.94}, {10, 0, 10},      {12, 0, 10},      {-1, 100, 0},
  };
  for (const Case& c : cases) {
    for (Status status : {Status::SUCCESS, Status::FAIL}) {
      SCOPED_TRACE(std::to_string(c.seconds) + (status == Status::SUCCESS ? " right" : " wrong"));
      Round round(roundRecord("r1", Value::array(), Value::array()), 1, 2, false, &context);
      const long long expected = status == Status::SUCCESS ? c.right : 0;
      EXPECT_EQ(answerPoints(c.seconds, status), expected);
      EXPECT_EQ(round.answerQuestion(1, c.seconds, status, "x"), expected);
      const AnswerRecord* r = round.record(1, 1);
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(r->answered);
      EXPECT_EQ(r->score, expected);
      EXPECT_DOUBLE_EQ(r->time, c.recorded);
      EXPECT_EQ(r->isGood, status == Status::SUCCESS);
      EXPECT_EQ(r->answer, "x");
      EXPECT_EQ(round.totalScores[0].score, expected);
    }
  }
}

TEST_F(ScoringTest, HalfPointsRoundUpWhateverTheBinaryFraction) {
  // 100 - 10 x t lands on .5 for these; every one rounds up.
  const std::pair<double, long long> cases[] = {{0.05, 100}, {1.15, 89}, {2.35, 77}, {4.45, 56},
                                                {6.55, 35},  {8.65, 14}, {9.95, 1}};
  for (const auto& [t, points] : cases) {
    SCOPED_TRACE(t);
    EXPECT_EQ(answerPoints(t, Status::SUCCESS), points);
  }
  EXPECT_EQ(answerPoints(0.5, Status::OK), 0);
}

}  // namespace
}  // namespace vantrel::testing
