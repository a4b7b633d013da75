/*
 * Common ground for the model tests: makes records shaped like the backend's, wires the model to
 * the fixture's services and records how a promise ended. matchRecord() assembles users, rounds
 * and answers into one match, and match() passes it to Game::fromServer with the shared local
 * user. The context holds plain pointers to app and the catalogue, so it is usable only while both
 * exist. Games built here are given its address too, so they belong inside a test body.
 */
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../online/online_fixture.hpp"
#include "core/scenes.hpp"
#include "model/game.hpp"
#include "model/launch_game.hpp"
#include "model/model_context.hpp"
#include "model/player_services.hpp"
#include "model/playlists_manager.hpp"
#include "model/round.hpp"
#include "model/user.hpp"

namespace vantrel::testing {

constexpr const char* kMyId = "me0001";
constexpr const char* kTheirId = "them0002";
constexpr const char* kAvatar = "1;0,0;1,1;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0;0,0";

// A side's answers as the backend lists them: `count` answers of `points` each.
inline Value answers(int count, int points = 80) {
  Value list = Value::array();
  for (int i = 0; i < count; ++i) {
    // Time follows from points: 90 points give 1.0 and the default 80 give 2.0. Zero points also
    // mark the answer as wrong.
    list.push_back({{"score", points},
                    {"time", (100 - points) / 10.0},
                    {"isGood", points > 0},
                    {"answer", "a" + std::to_string(i + 1)}});
  }
  return list;
}

inline Value roundRecord(const std::string& id, const Value& answers1, const Value& answers2) {
  return {{"objectId", id},
          {"state", "playing"},
          {"playlist", {{"__type", "Pointer"}, {"objectId", "cat1"}}},
          {"answers1", answers1},
          {"answers2", answers2}};
}

inline Value userRecord(const std::string& id, const std::string& name) {
  return {{"objectId", id}, {"username", name}, {"displayName", name}, {"picture", kAvatar}, {"level", 3}};
}

// What launching needs of the player, recorded.
struct FakePlayer : MatchPlayer {
  // A count instead of a flag, so a second save would be noticed.
  int saves = 0;
  bool justPlayed = false;
  void save() override { ++saves; }
  void setJustPlayed(bool played) override { justPlayed = played; }
};

class ModelFixture : public OnlineFixture {
 protected:
  ModelFixture() {
    api();
    // Order matters: the context needs the catalogue's address, and the user is built with the
    // context.
    catalogue = std::make_unique<PlaylistsManager>(app);
    context.app = &app;
    context.playlists = catalogue.get();
    // A fixed avatar keeps results the same from run to run.
    context.randomAvatar = [] { return std::string(kAvatar); };
    me = std::make_shared<User>(userRecord(kMyId, "Me"), &context);
  }
  // Scenes was given the loop and a context drawn from services_, so it is released while the base
  // fixture's members still exist.
  ~ModelFixture() override { services_.scenes.reset(); }

  // Scenes without a view library: only the names move.
  Scenes& scenes() {
    // Built on first use and then shared, so a test that never asks for scenes has none.
    if (!services_.scenes) {
      Value registry = {{"home", "scripts.scenes.home"},
                        {"choose_category", "scripts.scenes.choose_category"},
                        {"game_loading", "scripts.scenes.game_loading"}};
      services_.scenes = std::make_shared<Scenes>(loop_, nullptr, registry, scenesContextOf(services_));
    }
    return *services_.scenes;
  }

  // What the start-up hands the player, taken from this fixture's services as they are now.
  PlayerServices playerServices(std::shared_ptr<FBManager> social = nullptr) {
    // backend, settings and scenes are raw pointers taken at this moment: scenes is null unless
    // scenes() ran before, and a later replacement in services_ is not seen. The forceUpdate
    // callback differs, as it builds its context when called.
    return {.loop = loop_,
            .clock = wall_,
            .files = files_,
            .config = services_.config,
            .log = *services_.log,
            .random = services_.random,
            .downloads = *services_.downloads,
            .texts = services_.texts,
            .backend = services_.serverAPI.get(),
            .settings = services_.localStorage.get(),
            .scenes = services_.scenes.get(),
            .social = std::move(social),
            .forceUpdate = [this] { forceUpdate(forceUpdateContextOf(services_)); }};
  }

