/*
 * Checks the made-up server answers that FakeAPI builds from a seeded random generator and two
 * resource files. The fixture copies the real files into its own resource folder, then each test
 * builds a table with a chosen seed and reads it through answerFor. Drawn values aren't known
 * beforehand, so matches go through expectMatchShape, which tests how states, rounds, questions
 * and scores depend on one another. The other checks cover fixed answers, delivery through the
 * request API and unusable resource files.
 */
#include "online/fake_api.hpp"

#include <set>

#include "core/file_utils.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

class FakeApiTest : public OnlineFixture {
 protected:
  // Copies both files from the source tree, so a test can delete or overwrite its copy without
  // touching the original. A file that can't be read fails the test by name, but construction goes
  // on with empty text in its place.
  FakeApiTest() {
    for (const char* name : {FakeAPI::kFirstNames, FakeAPI::kSongs}) {
      const auto text = engine::readFile(std::filesystem::path(VANTREL_SOURCE_DIR "/res") / name);
      EXPECT_TRUE(text) << name;
      std::filesystem::create_directories(root_ / "res" / "data");
      writeResource(name, text.value_or(""));
    }
  }

  // Reseeds the generator held in services_ just before construction, so a seed starts the same
  // random sequence however much was drawn earlier.
  FakeAPI build(unsigned seed) {
    services_.random.seed(seed);
    return FakeAPI(files_, services_.random, kEpoch);
  }

  // Dereferences the loaded JSON unchecked, so it is usable only while the copy of kSongs exists
  // and parses. The test that corrupts that file doesn't call it.
  Value songs() const { return *loadJSON(files_, FakeAPI::kSongs, engine::Folder::Resource); }
};

int sideScore(const Value& scores, std::size_t side) { return scores[side]["score"].get<int>(); }

void expectRandomId(const Value& id) {
  // A fatal assertion leaves only this helper: the range checks are skipped for an id that isn't
  // an integer, and the caller carries on.
  ASSERT_TRUE(id.is_number_integer()) << id;
  EXPECT_GE(id.get<int>(), 10000);
  EXPECT_LE(id.get<int>(), 9999999);
}

