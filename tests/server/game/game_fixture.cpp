/*
 * Sets up a game server on a small generated catalogue and gives the tests short ways to play on
 * it. SetUp writes three category files, loads them and seeds their rows into the store. The
 * player helpers build on each other: ok goes through call, which posts with the player's token,
 * and friendMatch and chooseFree go through ok. A test usually creates players, opens a match,
 * chooses a category and answers with answersFor.
 */
#include "game_fixture.hpp"

#include <fstream>

#include "game/catalogue_seed.hpp"
#include "game/game_functions.hpp"

namespace backend::testing {

namespace {

std::string categoryText(const std::string& label, bool free, int weight) {
  Value songs = Value::array();
  const char* artists[] = {"Anne Composer", "Bert Composer", "Carl Composer", "Dora Composer"};
  // Fifteen songs share four artists in turn, so tunes 1, 5, 9 and 13 have the same one, while the
  // titles are all different.
  for (int i = 0; i < 15; ++i)
    songs.push_back({{"title", label + " tune " + std::to_string(i + 1)},
                     {"artist", artists[i % 4]},
                     {"notes", "C4 D4 E4 F4 G4:2"}});
  Value category{{"label", label}, {"title", "Category " + label}, {"countries", {"all"}}, {"weight", weight},
                 {"icon", "star"}, {"colour", "#336699"},          {"songs", songs}};
  // A category carries either the free flag or a price, not both.
  if (free)
    category["free"] = true;
  else
    category["price"] = 50;
  return category.dump();
}

}  // namespace

void GameTest::SetUp() {
  // Has to come first: the lines below use the data folder and the store.
  ServerTest::SetUp();
  const auto dir = dataDir_ / "catalogue";
  std::filesystem::create_directories(dir);
  // Each temporary stream closes at the end of its statement, so the files are complete when
  // loadCatalogue reads them.
  std::ofstream(dir / "alpha.json") << categoryText("alpha", true, 30);
  std::ofstream(dir / "beta.json") << categoryText("beta", true, 20);
  std::ofstream(dir / "gamma.json") << categoryText("gamma", false, 10);
  CatalogueLoad load = loadCatalogue(dir);
  ASSERT_TRUE(load.catalogue) << (load.errors.empty() ? "" : load.errors.front());
  catalogue_ = std::move(load.catalogue);
  game::seedCatalogueRows(*store_, *catalogue_, kFilesUrl);
}

void GameTest::registerFunctions(FunctionRegistry& registry) {
  game::addGameFunctions(registry);
  // Needs server_ to be set when this hook is called. The folder itself is filled by the tests
  // that want files.
  server_->mountFiles("/files", dataDir_ / "files");
}

Player GameTest::newPlayer(const std::string& name) {
  return Player{signUp(name, "secret", name + "@example.com"), name};
}

Reply GameTest::call(const Player& p, const std::string& function, Value params) {
  // params is the function's own copy, so adding the version does not change the caller's value.
  params["serverVersion"] = 1;
  return post("/functions/" + function, params, p.account.token);
}

Value GameTest::ok(const Player& p, const std::string& function, Value params) {
  const Reply reply = call(p, function, std::move(params));
  // A refusal is recorded as a test failure but does not stop the test; the caller then usually
  // gets a null value.
  EXPECT_EQ(reply.status, 200) << function << " by " << p.name << ": " << reply.body.dump();
  return reply.body.value("result", Value());
}

int GameTest::gameCode(const Reply& reply) {
  if (reply.body.value("code", 0) != 141 || !reply.body["error"].is_string()) return 0;
  // Parsing with exceptions turned off gives a discarded value for text that is not JSON; that is
  // no object, so the result is 0.
  const Value inner = Value::parse(reply.body["error"].get<std::string>(), nullptr, false);
  return inner.is_object() ? inner.value("code", 0) : 0;
}

void GameTest::restart() {
  // Copied before openServer runs, so the settings do not depend on the server being replaced.
  const Settings settings = server_->settings();
  openServer(settings);
}

std::string GameTest::playlistId(const std::string& label) {
  // The filter travels as JSON text in the where parameter.
  const Reply reply = get("/classes/Playlist", {{"where", Value{{"label", label}}.dump()}});
  EXPECT_EQ(reply.body["results"].size(), 1u) << label;
  return reply.body["results"][0]["objectId"];
}

std::string GameTest::rightAnswer(const Value& question) {
  // A question of type "artist" is answered with the artist, any other type with the title.
  return question["music"][question["type"] == "artist" ? "artist" : "title"];
}

Value GameTest::answersFor(const Value& round, const std::vector<double>& seconds) {
  Value answers = Value::array();
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    const Value& question = round["questions"][i];
    // For seconds {2, -1} the first answer is the right one after 2 s and the second is the first
    // bad answer after 1 s. Both claim isGood and a score of 100, so only the answer text tells
    // them apart. There must be no more entries than the round has questions.
    const bool right = seconds[i] >= 0;
    answers.push_back({{"score", 100},
                       {"time", right ? seconds[i] : 1.0},
                       {"isGood", true},
                       {"answer", right ? rightAnswer(question) : round["badAnswers"][i][0].get<std::string>()}});
  }
  return answers;
}

std::string GameTest::friendMatch(const Player& a, const Player& b) {
  const Value match = ok(a, "createFriendMatch", {{"friend", {{"user", b.account.id}}}});
  return match.value("objectId", "");
}

Value GameTest::chooseFree(const Player& p, const std::string& matchId, const std::string& label) {
  // Looks the id up by label on each call, so a test can name any seeded category.
  return ok(p, "choosePlaylist", {{"matchId", matchId}, {"playlistId", playlistId(label)}});
}

}  // namespace backend::testing
