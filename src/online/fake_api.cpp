/*
 * Prepares a table of canned backend answers in the constructor; answerFor merely looks them up.
 * Songs and users are filled in first because FakeMatch draws from them. The draws share one
 * generator, so adding or moving one changes the values that follow.
 */
#include "online/fake_api.hpp"

#include "core/file_utils.hpp"
#include "online/fake_match.hpp"

namespace vantrel {

namespace {

// A file that fails to load or holds something other than an array gives an empty array, so
// callers can iterate without checks.
Value listFrom(const engine::Files& files, const char* name) {
  auto list = loadJSON(files, name, engine::Folder::Resource);
  return list && list->is_array() ? *list : Value::array();
}

Value fakeCategories() {
  struct Row {
    int id;
    const char* title;
    int cover;
  };
  // The cover number is independent of the id: row 1 uses cover 11, giving "cat_res/cover/11.png".
  static constexpr Row kRows[] = {{1, "Metal", 11},       {2, "Top Hits 2015", 2}, {3, "Hipster", 12},
                                  {4, "Années 80", 20},   {5, "K Pop", 21},        {6, "Top Hits 2015 UK", 23},
                                  {7, "Top Hits", 1},     {8, "Années 90", 3},     {9, "Musique Classique", 13},
                                  {10, "Années 2000", 14}};
  Value out = Value::array();
  for (const auto& row : kRows) {
    const std::string cover =
        std::string(FakeAPI::kCategoryServer) + "cat_res/cover/" + std::to_string(row.cover) + ".png";
    out.push_back({{"objectId", row.id},
                   {"title", row.title},
                   {"price", 10},
                   {"icon", cover},
                   {"picto", cover},
                   {"animation", {{"images", Value::array()}, {"animation", Value::array()}}}});
  }
  return out;
}

}  // namespace

FakeAPI::FakeAPI(const engine::Files& files, std::mt19937_64& random, std::int64_t nowSeconds) {
  FakeData data{.random = random, .users = Value::array(), .songs = Value::array(), .player = Value()};
  data.songs = listFrom(files, kSongs);
  const Value names = listFrom(files, kFirstNames);
  data.player = {{"nickname", "PLAYER_USER"}, {"facebook", true}, {"id", "player_id"}, {"avatar", Value::object()}};
  for (int i = 0; i < kUsers; ++i) {
    Value user = {{"nickname", ""}, {"avatar", Value::object()}};
    // The guard is needed because a draw from 1 to 0 is not a valid range. With 40 names the draw
    // gives 1 to 40, and subtracting 1 gives index 0 to 39.
    if (!names.empty())
      user["nickname"] = names[static_cast<std::size_t>(data.draw(1, static_cast<int>(names.size())) - 1)];
    // True for about one user in three.
    user["facebook"] = data.draw(1, 3) == 2;
    user["id"] = data.randomId();
    data.users.push_back(std::move(user));
  }

  Value games = Value::array();
  for (int i = 0; i < kMatches; ++i) games.push_back(FakeMatch(data, false).match);
  Value friends = Value::array();
  // Friends are copies of the first users, so their ids also appear in the leaderboard. kFriends
  // must not exceed kUsers.
  for (int i = 0; i < kFriends; ++i) friends.push_back(data.users[static_cast<std::size_t>(i)]);
  // The figures agree with one another: wins 3+5+2+20 make 30, losses 60+5+4+1 make 70, and
  // together they make 100 games.
  const Value stats = {{"totalGames", 100}, {"totalWin", 30},        {"totalLose", 70},
                       {"elo", 700},        {"wins", {3, 5, 2, 20}}, {"lose", {60, 5, 4, 1}}};

  Value leaderboard = Value::array();
  for (const auto& user : data.users) {
    // Works on a copy, so the elo stays out of the shared user records.
    Value row = user;
    row["elo"] = data.draw(1, 3000);
    leaderboard.push_back(std::move(row));
  }

  FakeMatch chosen(data, true);
  // The state must change before the round is regenerated, because generateRound reads it. Round 1
  // is the current round of a new match, so forcing play makes it BEGAN with questions; without
  // the force it would stay CREATED about half the time.
  chosen.match["state"] = "BEGAN";
  chosen.generateRound(1, true);

  // These requests are answered with an empty object, which differs from the nullopt given for an
  // unknown name.
  for (const char* empty : {"connect", "account/create", "facebook_connect", "forget_password", "round/finish",
                            "game/forfait", "user/update"}) {
    answers_[empty] = Value::object();
  }
  answers_["leaderboard"] = std::move(leaderboard);
  answers_["playlists"] = {{"playlists", fakeCategories()}, {"version", 1}};
  answers_["player/state"] = {{"credits", 50},
                              {"lives", 3},
                              {"lastGame", nowSeconds},
                              {"stats", stats},
                              {"user", data.player},
                              {"games", std::move(games)},
                              {"friends", std::move(friends)}};
  answers_["game/create"] = FakeMatch(data, true).match;
  answers_["round/choose"] = chosen.round(1);
  // Returns the same three users whatever was searched for; kUsers must be at least 3.
  answers_["user/search"] = Value::array({data.users[0], data.users[1], data.users[2]});
}

// Hands out a copy, so a caller may alter its answer without affecting later ones.
std::optional<Value> FakeAPI::answerFor(const std::string& name) const {
  const auto it = answers_.find(name);
  if (it == answers_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vantrel
