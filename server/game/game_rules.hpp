#pragma once

#include <cstdint>

#include "util/value.hpp"

namespace backend::game {

// The rules the server plays by; the client reads the ones it shows from the `me` answer.
constexpr int ROUNDS_PER_MATCH = 6;
constexpr int QUESTIONS_PER_ROUND = 5;
constexpr int START_COINS = 100;
constexpr int MAX_LIVES = 5;
constexpr std::int64_t LIFE_PERIOD_S = 300;
constexpr std::int64_t MATCH_EXPIRED_S = 172800;
constexpr int JOKER_PRICE = 20;  // each of bomb, cheat and timer
constexpr int MAX_JOKERS_PER_ROUND = QUESTIONS_PER_ROUND;
constexpr int RATE_NB_STARTS = 5;
constexpr int RATE_NB_ROUNDS_WIN = 3;
constexpr int START_ELO = 1000;
constexpr int ELO_K = 32;
constexpr int WIN_COINS = 10;
constexpr int LEVEL_UP_COINS = 10;
constexpr int WIN_XP = 50;
constexpr int FINISH_XP = 10;
constexpr int SERVER_VERSION = 1;
constexpr double MAX_ANSWER_SECONDS = 10;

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