  // A match in which side `localSide` is this player: rounds before the last are
  // complete (local 90 a question, opponent 60), the last has the given answers.
  Value matchRecord(int localSide, int roundCount, int lastLocal, int lastOpponent,
                    const std::string& status = "in_progress") const {
    Value rounds = Value::array();
    for (int r = 1; r <= roundCount; ++r) {
      // With three rounds and lastLocal 2, rounds 1 and 2 get five answers here and round 3 gets
      // two.
      const int local = r == roundCount ? lastLocal : 5;
      const int opponent = r == roundCount ? lastOpponent : 5;
      const Value mine = answers(local, 90), theirs = answers(opponent, 60);
      // answers1 belongs to player1, so the two lists change places when the local player is side
      // 2.
      rounds.push_back(localSide == 1 ? roundRecord("r" + std::to_string(r), mine, theirs)
                                      : roundRecord("r" + std::to_string(r), theirs, mine));
    }
    Value record = {{"objectId", "m1"}, {"status", status}, {"updatedAt", isoAgo(3600)}};
    record[localSide == 1 ? "player1" : "player2"] = userRecord(kMyId, "Me");
    record[localSide == 1 ? "player2" : "player1"] = userRecord(kTheirId, "Them");
    // For zero rounds the key is left out altogether instead of being sent as an empty list.
    if (roundCount > 0) record["rounds"] = rounds;
    return record;
  }

  std::shared_ptr<Game> match(int localSide, int roundCount, int lastLocal, int lastOpponent,
                              const std::string& status = "in_progress") {
    // Null when the record is rejected, so tests check the result before using it.
    return Game::fromServer(matchRecord(localSide, roundCount, lastLocal, lastOpponent, status), me, &context);
  }

  // A server time `seconds` before now, as the backend writes it.
  std::string isoAgo(std::int64_t seconds) const {
    // Works in UTC from the fixture's clock, so the text does not depend on the zone set in a
    // test. The milliseconds are written as zero.
    const engine::DateFields f = wall_.utc(wall_.now() - seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", f.year, f.month, f.day, f.hour, f.min,
                  f.sec);
    return text;
  }

  // A catalogue record.
  static Value category(const std::string& id, const std::string& label, bool isDefault = true, bool online = true,
                        Value countries = Value::array({"all"})) {
    return {
        {"objectId", id},   {"label", label}, {"title", "T " + label}, {"countries", countries}, {"default", isDefault},
        {"online", online}, {"price", 40}};
  }

  // The fixture's pieces as the model is handed them.
  ModelServices app{loop_,          files_,           wall_, services_.config,
                    *services_.log, services_.random, api(), *services_.downloads,
                    services_.texts};
  // Members are destroyed in reverse order: the user before the context it was given, and the
  // catalogue before the app it was built on.
  std::unique_ptr<PlaylistsManager> catalogue;
  ModelContext context;
  std::shared_ptr<User> me;
};

// Runs an executor as the first stage of a promise and keeps what it ended with.
struct Outcome {
  explicit Outcome(engine::Loop& loopIn) : loop(loopIn) {}
  engine::Loop& loop;
  int successes = 0;
  int failures = 0;
  Values values;
  Executor onSuccess() {
    // The callbacks capture this, so the Outcome must stay in place until the loop has run them.
    return [this](Deferred, const Values& v) {
      ++successes;
      values = v;
    };
  }
  Executor onFail() {
    return [this](Deferred, const Values& v) {
      ++failures;
      values = v;
    };
  }
  // Both handlers sit on the stage after the executor, so whichever way it ends is counted. Tests
  // call settle() before reading the counters.
  void run(Executor first) { Promise(loop, std::move(first)).and_then(onSuccess(), onFail()); }
};

}  // namespace vantrel::testing