// The invariants every made-up match keeps, whatever was drawn.
void expectMatchShape(const Value& match, const std::set<std::string>& titles) {
  SCOPED_TRACE(match.dump());
  expectRandomId(match["id"]);
  const std::string state = match["state"];
  ASSERT_TRUE(std::set<std::string>({"CREATED", "BEGAN", "CANCELLED", "FINISHED"}).count(state));
  if (state != "CREATED") {
    EXPECT_TRUE(match.contains("playlistId"));
  }
  ASSERT_EQ(match["playlists"].size(), 3U);
  for (const auto& p : match["playlists"]) {
    EXPECT_GE(p.get<int>(), 1);
    EXPECT_LE(p.get<int>(), 10);
  }
  const auto& players = match["players"];
  if (state == "CREATED") {
    ASSERT_EQ(players.size(), 1U);
    EXPECT_EQ(players[0]["id"], "player_id");
  } else {
    ASSERT_EQ(players.size(), 2U);
    // Comparing two booleans for inequality acts as an exclusive or: exactly one seat belongs to
    // the local player, and it may be either one.
    EXPECT_NE(players[0]["id"] == "player_id", players[1]["id"] == "player_id");
  }
  const int current = match["currentRound"];
  if (state == "FINISHED") {
    EXPECT_EQ(current, 6);
  }
  if (state == "CREATED" || state == "CANCELLED") {
    EXPECT_EQ(current, 1);
  }
  EXPECT_GE(current, 1);
  EXPECT_LE(current, 6);
  // currentRound counts from 1 and later rounds are absent, so a match in round 4 carries exactly
  // four rounds.
  ASSERT_EQ(match["rounds"].size(), static_cast<std::size_t>(current));

  int total[2] = {0, 0};
  for (std::size_t i = 0; i < match["rounds"].size(); ++i) {
    const Value& round = match["rounds"][i];
    EXPECT_EQ(round["id"], i + 1);
    EXPECT_EQ(round["playlists"], Value::array({1, 3, 2}));
    const std::string roundState = round["state"];
    // In a BEGAN match with currentRound 4, indexes 0 to 2 must be finished. Index 3 is the
    // current round, whose state isn't fixed here.
    if (state == "FINISHED" || (state == "BEGAN" && static_cast<int>(i) + 1 < current)) {
      EXPECT_EQ(roundState, "FINISHED");
      EXPECT_EQ(round["currentQuestion"], 5);
    }
    if (state == "CREATED" || state == "CANCELLED") {
      EXPECT_EQ(roundState, "CREATED");
    }
    EXPECT_EQ(round.contains("playlistId"), roundState != "CREATED");
    if (roundState == "BEGAN") {
      ASSERT_EQ(round["questions"].size(), 5U);
      int sums[2] = {0, 0};
      const int asked = round["currentQuestion"];
      for (std::size_t q = 0; q < 5; ++q) {
        const Value& question = round["questions"][q];
        EXPECT_EQ(question["id"], q + 1);
        expectRandomId(question["uid"]);
        EXPECT_EQ(question["good"], question["title"]);
        EXPECT_TRUE(titles.count(question["good"].get<std::string>()));
        ASSERT_EQ(question["bad"].size(), 3U);
        for (const auto& bad : question["bad"]) EXPECT_TRUE(titles.count(bad.get<std::string>()));
        const auto& scores = question["scores"];
        // With currentQuestion 2, questions 3 to 5 must be answered on both sides, while questions
        // 1 and 2 must each have at least one side unanswered.
        const bool both = static_cast<int>(q) + 1 > asked;
        EXPECT_EQ(scores[0]["answered"].get<bool>() && scores[1]["answered"].get<bool>(), both);
        for (std::size_t side = 0; side < 2; ++side) {
          if (!scores[side]["answered"].get<bool>()) {
            EXPECT_EQ(sideScore(scores, side), 0);
          } else {
            EXPECT_GE(sideScore(scores, side), 1);
            EXPECT_LE(sideScore(scores, side), 100);
          }
          // An unanswered side was checked to score 0, so adding it is harmless and the sums must
          // equal the round's own scores.
          sums[side] += sideScore(scores, side);
        }
      }
      EXPECT_EQ(sideScore(round["scores"], 0), sums[0]);
      EXPECT_EQ(sideScore(round["scores"], 1), sums[1]);
    } else {
      // Without questions there is nothing to add up, so the scores are only bounded; 500 matches
      // five questions at 100 points. The minimum of 1 holds for CREATED rounds too.
      EXPECT_TRUE(round["questions"].empty());
      for (std::size_t side = 0; side < 2; ++side) {
        EXPECT_GE(sideScore(round["scores"], side), 1);
        EXPECT_LE(sideScore(round["scores"], side), 500);
      }
    }
    total[0] += sideScore(round["scores"], 0);
    total[1] += sideScore(round["scores"], 1);
  }
  EXPECT_EQ(sideScore(match["scores"], 0), total[0]);
  EXPECT_EQ(sideScore(match["scores"], 1), total[1]);
}

TEST_F(FakeApiTest, EveryMatchOfThePlayerStateKeepsItsShapeUnderManySeeds) {
  std::set<std::string> titles;
  for (const auto& song : songs()) titles.insert(song["title"].get<std::string>());
  // Collected over all seeds: 7 tables of 20 games give 140 matches, which together must show all
  // four states. Changing the seeds or the order of the draws can therefore break the final check.
  std::set<std::string> statesSeen;
  for (unsigned seed : {1U, 2U, 3U, 7U, 42U, 1234U, 99991U}) {
    SCOPED_TRACE(seed);
    const FakeAPI api = build(seed);
    const Value state = *api.answerFor("player/state");
    EXPECT_EQ(state["credits"], 50);
    EXPECT_EQ(state["lives"], 3);
    EXPECT_EQ(state["lastGame"], kEpoch);
    EXPECT_EQ(state["user"]["nickname"], "PLAYER_USER");
    EXPECT_EQ(state["stats"]["wins"], Value::array({3, 5, 2, 20}));
    ASSERT_EQ(state["games"].size(), 20U);
    for (const auto& match : state["games"]) {
      expectMatchShape(match, titles);
      statesSeen.insert(match["state"].get<std::string>());
    }
    // Friends are the first ten users of the leaderboard, which ranks all fifty.
    const Value board = *api.answerFor("leaderboard");
    ASSERT_EQ(board.size(), 50U);
    ASSERT_EQ(state["friends"].size(), 10U);
    for (std::size_t i = 0; i < board.size(); ++i) {
      expectRandomId(board[i]["id"]);
      EXPECT_GE(board[i]["elo"].get<int>(), 1);
      EXPECT_LE(board[i]["elo"].get<int>(), 3000);
      EXPECT_FALSE(board[i]["nickname"].get<std::string>().empty());
      if (i < 10) {
        // A leaderboard entry is the friend record plus elo, so elo is erased from a copy before
        // the two are compared whole.
        Value user = board[i];
        user.erase("elo");
        EXPECT_EQ(state["friends"][i], user);
      }
    }
  }
  EXPECT_EQ(statesSeen, std::set<std::string>({"CREATED", "BEGAN", "CANCELLED", "FINISHED"}));
}

