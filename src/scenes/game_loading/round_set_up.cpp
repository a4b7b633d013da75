/*
 * Runs the set-up as one promise chain: choose, reload, testContent, five times download, then
 * readyCheck. Each step is handed a Deferred and the chain moves on only when that is settled. The
 * steps share the game in context_ and the counter step_. The chain holds the object weakly, so
 * the owner must keep the pointer start() returns; dropping it stops the set-up without a call to
 * ready or failed.
 */
#include "scenes/game_loading/round_set_up.hpp"

#include "engine/core/loop.hpp"
#include "model/game.hpp"
#include "model/round.hpp"

namespace vantrel {

namespace {

constexpr int kNetworkError = -4;
// The one category whose built-in test question asks for the artist.
constexpr const char* kArtistTestCategory = "test_artists";

Question testQuestion(const Question& first) {
  Question q = first;
  q.audio = "http://127.0.0.1:1337/files/previews/ode_to_joy.mp3";
  q.title = "Ode to Joy";
  q.artist = "Beethoven";
  // For the category test_artists the answer is "Beethoven" against three composers; for any other
  // it is "Ode to Joy" against three titles.
  q.answerType = q.playlist == kArtistTestCategory ? "artist" : "title";
  q.good = q.answerType == "artist" ? q.artist : q.title;
  q.bad = q.answerType == "artist" ? std::vector<std::string>{"Mozart", "Bach", "Vivaldi"}
                                   : std::vector<std::string>{"Greensleeves", "Swan Lake", "Fur Elise"};
  return q;
}

}  // namespace

// run() is kept out of the constructor because weak_from_this() yields an empty pointer until a
// shared_ptr owns the object, and every step would then be skipped.
std::shared_ptr<RoundSetUp> RoundSetUp::start(Context context) {
  std::shared_ptr<RoundSetUp> setUp(new RoundSetUp(std::move(context)));
  setUp->run();
  return setUp;
}

// Only the code is passed on: a reason with code -4 gives {"code": -4}, while one with code 12
// gives {"code": 0}.
Value RoundSetUp::downloadError(const Value& reason) {
  const Value& code = field(reason, "code");
  if (code == Round::kMissingQuestion) return {{"code", Round::kMissingQuestion}};
  if (code == kNetworkError) return {{"code", kNetworkError}};
  return {{"code", 0}};
}

// A step run only while this set-up exists; one whose owner has gone never settles.
template <class F>
Executor RoundSetUp::stage(F member) {
  std::weak_ptr<RoundSetUp> weak = weak_from_this();
  return [weak, member](Deferred deferred, const Values&) {
    if (auto self = weak.lock()) (self.get()->*member)(deferred);
  };
}

Executor RoundSetUp::failure(Stage where) {
  std::weak_ptr<RoundSetUp> weak = weak_from_this();
  // The Deferred is left unsettled on purpose of the chain's rule: after a failure no later link
  // runs, and failed is called once.
  return [weak, where](Deferred, const Values& values) {
    auto self = weak.lock();
    if (!self || !self->context_.failed) return;
    self->context_.failed(where, values.empty() ? Value(nullptr) : values[0]);
  };
}

void RoundSetUp::run() {
  Promise first(context_.loop, stage(&RoundSetUp::choose), true);
  // A failure handler answers for the step before it, so Stage::Choice here stands for choose(),
  // and a failing reload() is reported by the next link as Stage::Later.
  Promise next = first.and_then(stage(&RoundSetUp::reload), failure(Stage::Choice));
  next = next.and_then(stage(&RoundSetUp::testContent), failure(Stage::Later));
  // The five links are identical; download() learns from step_ which question is its own.
  for (int k = 1; k <= kQuestions; ++k) next = next.and_then(stage(&RoundSetUp::download), failure(Stage::Later));
  std::weak_ptr<RoundSetUp> weak = weak_from_this();
  next.and_then(
      [weak](Deferred, const Values&) {
        if (auto self = weak.lock()) self->readyCheck();
      },
      failure(Stage::Later));
  // Launched last, with all links attached, since choose() can settle at once when there is no
  // category to register.
  first.launch();
}

void RoundSetUp::choose(Deferred deferred) {
  // Without a newly chosen category there is nothing to register, and reload() works on the round
  // the game already has.
  if (!context_.playlistId) {
    deferred.success();
    return;
  }
  const Value payload = {{"playlistId", *context_.playlistId}, {"matchId", context_.game->objectId}};
  std::weak_ptr<RoundSetUp> weak = weak_from_this();
  context_.request("round/choose", payload, [weak, deferred](bool isError, const Value& data) {
    auto self = weak.lock();
    if (!self) return;
    if (isError) {
      deferred.fail(data);
      return;
    }
    Game& game = *self->context_.game;
    // The new round has to be in the game before reload() asks for the current one, and the save
    // comes after the status so that both are stored together.
    game.addRound(game.currentRound, field(data, "result"));
    game.status = "in_progress";
    if (self->context_.save) self->context_.save();
    deferred.success();
  });
}

void RoundSetUp::reload(Deferred deferred) {
  Round* round = context_.game->getCurrentRound();
  if (!round) {
    // Posted, so the failure reaches the chain on a later turn of the loop and not inside this
    // call.
    context_.loop.post([deferred] { deferred.fail(Value{{"code", Round::kMissingQuestion}}); });
    return;
  }
  round->reload(deferred);
}

void RoundSetUp::testContent(Deferred deferred) {
  // Placed between reload() and the downloads, so the replaced first question is the one in the
  // round when its preview is fetched.
  Round* round = context_.game->getCurrentRound();
  if (context_.fakeContent && round && !round->questions.empty())
    round->questions[0] = testQuestion(round->questions[0]);
  deferred.success();
}

void RoundSetUp::download(Deferred deferred) {
  // Raised before anything settles, so the next link finds its own number: the first reads 1, the
  // fifth reads 5 and leaves 6. The note is lit for a skipped question too.
  const int k = step_++;
  if (context_.noteLit) context_.noteLit(k);
  const Game& game = *context_.game;
  const Round* round = game.getCurrentRound();
  const AnswerRecord* mine = round ? round->record(game.playerIndex, k) : nullptr;
  if (mine && mine->answered) {
    deferred.success();
    return;
  }
  if (!round) {
    context_.loop.post([deferred] { deferred.fail(Value{{"code", Round::kMissingQuestion}}); });
    return;
  }
  // A download's own reasons become the error records the popup knows.
  Promise relay(context_.loop, {}, true);
  relay.and_then([deferred](Deferred, const Values&) { deferred.success(); },
                 [deferred](Deferred, const Values& values) {
                   deferred.fail(downloadError(values.empty() ? Value(nullptr) : values[0]));
                 });
  round->downloadOneQuestion(k, relay.deferred());
}

void RoundSetUp::readyCheck() {
  std::weak_ptr<RoundSetUp> weak = weak_from_this();
  // Steps done 1000 ms after startMs are checked at 1800 and wait 1200 more, so ready runs at
  // 3000; steps done at 4000 lead to ready at 4800.
  context_.loop.performWithDelay(kSettleMs, [weak] {
    auto self = weak.lock();
    if (!self) return;
    const double elapsed = self->context_.loop.now() - self->context_.startMs;
    if (elapsed >= kMinimumMs) {
      if (self->context_.ready) self->context_.ready();
      return;
    }
    self->context_.loop.performWithDelay(kMinimumMs - elapsed, [weak] {
      if (auto again = weak.lock(); again && again->context_.ready) again->context_.ready();
    });
  });
}

}  // namespace vantrel
