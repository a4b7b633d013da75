/*
 * Fills the header with both players and the category, puts the running category animation under
 * it, then runs the countdown and switches to the quiz. Everything is built in the "will" phase of
 * show, which also stores the parameters that openQuiz passes on later. The frame listener drives
 * the animation for as long as this object holds it. Hiding releases things in two steps, the
 * animation first and the drawn elements later.
 */
#include "scenes/quiz/countdown_loading.hpp"

#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/app.hpp"
#include "model/game.hpp"
#include "scenes/quiz/decompte_loading.hpp"
#include "ui/anim/animation.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

namespace {

// Shown when a side has no user or a level of 0 or less.
constexpr long long kDefaultLevel = 50;

// `side` is the 1-based place in the match and `slot` the suffix of the layout keys. With side 2
// and slot 1, players[1] fills "username1", "score1" and the rest.
void addSide(Value& data, const Game& game, int side, int slot, const Round* round) {
  const std::string n = std::to_string(slot);
  const User* user = game.players[side - 1].get();
  data["username" + n] = user ? user->getUsername() : std::string();
  data["score" + n] = round ? round->totalScores[side - 1].score : 0;
  data["avatar_" + n] = user ? user->picture : std::string();
  data["objectId_" + n] = user && user->objectId ? *user->objectId : std::string();
  data["level_" + n] = user && user->level > 0 ? user->level : kDefaultLevel;
}

}  // namespace

CountdownLoading::CountdownLoading(Context context) : context_(std::move(context)) {
  frameListener_ = context_.ui.app.loop().addFrameListener([this](const engine::FrameEvent& e) {
    if (animHeader_) animHeader_->update(e);
  });
}

CountdownLoading::~CountdownLoading() {
  // The listener captures this, so it must go before the members it uses.
  context_.ui.app.loop().removeFrameListener(frameListener_);
  countdown_.reset();
  if (animHeader_) animHeader_->DeleteAnims();
  if (filler_) filler_->destroy();
}

// The local player takes slot 1 whatever their index in the match, so they keep the same place in
// the layout.
Value CountdownLoading::headerData(const Game& game, const std::string& categoryTitle) {
  const Round* round = game.getCurrentRound();
  Value data = {{"catName", categoryTitle}, {"round", game.currentRound}};
  addSide(data, game, game.playerIndex, 1, round);
  addSide(data, game, game.opponentIndex, 2, round);
  return data;
}

void CountdownLoading::show(const engine::SceneEvent& event) {
  // The other phases are ignored; building again would restart the countdown.
  if (event.phase != "will") return;
  const Value& params = event.params;
  const std::string gameId = field(params, "game").is_string() ? params["game"].get<std::string>() : std::string();
  std::shared_ptr<Game> game = context_.findGame ? context_.findGame(gameId) : nullptr;
  quizParams_ = {{"game", gameId}, {"currentAnimation", field(params, "currentAnimation")}};
  // The source hands the animation over only once, so it is kept here until the screen hides.
  if (context_.takeHeaderAnimation) animHeader_ = context_.takeHeaderAnimation();

  if (filler_) filler_->destroy();
  Value* frames = context_.ui.screens.getFrameGroup(kName);
  if (!frames) context_.ui.log.write("COUNTDOWN", std::string("The layout ") + kName + " is missing", 4);
  filler_ = std::make_unique<SceneFiller>(context_.ui, frames, view.get());
  Value data = Value::object();
  // An unknown match leaves the header data empty, but the countdown still runs and opens the quiz
  // with the same id.
  if (game) {
    const Round* round = game->getCurrentRound();
    const std::string playlist = round && round->playlist ? *round->playlist : std::string();
    data = headerData(*game, context_.categoryTitle ? context_.categoryTitle(playlist) : std::string());
  } else {
    context_.ui.log.write("COUNTDOWN", "No match " + gameId + " to count down to", 3);
  }
  if (frames) filler_->createElements(data);
  // The set-up drew the animation above every screen; here it goes under the numbers.
  engine::Group* place = filler_->getGroup("anim_group");
  if (engine::Group* drawn = animHeader_ ? animHeader_->groupAnim.get() : nullptr; drawn && place) {
    // The position is reset because the coordinates now count from the layout's group, not from
    // the former parent.
    drawn->x = 0;
    drawn->y = 0;
    place->insert(drawn->shared_from_this());
  }

  countdown_ = std::make_unique<DecompteLoading>(context_.ui, view.get(), context_.playSound);
  countdown_->launch([this] { openQuiz(); });
}

// The countdown calls this from one of its own methods, so destroying it right here would pull the
// object from under the running call.
void CountdownLoading::openQuiz() {
  // A later turn: the switch hides this screen, which forgets the countdown.
  context_.ui.app.loop().post([this] { context_.scenes.switchScene("game", 0, quizParams_); });
}

// The countdown and elements outlive the "will" phase, so the screen stays drawn while it is
// leaving.
void CountdownLoading::hide(const engine::SceneEvent& event) {
  if (event.phase == "will") {
    if (animHeader_) animHeader_->DeleteAnims();
    animHeader_.reset();
    return;
  }
  countdown_.reset();
  if (filler_) {
    filler_->destroy();
    filler_.reset();
  }
}

}  // namespace vantrel