TEST_F(FakeApiTest, NamedAnswersHaveTheirFixedForms) {
  std::set<std::string> titles;
  for (const auto& song : songs()) titles.insert(song["title"].get<std::string>());
  for (unsigned seed : {5U, 6U, 8U}) {
    SCOPED_TRACE(seed);
    const FakeAPI api = build(seed);
    const Value created = *api.answerFor("game/create");
    expectMatchShape(created, titles);
    EXPECT_EQ(created["state"], "CREATED");
    EXPECT_EQ(created["rounds"].size(), 1U);
    EXPECT_EQ(created["players"].size(), 1U);

    const Value chosen = *api.answerFor("round/choose");
    EXPECT_EQ(chosen["id"], 1);
    EXPECT_EQ(chosen["state"], "BEGAN");
    EXPECT_EQ(chosen["questions"].size(), 5U);

    const Value board = *api.answerFor("leaderboard");
    const Value found = *api.answerFor("user/search");
    ASSERT_EQ(found.size(), 3U);
    // The search result is the first three users of the leaderboard, in the same order, matched by
    // id.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(found[i]["id"], board[i]["id"]);

    const Value categories = *api.answerFor("playlists");
    EXPECT_EQ(categories["version"], 1);
    ASSERT_EQ(categories["playlists"].size(), 10U);
    EXPECT_EQ(categories["playlists"][3]["title"], "Années 80");
    EXPECT_EQ(categories["playlists"][3]["icon"], std::string(FakeAPI::kCategoryServer) + "cat_res/cover/20.png");
    EXPECT_EQ(categories["playlists"][3]["picto"], categories["playlists"][3]["icon"]);

    for (const char* empty : {"connect", "account/create", "facebook_connect", "forget_password", "round/finish",
                              "game/forfait", "user/update"}) {
      EXPECT_EQ(*api.answerFor(empty), Value::object()) << empty;
    }
    // An unknown name gives no value at all, unlike the names above, whose answer exists but is an
    // empty object.
    EXPECT_FALSE(api.answerFor("friends/get"));
    // The table never changes: the same name gives the same answer again.
    EXPECT_EQ(*api.answerFor("game/create"), created);
  }
}

TEST_F(FakeApiTest, TheFakeRoadAnswersFromTheTableAfterATenthOfASecond) {
  const FakeAPI table = build(3);
  // The hook receives the table's answer directly, so the comparison at the end shows that the
  // request path passes it on unchanged.
  hooks.fakes["player/state"] = *table.answerFor("player/state");
  config()["serverAPI"]["fakeNetwork"] = true;
  config()["serverAPI"]["useParse"] = false;
  Heard heard;
  api().request("player/state", Value::object(), heard.callback());
  // The two steps bracket the delay: nothing has arrived after 90 ms, and the answer is there
  // after 90 + 30 = 120 ms.
  advance(90);
  EXPECT_EQ(heard.calls, 0);
  advance(30);
  ASSERT_EQ(heard.calls, 1);
  EXPECT_FALSE(heard.isError);
  EXPECT_EQ(heard.data, *table.answerFor("player/state"));
  EXPECT_TRUE(http_.requests().empty());
}

TEST_F(FakeApiTest, MissingResourceFilesStillGiveEveryAnswer) {
  // The constructor has already installed good copies, so the damage must be done before build
  // reads them. One file is missing and the other doesn't parse; both cases must leave the counts
  // intact and turn the drawn names and titles into empty strings.
  std::filesystem::remove(root_ / "res" / FakeAPI::kFirstNames);
  writeResource(FakeAPI::kSongs, "not json at all");
  const FakeAPI api = build(11);
  const Value state = *api.answerFor("player/state");
  EXPECT_EQ(state["games"].size(), 20U);
  EXPECT_EQ(state["friends"][0]["nickname"], "");
  const Value chosen = *api.answerFor("round/choose");
  ASSERT_EQ(chosen["questions"].size(), 5U);
  EXPECT_EQ(chosen["questions"][0]["good"], "");
}

}  // namespace
}  // namespace vantrel::testing
