#pragma once

#include <cstdint>

#include "util/value.hpp"

namespace backend::game {

// The rules the server plays by; the client reads the ones it shows from the `me` answer.
constexpr int kRoundsPerMatch = 6;
constexpr int kQuestionsPerRound = 5;
constexpr int kStartCoins = 100;
constexpr int kMaxLives = 5;
constexpr std::int64_t kLifePeriodSeconds = 300;
constexpr std::int64_t kMatchExpiredSeconds = 172800;
constexpr int kJokerPrice = 20;  // each of bomb, cheat and timer
constexpr int kMaxJokersPerRound = kQuestionsPerRound;
constexpr int kRateNbStarts = 5;
constexpr int kRateNbRoundsWin = 3;
constexpr int kStartElo = 1000;
constexpr int kEloK = 32;
constexpr int kWinCoins = 10;
constexpr int kLevelUpCoins = 10;
constexpr int kWinXp = 50;
constexpr int kFinishXp = 10;
constexpr int kServerVersion = 1;
constexpr double kMaxAnswerSeconds = 10;

// Seconds taken as the client sends them, within 0..10; anything unreadable counts as 10.
double answerSeconds(const Value& time);

// 100 points less 10 a second, in whole milliseconds rounded half up; 0 for a wrong answer.
// Must agree with the client's own count to the point.
int answerPoints(double seconds, bool good);

// Experience needed to reach a level: 0 for level 1, then 100, 300, 600...
std::int64_t xpForLevel(int level);
int levelForXp(std::int64_t xp);

// Ranking points gained (or lost, negative) by a player rated `own` against `other`;
// `outcome` is 1 for a win, 0.5 for a draw, 0 for a loss.
int eloChange(int own, int other, double outcome);

}  // namespace backend::game
