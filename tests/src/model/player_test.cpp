/*
 * Checks the life of a player object: built with defaults from the device, saved to
 * player_profile.json, loaded again and reset. Building a Player loads what is on disk, so a
 * second makePlayer() plays the part of a restart. The locale is pinned for each test, because
 * country and language are taken from it. Unusable save files lead to the same first-run values as
 * a missing one. A reset clears memory, session and the player's files, while the object itself
 * stays in place.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/file_utils.hpp"
#include "model/player.hpp"
#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

// Pins the device locale for one test.
class ScopedLocale {
 public:
  // Clears all three variables, since LC_ALL and LC_MESSAGES take precedence over LANG and would
  // hide the value set here. A null value leaves them all unset.
  explicit ScopedLocale(const char* value) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(name);
      // The text is copied before the variable is unset, as the pointer from getenv need not stay
      // valid. An empty optional records a variable that was not set, which differs from one set
      // to an empty text.
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      ::unsetenv(name);
    }
    if (value) ::setenv("LANG", value, 1);
  }
  // Restores each variable or unsets it again. Scopes can nest as long as they end in reverse
  // order, as a local one inside a test does before the fixture's.
  ~ScopedLocale() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class PlayerTest : public ModelFixture {
 protected:
  // French and Canada differ from the fallbacks en and US, so a value read from the device can be
  // told from one filled in.
  PlayerTest() : locale_("fr_CA.UTF-8") {}

  std::unique_ptr<Player> makePlayer() { return std::make_unique<Player>(playerServices()); }
  void writeDoc(const std::string& name, const std::string& text) {
    // A failed ASSERT leaves this helper only; the test goes on but is marked as failed.
    ASSERT_TRUE(engine::writeFileAtomic(root_ / "docs" / name, text));
  }
  bool hasDoc(const std::string& name) const { return std::filesystem::exists(root_ / "docs" / name); }
  // A set, so the order in which the folder is listed does not matter.
  std::set<std::string> docs() const {
    const auto names = folderEntries("docs");
    return {names.begin(), names.end()};
  }
  static void expectFirstRun(const Player& p) {
    // The backend's full lives, not fewer until the first refresh.
    EXPECT_EQ(p.lives, 5);
    EXPECT_EQ(p.maxLives, 5);
    EXPECT_EQ(p.coins, 0);
    EXPECT_EQ(p.xp, 1);
    EXPECT_EQ(p.xpNextLevel, 100);
    EXPECT_EQ(p.profile->level, 1);
    EXPECT_TRUE(p.games.empty());
    EXPECT_TRUE(p.friends.empty());
    EXPECT_FALSE(p.isFacebookConnected());
    // Fatal, because the next line dereferences the countdown. With 5 of 5 lives there is nothing
    // to wait for, so it stands still.
    ASSERT_TRUE(p.livesCountdown);
    EXPECT_TRUE(p.livesCountdown->stopped());
  }

  ScopedLocale locale_;
};

// As in the game: the set of services holds the player and the backend client it
// uses; taking the set down must not leave the player with a freed client.
TEST_F(PlayerTest, TheServicesSetTakesThePlayerDownBeforeItsBackendClient) {
  // The real check comes after the body, when the fixture destroys services_ and the player must
  // go before the client.
  services_.shell.player = std::make_shared<Player>(playerServices());
  EXPECT_TRUE(services_.shell.player);
}

TEST_F(PlayerTest, FirstRunDefaultsFromTheDevice) {
  const auto p = makePlayer();
  expectFirstRun(*p);
  EXPECT_EQ(p->country, "CA");
  EXPECT_EQ(p->profile->country, "CA");
  EXPECT_EQ(p->lang(), "fr");
  EXPECT_EQ(p->nextLifeTime, 300);
  // The time is the one of the fixture's clock, so it can be compared exactly.
  EXPECT_EQ(p->lastRefresh, wall_.now());

  // C names neither a language nor a country, so the fallbacks apply.
  const ScopedLocale none("C");
  const auto plain = makePlayer();
  EXPECT_EQ(plain->country, "US");
  EXPECT_EQ(plain->lang(), "en");
}

TEST_F(PlayerTest, SaveThenLoadGivesEverythingBack) {
  // Declared outside the block to survive the first player, which is destroyed before the second
  // one loads.
  Value savedGames = Value::array();
  {
    auto p = makePlayer();
    p->setObjectId(kMyId);
    p->profile->username = p->profile->displayName = "Me";
    p->coins = 50;
    p->lives = 1;
    p->xp = 140;
    p->xpCurrentLevel = 100;
    p->xpNextLevel = 250;
    p->lastSeenRate = 3;
    p->fbPicture = "http://pics.test/me.png";
    p->isFacebookConnectedFlag = true;
    auto first = Game::fromServer(matchRecord(1, 2, 3, 5), p->profile, &p->context());
    auto second = Game::fromServer(matchRecord(2, 1, 0, 2), p->profile, &p->context());
    ASSERT_TRUE(first && second);
    // Both records come with the id m1, so the second needs its own.
    second->objectId = "m2";
    // An answer given on the device, on top of the server's record; the file has to bring it back
    // too.
    first->finishQuestion(4.5, Status::SUCCESS, "local answer");
    p->games = {first, second};
    // The records as they stand at the save, for comparison after the load.
    savedGames = Value::array({first->toValue(), second->toValue()});
    p->friends = {std::make_shared<User>(userRecord("f1", "Friend One"), &p->context()),
                  std::make_shared<User>(userRecord("f2", "Friend Two"), &p->context())};
    // Set so that the check after the load means something: the flag must come back false.
    p->profile->stats.loaded = true;
    p->save();
    EXPECT_TRUE(logged("Saved !"));
  }
  // Loading happens under another locale, which separates saved values from those read from the
  // device again.
  const ScopedLocale english("en_GB.UTF-8");
  // Cleared, so that the id expected there below has to come from the load.
  api().userId.reset();
  const auto p = makePlayer();
  EXPECT_EQ(p->coins, 50);
  EXPECT_EQ(p->lives, 1);
  EXPECT_EQ(p->xp, 140);
  EXPECT_EQ(p->xpCurrentLevel, 100);
  EXPECT_EQ(p->xpNextLevel, 250);
  EXPECT_EQ(p->lastSeenRate, 3);
  EXPECT_EQ(p->fbPicture, "http://pics.test/me.png");
  EXPECT_TRUE(p->isFacebookConnected());
  EXPECT_EQ(p->country, "CA");  // saved, not the device's again
  EXPECT_EQ(p->lang(), "en");   // always the device's
  EXPECT_EQ(p->profile->objectId, kMyId);
  EXPECT_EQ(api().userId, kMyId);
  EXPECT_FALSE(p->profile->stats.loaded);

  ASSERT_EQ(p->games.size(), 2u);
  EXPECT_EQ(p->games[0]->objectId, "m1");
  EXPECT_EQ(p->games[1]->objectId, "m2");
  // The two matches have the player on different sides, so a load that assumed side 1 would show.
  EXPECT_EQ(p->games[0]->playerIndex, 1);
  EXPECT_EQ(p->games[1]->playerIndex, 2);
  EXPECT_EQ(p->games[0]->currentRound, 2);
  // Same rounds, same answers (the local one not uploaded yet included).
  EXPECT_EQ(p->games[0]->toValue(), savedGames[0]);
  EXPECT_EQ(p->games[1]->toValue(), savedGames[1]);
  // The local side of every match is the player's own profile object.
  for (const auto& game : p->games) EXPECT_EQ(game->players[game->playerIndex - 1], p->profile);
  ASSERT_EQ(p->friends.size(), 2u);
  EXPECT_EQ(p->friends[0]->objectId, "f1");
  EXPECT_EQ(p->friends[1]->getUsername(), "Friend Two");

  // A second save of the loaded player writes the same record: nothing was lost on the way.
  const Value before = *loadJSON(files_, "player_profile.json");
  p->profile->stats.loaded = true;  // as it was written
  p->save();
  EXPECT_EQ(*loadJSON(files_, "player_profile.json"), before);
}

TEST_F(PlayerTest, LocalAnswersSurviveARestart) {
  {
    auto p = makePlayer();
    p->setObjectId(kMyId);
    auto game = Game::fromServer(matchRecord(1, 1, 0, 5), p->profile, &p->context());
    ASSERT_TRUE(game);
    // One success and one failure, both given locally, so the file must keep wrong answers as well
    // as right ones.
    game->finishQuestion(3.0, Status::SUCCESS, "first");
    game->finishQuestion(7.0, Status::FAIL, "second");
    p->games = {game};
    p->save();
  }
  const auto p = makePlayer();
  ASSERT_EQ(p->games.size(), 1u);
  const Value round = p->games[0]->getCurrentRound()->toValue();
  // Loading once more without a save in between must give the same round.
  const auto again = makePlayer();
  EXPECT_EQ(again->games[0]->getCurrentRound()->toValue(), round);
  // Rules out that the two rounds are equal merely because both lost their answers.
  EXPECT_NE(round.dump().find("second"), std::string::npos);
}

TEST_F(PlayerTest, FalseValuesAreNotWritten) {
  auto p = makePlayer();
  p->save();
  const Value saved = *loadJSON(files_, "player_profile.json");
  EXPECT_FALSE(saved.contains("isFacebookConnected"));
  EXPECT_FALSE(saved.contains("fbPicture"));
  EXPECT_FALSE(saved.contains("rateSeenOnce"));
  // Zero and empty do not count as false: coins is 0 and games an empty list here, yet both keys
  // are written.
  for (const char* key : {"coins", "lives", "games", "profile", "friends", "stats", "country", "nextLifeTime"}) {
    EXPECT_TRUE(saved.contains(key)) << key;
  }
  // No key, no token in the file.
  const std::string text = *files_.read("player_profile.json", engine::Folder::Documents);
  EXPECT_EQ(text.find(kAppId), std::string::npos);
  EXPECT_EQ(text.find(kApiKey), std::string::npos);
}

TEST_F(PlayerTest, UnusableSaveFilesGiveFirstRunDefaults) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    // Whether the text is expected in player_profile.json.corrupt afterwards.
    bool keptAside;
  };
  // The short text is not valid JSON either, but is not kept aside. The list is valid JSON and
  // still refused, since a save must be a record. The last case opens 100000 brackets, which the
  // load must turn down without exhausting the stack.
  const Case cases[] = {
      {"missing", std::nullopt, false},
      {"short", std::string("{\"a\"}"), false},
      {"not JSON", std::string("{\"coins\": 50, \"lives\":"), true},
      {"not a record", std::string("[1, 2, 3, 4, 5]"), true},
      {"nested beyond reason", "{\"coins\": " + std::string(100000, '[') + std::string(100000, ']') + "}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files go first, or a copy kept by an earlier case would satisfy the check of the next.
    files_.remove("player_profile.json", engine::Folder::Documents);
    files_.remove("player_profile.json.corrupt", engine::Folder::Documents);
    if (c.text) writeDoc("player_profile.json", *c.text);
    const auto p = makePlayer();
    expectFirstRun(*p);
    EXPECT_EQ(hasDoc("player_profile.json.corrupt"), c.keptAside);
    if (c.keptAside) {
      EXPECT_EQ(*files_.read("player_profile.json.corrupt", engine::Folder::Documents), *c.text);
      // Kept aside once: a later broken file does not replace the first copy.
      writeDoc("player_profile.json", "{{{{{{{{");
      // Built for its load alone and freed at once.
      makePlayer();
      EXPECT_EQ(*files_.read("player_profile.json.corrupt", engine::Folder::Documents), *c.text);
    }
  }
}

TEST_F(PlayerTest, ResetDeletesExactlyItsFilesAndStartsOver) {
  auto p = makePlayer();
  p->coins = 80;
  p->games = {match(1, 1, 0, 0)};
  p->save();
  ASSERT_TRUE(p->store().setCookie("r:secret-session", kMyId));
  // The first five go with the reset, as do the save file and the session file.
  // local_storage.json, tuto_check and notification_cookie.json outlive it.
  for (const char* name : {"has_played", "playlists_list", "scores_to_upload.json", "usk", "experiments.json",
                           "local_storage.json", "tuto_check", "notification_cookie.json"}) {
    writeDoc(name, "{\"kept\": true}");
  }
  api().setToken("r:secret-session");
  // endRound gets no answer, so the score added next is still waiting when the reset comes.
  http_.hang("POST", std::string(kBase) + "/functions/endRound");
  p->scoresManager().addScore({{"gameId", "m1"}, {"roundId", "r1"}, {"scoreData", answers(5)}});
  int outsideTicks = 0;
  // A listener from outside the player, which must not stay attached to a running countdown.
  p->livesCountdown->onTick([&](const TimeLeft&, bool) { ++outsideTicks; });
  const Player* address = p.get();

  p->reset();
  // The player is reset in place, so references held to it elsewhere stay valid.
  EXPECT_EQ(p.get(), address);
  EXPECT_EQ(docs(), (std::set<std::string>{"local_storage.json", "tuto_check", "notification_cookie.json"}));
  expectFirstRun(*p);
  EXPECT_TRUE(p->applicationStarted);
  EXPECT_EQ(api().rest().sessionToken(), "");
  EXPECT_FALSE(api().userId);
  EXPECT_TRUE(p->scoresManager().scores().empty());

  // The old countdown's listeners are gone.
  const int before = outsideTicks;
  advance(3000);
  EXPECT_EQ(outsideTicks, before);
}

TEST_F(PlayerTest, UnauthorizedHookResetsAndOpensTheMenu) {
  auto p = makePlayer();
  p->coins = 10;
  p->save();
  // The player installs this hook when it is built. The check is fatal, since calling an empty
  // function would throw.
  ASSERT_TRUE(api().onMegaFail);
  // Called directly, in place of a request refused as unauthorized.
  api().onMegaFail();
  EXPECT_EQ(p->coins, 0);
  EXPECT_FALSE(hasDoc("player_profile.json"));
  EXPECT_TRUE(p->applicationStarted);
}

TEST_F(PlayerTest, SessionFileAndCoins) {
  auto p = makePlayer();
  ASSERT_TRUE(p->store().setCookie("r:tok", "u42"));
  EXPECT_EQ(*loadJSON(files_, "connection_cookie.json"), (Value{{"sessionToken", "r:tok"}, {"objectId", "u42"}}));
  for (const auto& line : lines) EXPECT_EQ(line.find("r:tok"), std::string::npos) << line;
  p->store().deleteCookie();
  EXPECT_FALSE(hasDoc("connection_cookie.json"));

  p->coins = 50;
  p->addCoins(-20);
  EXPECT_EQ(p->getCoins(), 30);
  // 30 minus 40 is kept as -10: addCoins does not stop at zero.
  p->addCoins(-40);
  EXPECT_EQ(p->getCoins(), -10);
}

TEST_F(PlayerTest, StartupViewOfThePlayer) {
  auto p = makePlayer();
  // The calls go through the base interface and the checks read the object itself, so both views
  // must share one state.
  PlayerHooks& hooks = *p;
  hooks.setObjectId("u9");
  hooks.setFacebookConnected(true);
  hooks.setUseFacebookPicture(true);
  hooks.setApplicationStarted(true);
  EXPECT_EQ(p->objectId, "u9");
  // One call sets the id in two places, on the player and on the profile.
  EXPECT_EQ(p->profile->objectId, "u9");
  EXPECT_TRUE(p->profile->useFacebookPicture);
  EXPECT_TRUE(hooks.isFacebookConnected());
  EXPECT_TRUE(p->applicationStarted);
  EXPECT_EQ(p->context().playlists, &p->playlists());

  // Another base of the same object; a save through it must write the player's file.
  MatchPlayer& matchPlayer = *p;
  matchPlayer.setJustPlayed(true);
  EXPECT_TRUE(p->justPlayed);
  matchPlayer.save();
  EXPECT_TRUE(hasDoc("player_profile.json"));
}

}  // namespace
}  // namespace vantrel::testing
