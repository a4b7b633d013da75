/*
 * Turns the player's matches into plain records for the home list. orderMatches filters and groups
 * them first, and its result feeds prepareData, which adds one header per non-empty section and
 * one row per match, asking rowStatus for the text key, colour and expiry of each. Positions count
 * from 1 over the matches alone, headers not included, so row i describes the match at position i
 * + 1.
 */
#include "scenes/home/home_list.hpp"

#include "model/game.hpp"
#include "model/round.hpp"
#include "model/user.hpp"

namespace vantrel::homeList {

namespace {

constexpr std::array<int, 3> kGrey{132, 132, 132};
constexpr std::array<int, 3> kGreen{65, 201, 113};
constexpr std::array<int, 3> kRed{255, 98, 98};
constexpr std::array<int, 3> kNameGrey{100, 100, 100};
constexpr const char* kTitles[] = {"your_turn", "enemy_turn", "finished_games"};
constexpr const char* kButtons = "assets/generic/buttons/";

// The fill data takes colours as fractions of 1.
Value fraction(const std::array<int, 3>& c) { return Value::array({c[0] / 255.0, c[1] / 255.0, c[2] / 255.0}); }

// A fractional setting is cut to whole hours: 36.9 gives 36.
long long hoursShownBelow(const Value& config) {
  const Value& v = field(config, "timeToShowGameExpiration");
  return v.is_number() ? static_cast<long long>(v.get<double>()) : 48;
}

}  // namespace

bool waitsForTheOpponentsChoice(const Game& game) {
  const Round* round = game.getCurrentRound();
  return round && !round->playlist && game.currentRound == 1 && game.playerIndex == 2;
}

Section sectionOf(const Game& game) {
  // The end states are tested first, so a finished or cancelled match never lands in a turn
  // section, whatever isMyTurn says.
  if (game.status == "finished" || game.isCancelled()) return FINISHED;
  return game.isMyTurn() ? YOUR_TURN : ENEMY_TURN;
}

Ordered orderMatches(std::vector<std::shared_ptr<Game>>& games) {
  // Null entries are dropped too, which lets the code below dereference every match. The caller's
  // own vector shrinks.
  std::erase_if(games, [](const std::shared_ptr<Game>& g) { return !g || waitsForTheOpponentsChoice(*g); });
  std::array<std::vector<std::shared_ptr<Game>>, 3> sections;
  for (const auto& game : games) sections[sectionOf(*game)].push_back(game);
  Ordered ordered;
  // Sizes 2, 0 and 3 give starts 1, 3 and 3. An empty section shares its start with the next one,
  // so a start means something only together with a size above 0.
  int start = 1;
  for (int s = 0; s < 3; ++s) {
    ordered.starts[s] = start;
    ordered.sizes[s] = static_cast<int>(sections[s].size());
    start += ordered.sizes[s];
    for (const auto& game : sections[s]) {
      // This writes to the shared Game objects, so other holders of the match see the new value.
      game->yourTurn = s == YOUR_TURN;
      ordered.games.push_back(game);
    }
  }
  return ordered;
}

RowStatus rowStatus(Game& game, const Value& config) {
  RowStatus status;
  status.key = "home_round";
  status.round = game.currentRound;
  // Once both sides have finished the current round, the row names the next one: round 2 finished
  // by both shows as 3.
  if (const Round* round = game.getCurrentRound(); round && round->bothFinished()) ++status.round;
  const long long mine = game.getTotalScore(game.playerIndex);
  const long long theirs = game.getTotalScore(game.opponentIndex);
  // Cancelled is tested before finished, so such a match gets no win or loss text and keeps the
  // default grey, even with unequal scores.
  if (game.isCancelled()) {
    status.key = game.status.find("cancelled") != std::string::npos ? "home_forfaited_game" : "game_expired";
  } else if (game.status == "finished") {
    status.key = mine > theirs ? "home_won_game" : mine < theirs ? "home_lost_game" : "home_tie_game";
    status.color = mine > theirs ? kGreen : mine < theirs ? kRed : kGrey;
  }
  const long long hours = game.getExpirationTime();
  status.hours = hours;
  // With the default limit of 48, the badge shows for 0 to 47 hours left; 48 or a negative value
  // hides it.
  status.expires = !game.isFinished() && hours >= 0 && hours < hoursShownBelow(config);
  return status;
}

Prepared prepareData(const Ordered& ordered, const Value& config, const Words& words) {
  Prepared prepared;
  const int n = static_cast<int>(ordered.games.size());
  for (int s = 0; s < 3; ++s) {
    // A header row fills the row template too (its match frames stay unbuilt): the
    // numbers its expressions read are given, so that they never read a missing key.
    if (ordered.sizes[s] > 0)
      prepared.headers.push_back(
          {{"title", kTitles[s]}, {"id", ordered.starts[s]}, {"alpha_shadow", 0}, {"avatar_alpha", 1}});
  }
  // Tells whether a new section begins at a position. With sizes 2, 0 and 3, position 3 does, so
  // the row at position 2 is the last of its block and gets the bottom image and the shadow.
  auto startsASection = [&](int position) {
    for (int s = 0; s < 3; ++s) {
      if (ordered.sizes[s] > 0 && ordered.starts[s] == position) return true;
    }
    return false;
  };
  for (int i = 0; i < n; ++i) {
    Game& game = *ordered.games[i];
    const int position = i + 1;
    const bool last = position == n || startsASection(position + 1);
    // Cancelled matches count as finished here, so their avatars are dimmed as well.
    const bool finished = sectionOf(game) == FINISHED;
    const RowStatus status = rowStatus(game, config);
    // A match without an opponent still yields a row, with empty texts and level 0. Skipping it
    // would shift the later rows against ordered.games.
    const User* opponent = game.opponent();
    std::string text = words(status.key);
    if (status.key == "home_round") text += " " + std::to_string(status.round);
    Value row = {
        {"btn_img", std::string(kButtons) + "box_white_" + (last ? "bottom" : "middle") + ".png"},
        {"alpha_shadow", last ? 1 : 0},
        {"username", opponent ? opponent->getUsername() : std::string()},
        {"avatar", opponent ? opponent->picture : std::string()},
        {"objectId", opponent && opponent->objectId ? *opponent->objectId : std::string()},
        {"level_player", opponent ? opponent->level : 0},
        {"avatar_alpha", finished ? 0.7 : 1.0},
        {"p1Score", game.getTotalScore(game.playerIndex)},
        {"p2Score", game.getTotalScore(game.opponentIndex)},
        {"round", text},
        {"layout", status.expires ? "round_expire_layout" : "round_text_layout"},
        {"time", std::to_string(status.hours) + "h"},
        {"fontColor", fraction(kGrey)},
        {"fontColorRound", fraction(status.color)},
        {"fontColorUserName", fraction(kNameGrey)},
    };
    prepared.rows.push_back(std::move(row));
  }
  return prepared;
}

}  // namespace vantrel::homeList
