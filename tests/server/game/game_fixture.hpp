#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "server_fixture.hpp"

namespace backend::testing {

// A player the tests script: calls cloud functions over HTTP as the game does.
struct Player {
  Account account;
  std::string name;
};

// The game server with a small catalogue: two free categories and one at 50 coins,
// rows only (no media).
class GameTest : public ServerTest {
 public:
  static constexpr const char* kFilesUrl = "http://127.0.0.1:1/files/";
  static std::string rightAnswer(const Value& question);

 protected:
  void SetUp() override;
  void registerFunctions(FunctionRegistry& registry) override;

  Player newPlayer(const std::string& name);
  Reply call(const Player& p, const std::string& function, Value params = Value::object());
  // The result of a call that must succeed.
  Value ok(const Player& p, const std::string& function, Value params = Value::object());
  // The game code of a refused call (code 141 with a JSON text), or 0.
  static int gameCode(const Reply& reply);

  // Stops the server and opens the same data folder again, as after a restart.
  void restart();

  std::string playlistId(const std::string& label);
  // Five answers to a round record: right ones after `seconds[i]` (negative: wrong), with
  // a score the server must ignore.
  static Value answersFor(const Value& round, const std::vector<double>& seconds);

  // A match between two players, up to a chosen first round; returns the match id.
  std::string friendMatch(const Player& a, const Player& b);
  Value chooseFree(const Player& p, const std::string& matchId, const std::string& label = "alpha");

  std::optional<Catalogue> catalogue_;
};

}  // namespace backend::testing
