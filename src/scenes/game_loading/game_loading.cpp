/*
 * Fills the time before a round with the players' header, note lights, tips and an animation while
 * the round is set up. The first phase of a show picks the game and category, builds the content
 * and schedules the animation; the second starts the tips, the category bar and the set-up, whose
 * callbacks light notes and report the end. Success hands the animation to the countdown scene,
 * and failure or an unknown category leads home. Timers and set-up callbacks all use this object,
 * so they are dropped before a new show or destruction.
 */
#include "scenes/game_loading/game_loading.hpp"

#include "core/custom_text.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/app.hpp"
#include "model/game.hpp"
#include "model/launch_game.hpp"
#include "model/playlist.hpp"
#include "model/round.hpp"
#include "model/user.hpp"
#include "scenes/game_loading/moving_text.hpp"
#include "ui/anim/animation.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel {

namespace {

constexpr long long kDefaultLevel = 50;
constexpr double kPhoneAnimScale = 0.5;
constexpr double kSmallApplePhoneAnimScale = 0.45;
constexpr int kSmallApplePhoneHeight = 960;

std::string textParam(const Value& params, const char* key) {
  const Value& v = field(params, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace

GameLoading::GameLoading(Context context) : context_(std::move(context)) {
  // For the whole run; it does nothing while no animation is held.
  frameListener_ = context_.ui.app.loop().addFrameListener([this](const engine::FrameEvent& e) {
    if (animation_) animation_->update(e);
  });
}

GameLoading::~GameLoading() {
  // Whatever can call back into this object goes first: the frame listener, the timers and the
  // set-up. The notes grid lives in a group of the filler, so it is destroyed before the filler.
  context_.ui.app.loop().removeFrameListener(frameListener_);
  cancelTimers();
  setUp_.reset();
  movingText_.reset();
  clean();
  if (notesGrid_) notesGrid_->destroy();
  if (filler_) filler_->destroy();
}

void GameLoading::cancelTimers() {
  for (engine::TimerId* timer : {&txtTimer_, &catBarTimer_, &animTimer_, &homeTimer_}) {
    // Zero stands for no timer. A timer that fires clears its own id, so a spent id is not
    // cancelled later.
    context_.ui.app.loop().cancel(*timer);
    *timer = 0;
  }
  context_.ui.app.transitions().cancel(catBar_);
  catBar_ = 0;
}

void GameLoading::create(const engine::SceneEvent&) {
  // Built once without data, so the layout's pictures are known before the first show.
  SceneFiller blank(context_.ui, context_.ui.screens.getFrameGroup(kName), view.get());
  blank.createElements(Value::object());
  blank.destroy();
}

void GameLoading::show(const engine::SceneEvent& event) {
  if (event.phase == "will") {
    willShow(event.params);
  } else if (event.phase == "did") {
    didShow();
  }
}

void GameLoading::willShow(const Value& params) {
  // Timers and set-up of an earlier show would otherwise go on to change the notes or switch
  // scenes for the new game.
  cancelTimers();
  setUp_.reset();
  noCategory_ = false;
  const std::string gameId = textParam(params, "game");
  game_ = context_.findGame ? context_.findGame(gameId) : nullptr;
  const std::string chosen = textParam(params, "playlistId");
  // No value means that nothing was chosen and the category already stored in the round is used.
  playlistId_ = chosen.empty() ? std::nullopt : std::optional<std::string>(chosen);
  Round* round = game_ ? game_->getCurrentRound() : nullptr;
  if (game_ && round && playlistId_) {
    // A round the backend has not made yet stands in until the choice is registered.
    if (game_->currentRound > 1 || game_->playerIndex == 2) {
      game_->addRound(game_->currentRound, Value{{"objectId", "temp"}, {"playlist", *playlistId_}});
      // Read again after addRound, so that the flag and the category go to what is now the current
      // round and not to the one found before.
      round = game_->getCurrentRound();
      round->isTemp = true;
    }
    round->setPlaylistId(*playlistId_);
  }
  const std::string category = round && round->playlist ? *round->playlist : std::string();
  const Playlist* playlist = category.empty() || !context_.findPlaylist ? nullptr : context_.findPlaylist(category);
  if (!playlist) {
    context_.ui.log.write("GAME_LOADING", "No known category for match " + gameId, 3);
    // Only noted here: the switch that opens this scene is still running, so didShow does the
    // leaving.
    noCategory_ = true;
    return;
  }
  animName_ = playlist->getAnimation(context_.ui.random);
  // An animation from the category comes first; the configured default fills in when it names
  // none.
  if (animName_.empty()) animName_ = textParam(field(context_.ui.config, "playlists"), "defaultAnimation");
  // Has to come before refresh, which puts the notes into a group of the new filler and draws the
  // fresh notes_.
  fillContent(*game_, *playlist);
  refresh();
  if (truthy(field(context_.ui.config, "skeletalAnims"))) {
    // Half the scene switch time, so a switch of 500 starts the animation after 250, while the
    // scene is still moving in.
    const double delay = Scenes::timeFor(nullptr, context_.ui.config) / 2;
    animTimer_ = context_.ui.app.loop().performWithDelay(delay, [this] {
      animTimer_ = 0;
      startAnimation();
    });
  }
}

void GameLoading::didShow() {
  // Nothing was filled in for this show, so neither tips nor set-up may start.
  if (noCategory_) {
    goHome();
    return;
  }
  if (!game_) return;
  if (context_.hideNotifications) context_.hideNotifications();
  txtTimer_ = context_.ui.app.loop().performWithDelay(kFirstTipMs, [this] {
    txtTimer_ = 0;
    movingText_ = std::make_unique<MovingText>(
        context_.ui, view.get(), context_.tips ? context_.tips() : std::vector<std::string>(), context_.playSound);
    movingText_->appear();
  });
  catBarTimer_ = context_.ui.app.loop().performWithDelay(kCatBarDelayMs, [this] {
    catBarTimer_ = 0;
    animCatTopbar();
  });
  // Started last and only in this phase, as its callbacks need the notes and the filler built
  // earlier. The start time it gets was taken in fillContent, not here.
  setUp_ = RoundSetUp::start(
      RoundSetUp::Context{.loop = context_.ui.app.loop(),
                          .game = game_,
                          .playlistId = playlistId_,
                          .request = context_.request,
                          .save = [this] { context_.player.save(); },
                          .fakeContent = truthy(field(context_.ui.config, "fakeContent")),
                          .startMs = startMs_,
                          .noteLit = [this](int k) { updateNotes(k); },
                          .ready = [this] { ready(); },
                          .failed = [this](RoundSetUp::Stage stage, const Value& error) { failed(stage, error); }});
}

Value GameLoading::headerData(const Game& game, const std::string& categoryTitle) const {
  const Round* round = game.getCurrentRound();
  Value data = {{"catName", categoryTitle}, {"round", game.currentRound}};
  const int sides[2] = {game.playerIndex, game.opponentIndex};
  std::string names[2];
  for (int slot = 1; slot <= 2; ++slot) {
    // Slot 1 is always the player and slot 2 the opponent, while sides count from one in the
    // game's own order. A player with index 2 thus gets score1 from totalScores[1].
    const int side = sides[slot - 1];
    const std::string n = std::to_string(slot);
    const User* user = game.players[side - 1].get();
    names[slot - 1] = user ? user->getUsername() : std::string();
    data["score" + n] = round ? round->totalScores[side - 1].score : 0;
    data["avatar_" + n] = user ? user->picture : std::string();
    data["objectId_" + n] = user && user->objectId ? *user->objectId : std::string();
    // A missing user and a level of zero or less both show as 50.
    data["level_" + n] = user && user->level > 0 ? user->level : kDefaultLevel;
  }
  // Done after the loop because both names are shortened in one call.
  const auto [mine, theirs] = reduceUsernames(names[0], names[1]);
  data["username1"] = mine;
  data["username2"] = theirs;
  return data;
}

std::pair<std::string, std::string> GameLoading::reduceUsernames(const std::string& player,
                                                                 const std::string& opponent) const {
  Value frames = Value::array();
  for (const char* name : {"username1", "username2"}) {
    const Value* frame = context_.ui.screens.findFrame(name, kAvatarsLayout);
    frames.push_back(frame ? *frame : Value::object());
  }
  const customText::TextMeasure measure{context_.ui.app.display().fonts(), context_.ui.fonts, nullptr};
  const auto cut = customText::dotsPreRefresh(measure, frames, {player, opponent});
  // Anything but two results means the cut cannot be matched to the names, so both are shown in
  // full.
  if (cut.size() != 2) return {player, opponent};
  return {cut[0], cut[1]};
}

void GameLoading::fillContent(const Game& game, const Playlist& playlist) {
  notes_ = Value::array();
  for (int k = 0; k < RoundSetUp::kQuestions; ++k) notes_.push_back({{"state", toInt(Status::NONE)}});
  // The earlier content sits in the same view and would stay under the new one.
  if (filler_) filler_->destroy();
  Value* frames = context_.ui.screens.getFrameGroup(kName);
  if (!frames) context_.ui.log.write("GAME_LOADING", std::string("The layout ") + kName + " is missing", 4);
  filler_ = std::make_unique<SceneFiller>(context_.ui, frames, view.get());
  if (frames) filler_->createElements(headerData(game, playlist.title));
  startMs_ = context_.ui.app.loop().now();
}

void GameLoading::refresh() {
  if (notesGrid_) notesGrid_->destroy();
  notesGrid_.reset();
  Value* cells = context_.ui.screens.getFrameGroup(kNotesLayout);
  const Value* frame = context_.ui.screens.findFrame(kNotesLayout, kNotesLayout);
  engine::Group* parent = filler_ ? filler_->getGroup("imageHeaderGroup") : nullptr;
  // Without the layout or the header group there is no grid; notes_ is still kept up to date and
  // the round can load.
  if (!cells || !frame || !parent) return;
  notesGrid_ = SpecialGrid::create(context_.ui, *frame, cells, parent);
  notesGrid_->init(notes_);
}

void GameLoading::updateNotes(int k) {
  // Notes count from one: k = 1 lights notes_[0], and a number outside the row is ignored.
  if (k < 1 || k > static_cast<int>(notes_.size())) return;
  notes_[k - 1]["state"] = toInt(Status::SUCCESS);
  if (notesGrid_) notesGrid_->refresh(notes_);
}

void GameLoading::animCatTopbar() {
  engine::Group* bar = filler_ ? filler_->getGroup("cat_bar_group") : nullptr;
  const Value* frame = context_.ui.screens.findFrame("cat_bar", kName);
  // A layout without a numeric final_y leaves the bar where it was built, with no sound.
  if (!bar || !frame || !field(*frame, "final_y").is_number()) return;
  if (context_.playSound) context_.playSound("catWoosh");
  engine::TransitionParams p;
  p.time = kCatBarMs;
  p.easing = engine::easing::outElastic;
  p.properties = {{"y", field(*frame, "final_y").get<double>()}};
  // The handle is kept so that cancelTimers can stop the bar while it is still moving.
  catBar_ = context_.ui.app.transitions().to(bar->shared_from_this(), p);
}

void GameLoading::startAnimation() {
  if (!filler_) return;
  const double gameScale = context_.ui.screens.symbol("GAME_SCALE");
  const engine::DeviceProfile& device = context_.ui.app.options().device;
  // The search from position 0 only accepts a model that begins with "iP".
  const bool smallApplePhone = device.model.rfind("iP", 0) == 0 && device.pixelHeight <= kSmallApplePhoneHeight;
  // A small phone with a game scale of 2 gets 0.45 * 2 = 0.9; a scale of zero or below counts as
  // 1.
  const Value config = {
      {"scale", (smallApplePhone ? kSmallApplePhoneAnimScale : kPhoneAnimScale) * (gameScale > 0 ? gameScale : 1)},
      {"severalScene", true}};
  const std::string fallback = textParam(field(context_.ui.config, "playlists"), "defaultAnimation");
  // The chosen animation is tried first and the default after it. One that fails to launch is let
  // go at the end of its turn, and if both fail the scene runs without an animation.
  for (const std::string& name : {animName_, fallback}) {
    auto animation =
        std::make_shared<Animation>(context_.ui, filler_.get(), name, "anim_group", kLoadingAnimation, config);
    if (animation->launch()) {
      animation_ = std::move(animation);
      return;
    }
  }
}

void GameLoading::ready() {
  // From here on the countdown owns the animation and deletes it when it hides.
  if (context_.handOverAnimation) context_.handOverAnimation(animation_);
  context_.scenes.switchScene("countdownLoading", 0, Value{{"game", game_->objectId}, {"currentAnimation", animName_}});
  // Gives up this reference only. Calling clean here would delete the animation that has just been
  // handed over.
  animation_.reset();
}

void GameLoading::failed(RoundSetUp::Stage stage, const Value& error) {
  // Past the choice the animation goes at once; after a failed choice it plays on behind the popup.
  if (stage == RoundSetUp::Stage::Later) clean();
  // Runs when the popup closes, or at once if there is no popup. Cleaning a second time does no
  // harm, since clean does nothing without an animation.
  auto closed = [this] {
    clean();
    goHome();
  };
  if (context_.showError) {
    context_.showError(error, closed);
  } else {
    closed();
  }
}

void GameLoading::goHome() {
  // Drops a retry that is still waiting, so repeated calls leave at most one pending.
  context_.ui.app.loop().cancel(homeTimer_);
  homeTimer_ = 0;
  // A switch is refused while the one that opened this screen still runs.
  if (context_.scenes.transiting()) {
    // Tries again after one frame until the running switch has ended; cancelTimers stops this if
    // the scene is shown anew.
    homeTimer_ = context_.ui.app.loop().performWithDelay(engine::Loop::kFrameMs, [this] { goHome(); });
    return;
  }
  context_.scenes.switchScene("home", "slideRight");
}

void GameLoading::clean() {
  // The animation is told to delete its parts before the pointer goes. It must not be called for
  // one the countdown has taken over.
  if (animation_) animation_->DeleteAnims();
  animation_.reset();
}

void GameLoading::hide(const engine::SceneEvent& event) {
  if (event.phase == "will") {
    // A tip timer still pending would create a new moving text in a scene that is leaving.
    context_.ui.app.loop().cancel(txtTimer_);
    txtTimer_ = 0;
    movingText_.reset();
    return;
  }
  if (event.phase == "did") {
    // The filler stays until the next show replaces it or the scene is destroyed; only the grid
    // goes here.
    if (notesGrid_) notesGrid_->destroy();
    notesGrid_.reset();
  }
}

}  // namespace vantrel
