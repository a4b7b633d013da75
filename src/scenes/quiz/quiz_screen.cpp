/*
 * Draws a round of questions and turns taps into moves. Showing the scene finds the match, builds
 * the layout and starts a QuestionCycle, which holds this screen as its view and calls back as
 * questions open, run and close; taps and joker purchases go the other way, into the cycle. At the
 * end of the round a hand-over object takes the same screen as its view for the popups and the way
 * out. The layout, the two grids, timers and transitions belong to one showing, and tidy takes
 * them down before the next.
 */
#include "scenes/quiz/quiz_screen.hpp"

#include <exception>

#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "core/shell_hooks.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/display/text.hpp"
#include "engine/io/files.hpp"
#include "model/game.hpp"
#include "model/question.hpp"
#include "model/round.hpp"
#include "scenes/quiz/quiz_rules.hpp"
#include "ui/anim/animation.hpp"
#include "ui/anim/animator.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel {

namespace {

constexpr const char* kRowsLayout = "questions_list";
constexpr const char* kCellsLayout = "questions_progress_list";
constexpr const char* kStarsLayout = "stars_grid";
constexpr const char* kHeaderAnimation = "enceintes";
const Value kGrey = Value::array({0.32, 0.32, 0.32});
const Value kWhite = Value::array({1, 1, 1});
constexpr double kBarEnd = 0.04;  // the bar is not quite empty at the time-out

// Null for a missing element as well as for one that is not text, so a lookup can be passed in
// unchecked.
engine::Text* textIn(engine::DisplayObject* object) { return dynamic_cast<engine::Text*>(object); }

// One beat: up to `scale` in `ms`, back to 1 in as long, then `done`. The returned
// id is the running half's; a target that goes takes its transitions with it.
struct Beat {
  double scale, ms;
  engine::EasingFunction up = engine::easing::linear, down = engine::easing::linear;
};
engine::TransitionId beat(engine::Transitions& transitions, engine::DisplayObject& target, const Beat& b,
                          std::shared_ptr<engine::TransitionId> running, std::function<void()> done = nullptr) {
  engine::TransitionParams up;
  up.time = b.ms;
  up.easing = b.up;
  up.properties = {{"xScale", b.scale}, {"yScale", b.scale}};
  // Held weakly so that a waiting beat does not keep a removed object alive. If the target has
  // gone by half-time, neither the way down nor `done` runs.
  std::weak_ptr<engine::DisplayObject> weak = target.shared_from_this();
  up.onComplete = [&transitions, weak, b, running, done] {
    auto object = weak.lock();
    if (!object) return;
    engine::TransitionParams down;
    down.time = b.ms;
    down.easing = b.down;
    down.properties = {{"xScale", 1}, {"yScale", 1}};
    down.onComplete = done;
    *running = transitions.to(object, down);
  };
  *running = transitions.to(target.shared_from_this(), up);
  // This value names the way up. `running` is overwritten with the way down at half-time, so
  // whoever has to stop a beat at any moment cancels through the shared id instead.
  return *running;
}

}  // namespace

QuizScreen::QuizScreen(Context context) : context_(std::move(context)) {
  // For the whole run; only the quiz on screen advances its animations.
  frameListener_ = context_.ui.app.loop().addFrameListener([this](const engine::FrameEvent& e) {
    if (context_.scenes.currentScene() != kName) return;
    if (headerAnim_) headerAnim_->update(e);
    if (categoryAnim_) categoryAnim_->update(e);
  });
}

QuizScreen::~QuizScreen() {
  // The listener holds a bare `this` and updates the animations, so it goes before they are
  // deleted.
  context_.ui.app.loop().removeFrameListener(frameListener_);
  tidy();
}

// Takes down whatever one showing has built. It can run on a screen that is half built or already
// empty: each owned object is tested and then reset, and the ids it cancels go back to 0.
void QuizScreen::tidy() {
  // The cycle and the hand-over go first, since both hold this screen as their view and must not
  // call into it while its grids and layout go.
  cycle_.reset();
  handOver_.reset();
  context_.ui.app.loop().cancel(rewindTimer_);
  rewindTimer_ = 0;
  stopDoubleChancePulse();
  deleteNiceAnim();
  destroyAnims();
  context_.ui.app.transitions().cancel(bar_);
  bar_ = 0;
  if (answers_) answers_->destroy();
  if (progress_) progress_->destroy();
  answers_.reset();
  progress_.reset();
  // The layout goes last: the steps above still look up the pulse, streak and backdrop elements
  // through it.
  if (filler_) filler_->destroy();
  filler_.reset();
}

void QuizScreen::show(const engine::SceneEvent& event) {
  if (event.phase != "will") return;
  gameId_ = field(event.params, "game").is_string() ? event.params["game"].get<std::string>() : std::string();
  const Value& folder = field(event.params, "currentAnimation");
  // A folder that is absent or not a string is left empty; createAnims then passes on to the
  // default folder.
  animFolder_ = folder.is_string() ? folder.get<std::string>() : std::string();
  game_ = context_.findGame ? context_.findGame(gameId_) : nullptr;
  // Without a question the scene stays unbuilt, because enterScene reads the current round's
  // questions without testing the round again.
  if (!game_ || !game_->getCurrentQuestion()) {
    context_.ui.log.write("GAME", "No question to play in match " + gameId_, 4);
    return;
  }
  enterScene();
}

void QuizScreen::hide(const engine::SceneEvent& event) {
  // The pulse restarts itself, so it is stopped as soon as the scene begins to leave. The rest
  // stays drawn until the scene has gone.
  if (event.phase == "will") stopDoubleChancePulse();
  if (event.phase == "did") tidy();
}

void QuizScreen::enterScene() {
  // Clears what an earlier showing may have left, so two cycles or two layouts never share the
  // screen.
  tidy();
  // Only its existence matters: home reads it.
  context_.files.write(kMarkerFile, "coucou", engine::Folder::Documents);
  Value* frames = context_.ui.screens.getFrameGroup(kName);
  filler_ = std::make_unique<SceneFiller>(context_.ui, frames, view.get());
  const Round* round = game_->getCurrentRound();
  Value data = {{"round", game_->currentRound},
                {"coins_player", context_.coins()},
                {"price_bomb", context_.settings.getKey("bombPrice")},
                {"price_cheat", context_.settings.getKey("cheatPrice")},
                {"price_extra_time", context_.settings.getKey("timerPrice")}};
  // Slot 1 is the local player, whichever side of the match that is. Indices count from 1: with
  // playerIndex 2 and opponentIndex 1, slot 1 reads players[1] and slot 2 reads players[0].
  const int sides[2] = {game_->playerIndex, game_->opponentIndex};
  for (int slot = 1; slot <= 2; ++slot) {
    const std::string n = std::to_string(slot);
    const User* user = game_->players[sides[slot - 1] - 1].get();
    data["username" + n] = user ? user->getUsername() : std::string();
    data["score" + n] = round ? round->totalScores[sides[slot - 1] - 1].score : 0;
    data["avatar_" + n] = user ? user->picture : std::string();
    data["objectId_" + n] = user && user->objectId ? *user->objectId : std::string();
    // A side without a user, or with a level of 0 or less, is shown at level 50.
    data["level_" + n] = user && user->level > 0 ? user->level : 50;
  }
  // Kept for rowData, which puts the opponent's picture in each answer row.
  opponentAvatar_ = data["avatar_2"].get<std::string>();
  opponentId_ = data["objectId_2"].get<std::string>();
  for (Joker joker : kJokers) {
    const std::string zone = std::string(jokerElement(joker)) + "_touchzone";
    // The handler outlives single cycles and is registered before this one exists, so it looks at
    // cycle_ at each click.
    filler_->registerEvent(zone, "onClick", [this, joker](const UiEvent&) {
      if (cycle_) cycle_->buyJoker(joker);
    });
  }
  if (frames) filler_->createElements(data);
  // This measures the drawn labels, so it has to follow createElements.
  centreJokerLabels();
  createAnims();

  cycle_ = std::make_unique<QuestionCycle>(QuestionCycle::Context{.loop = context_.ui.app.loop(),
                                                                  .game = game_,
                                                                  .player = context_.player,
                                                                  .coins = context_.coins,
                                                                  .addCoins = context_.addCoins,
                                                                  .price =
                                                                      [this](Joker joker) {
                                                                        const Value& v = context_.settings.getKey(
                                                                            jokerPriceKey(joker));
                                                                        // A price setting that is not a number counts as 20
                                                                        // coins.
                                                                        return v.is_number() ? v.get<long long>() : 20;
                                                                      },
                                                                  .random = context_.ui.random,
                                                                  .view = *this});
  // Starting is a separate step so that cycle_ is already set when the cycle calls back:
  // questionSetUp reads the question from it for the title. The progress grid does not exist yet,
  // which is why the view methods test progress_.
  cycle_->begin();

  if (Value* cells = context_.ui.screens.getFrameGroup(kCellsLayout)) {
    if (const Value* frame = context_.ui.screens.findFrame(kCellsLayout, kCellsLayout)) {
      progress_ = SpecialGrid::create(context_.ui, *frame, cells, view.get());
      Value list = Value::array();
      // One blank cell for each question of the round.
      for (std::size_t i = 0; i < game_->getCurrentRound()->questions.size(); ++i)
        list.push_back({{"state", toInt(Status::NONE)}, {"timer_question", " "}, {"fontColor", kGrey}, {"alpha", 0}});
      progress_->init(list);
    }
  }
  // A round entered midway gets the points of its answered questions back in their cells.
  refreshProgressBars();
}

Value QuizScreen::rowData(const std::vector<AnswerRow>& rows) const {
  Value list = Value::array();
  for (const AnswerRow& row : rows) {
    // Right, wrong or picked rows get white text; untouched ones stay grey. Each row carries the
    // opponent's avatar, but it is visible only where the opponent picked.
    const bool marked = row.state != Status::NONE;
    list.push_back({{"state", toInt(row.state)},
                    {"answer", row.answer},
                    {"fontColor", marked ? kWhite : kGrey},
                    {"avatar", opponentAvatar_},
                    {"objectId", opponentId_},
                    {"avatar_alpha", row.opponentPick ? 1 : 0}});
  }
  return list;
}

void QuizScreen::refreshRows(const std::vector<AnswerRow>& rows) {
  if (!answers_) return;
  answers_->refresh(rowData(rows));
  // The vector counts from 0 and the grid from 1, hence the + 1 in the lookups.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    engine::Group* row = answers_->getRow(static_cast<int>(i) + 1);
    if (!row) continue;
    if (auto* text = textIn(answers_->getElement(static_cast<int>(i) + 1, "question_answer"))) {
      if (rows[i].state != Status::NONE) text->setFillColor(1, 1, 1);
    }
    // Removal is tested before the dimming: otherwise a removed row without a state would come
    // back at half strength once the question closes.
    if (rows[i].removed) {
      row->alpha = 0;
    } else if (rows[i].state == Status::NONE && cycle_ && cycle_->closed()) {
      row->alpha = 0.5;  // neither right nor picked
    }
  }
}

// Writes both totals. With `count` set, the local player's score also runs up from the number on
// screen, if the layout gives that element an animator.
void QuizScreen::showScores(bool count) {
  const Round* round = game_->getCurrentRound();
  if (!round || !filler_) return;
  const long long mine = round->totalScores[game_->playerIndex - 1].score;
  auto* score = textIn(filler_->getElement("score1"));
  Element* element = filler_->getElementClass("score1");
  if (count && score && element && element->animator) {
    // The shown number counts up to the new total with the layout's tween.
    Value& frame = element->animator->frame;
    // The animator's frame is either the list of tweens itself or an object that holds it under
    // "list". It is edited in place, through references.
    Value& list = frame.is_object() && frame.contains("list") ? frame["list"] : frame;
    if (list.is_array() && !list.empty()) {
      long long shown = 0;
      try {
        // The old number has to be read before setText below replaces it. With "120" shown and a
        // total of 165, the tween runs from 120 to 165.
        shown = std::stoll(score->text());
      } catch (const std::exception&) {
        // stoll throws on text that is not a number or does not fit; the count then starts from 0.
        shown = 0;
      }
      list[0]["startValue"] = shown;
      list[0]["endValue"] = mine;
      element->animator->reset();
    }
  }
  // Written with or without the tween, so the total is right even when the layout has no animator.
  if (score) score->setText(std::to_string(mine));
  if (auto* t = textIn(filler_->getElement("score2")))
    t->setText(std::to_string(round->totalScores[game_->opponentIndex - 1].score));
}

void QuizScreen::questionSetUp(const std::vector<AnswerRow>& rows) {
  // The last question's streak and rows are cleared first, since the new grid takes their place.
  deleteNiceAnim();
  if (answers_) answers_->destroy();
  answers_.reset();
  showScores(false);
  Value* frames = context_.ui.screens.getFrameGroup(kRowsLayout);
  const Value* frame = context_.ui.screens.findFrame(kRowsLayout, kRowsLayout);
  if (frames && frame) {
    answers_ = SpecialGrid::create(context_.ui, *frame, frames, view.get());
    answers_->init(rowData(rows));
    for (int i = 1; i <= answers_->getNumberElements(); ++i) {
      engine::Group* row = answers_->getRow(i);
      if (!row) continue;
      // The rows start at a hundredth of their size and pop to full size in 400 ms, overshooting a
      // little on the way because of outBack.
      row->xScale = row->yScale = 0.01;
      engine::TransitionParams p;
      p.time = quiz::kAnimMs;
      p.easing = engine::easing::outBack;
      p.properties = {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}};
      context_.ui.app.transitions().to(row->shared_from_this(), p);
    }
  }
  if (filler_) {
    if (auto* title = textIn(filler_->getElement("text_title"))) {
      const std::string key =
          cycle_ && cycle_->question() && cycle_->question()->answerType == "artist" ? "artist" : "title";
      const auto text = context_.ui.texts ? context_.ui.texts->find(key) : std::nullopt;
      // A text that cannot be found shows its key instead of an empty title.
      title->setText(text.value_or(key));
    }
    if (auto* coins = textIn(filler_->getElement("coins_text"))) coins->setText(std::to_string(context_.coins()));
    resizeCoinsBackground();
    // A missed double chance may have left this sign up in the question before.
    if (engine::DisplayObject* again = filler_->getElement("joker_try_again")) again->alpha = 0;
  }
}

void QuizScreen::questionStarted() {
  // Taps are connected here and not in questionSetUp, so a row does not answer while it is still
  // popping in.
  if (answers_)
    answers_->onClick([this](int cell, const engine::TapEvent&) {
      if (cycle_) cycle_->tap(cell);
    });
  if (cycle_ && cycle_->question() && context_.playPreview) context_.playPreview(cycle_->question()->previewName());
  startBar();
}

// Fills the current question's bar and lets it run down. A new question and the end of a rewind
// both come through here.
void QuizScreen::startBar() {
  const Round* round = game_->getCurrentRound();
  if (!progress_ || !round) return;
  engine::DisplayObject* bar = progress_->getElement(round->currentQuestion, "foreground");
  if (!bar) return;
  // A bar still moving, such as one going back in a rewind, would pull xScale against the new run.
  context_.ui.app.transitions().cancel(bar_);
  bar->alpha = 1;
  bar->xScale = 1;
  engine::TransitionParams p;
  // The run lasts 10000 + 400 = 10400 ms and ends at 4% of the full width.
  p.time = quiz::kQuestionWindowMs;
  p.properties = {{"xScale", kBarEnd}};
  bar_ = context_.ui.app.transitions().to(bar->shared_from_this(), p);
}

void QuizScreen::tenths(const std::string& text) {
  const Round* round = game_->getCurrentRound();
  if (!progress_ || !round) return;
  if (auto* t = textIn(progress_->getElement(round->currentQuestion, "timer_question"))) {
    t->setText(text);
    // Blank cells are made with grey text, so the running countdown has to be turned white.
    t->setFillColor(1, 1, 1);
  }
}

void QuizScreen::jokersChanged() {
  if (!filler_ || !cycle_) return;
  for (Joker joker : kJokers) {
    // A joker has two pictures in the same place; swapping their alphas shows one and hides the
    // other.
    const bool locked = cycle_->jokerLocked(joker);
    const std::string name = jokerElement(joker);
    if (engine::DisplayObject* usable = filler_->getElement(name + "_bonus")) usable->alpha = locked ? 0 : 1;
    if (engine::DisplayObject* hover = filler_->getElement(name + "_bonus_hover")) hover->alpha = locked ? 1 : 0;
  }
}

void QuizScreen::coinsChanged(long long coins) {
  if (!filler_) return;
  if (auto* t = textIn(filler_->getElement("coins_text"))) t->setText(std::to_string(coins));
}

// Only the drawing changes here: the rows, counted from 1, close sideways and fade in 200 ms. A
// later refreshRows keeps them hidden through their `removed` flag.
void QuizScreen::rowsRemoved(const std::vector<int>& rows) {
  if (!answers_) return;
  for (int i : rows) {
    engine::Group* row = answers_->getRow(i);
    if (!row) continue;
    engine::TransitionParams p;
    p.time = 200;
    p.properties = {{"xScale", 0.01}, {"alpha", 0}};
    context_.ui.app.transitions().to(row->shared_from_this(), p);
  }
}

void QuizScreen::rewindStarted() {
  const Round* round = game_->getCurrentRound();
  // Stops the bar where it stands, so that the way back starts from the width on screen.
  context_.ui.app.transitions().cancel(bar_);
  if (!progress_ || !round) return;
  if (engine::DisplayObject* icon = progress_->getElement(round->currentQuestion, "rewind")) {
    icon->alpha = 1;
    // It beats while the bar goes back.
    beat(context_.ui.app.transitions(), *icon, {quiz::kRewindPulseScale, quiz::kRewindPulseMs}, rewindPulse_);
    context_.ui.app.loop().cancel(rewindTimer_);
    // The cell may be destroyed while the timer is still running, so the icon is held weakly.
    std::weak_ptr<engine::DisplayObject> weak = icon->shared_from_this();
    // A beat takes 50 ms up and 50 ms down, so 500 / 100 = 5 fit into the rewind. The first has
    // begun above, which leaves 4 for the timer.
    rewindTimer_ = context_.ui.app.loop().performWithDelay(
        2 * quiz::kRewindPulseMs,
        [this, weak] {
          if (auto object = weak.lock())
            beat(context_.ui.app.transitions(), *object, {quiz::kRewindPulseScale, quiz::kRewindPulseMs}, rewindPulse_);
        },
        static_cast<int>(quiz::kRewindMs / (2 * quiz::kRewindPulseMs)) - 1);
  }
  // The countdown text makes room for the icon until rewindEnded brings it back.
  if (engine::DisplayObject* text = progress_->getElement(round->currentQuestion, "timer_question")) text->alpha = 0;
  if (engine::DisplayObject* bar = progress_->getElement(round->currentQuestion, "foreground")) {
    engine::TransitionParams p;
    p.time = quiz::kRewindMs;
    p.easing = engine::easing::inOutSine;
    p.properties = {{"xScale", 1}};
    bar_ = context_.ui.app.transitions().to(bar->shared_from_this(), p);
  }
}

void QuizScreen::rewindEnded() {
  context_.ui.app.loop().cancel(rewindTimer_);
  rewindTimer_ = 0;
  // The shared id names whichever half of the beat is running, so the cancel works on the way up
  // and on the way down.
  context_.ui.app.transitions().cancel(*rewindPulse_);
  const Round* round = game_->getCurrentRound();
  if (progress_ && round) {
    if (engine::DisplayObject* icon = progress_->getElement(round->currentQuestion, "rewind")) {
      icon->alpha = 0;
      // The beat may have been cut off midway, so the scale is put back by hand.
      icon->xScale = icon->yScale = 1;
    }
    if (engine::DisplayObject* text = progress_->getElement(round->currentQuestion, "timer_question")) text->alpha = 1;
  }
  startBar();
}

void QuizScreen::doubleChanceMissed(int row, const std::vector<AnswerRow>& rows) {
  // This may already hide the missed row as removed, so its alpha is raised again below to give
  // the fade something to start from.
  refreshRows(rows);
  if (answers_) {
    if (engine::Group* g = answers_->getRow(row)) g->alpha = 1;  // shown as missed, then taken away
    rowsRemoved({row});
  }
  const Value* frame = context_.ui.screens.findFrame(kRowsLayout, kRowsLayout);
  if (filler_ && frame) {
    if (engine::DisplayObject* again = filler_->getElement("joker_try_again")) {
      // The sign is laid on the missed row: with y 100 and line_h 40 in the layout, row 3 puts it
      // at 100 + 40 * 2 = 180.
      again->y = field(*frame, "y").get<double>() + field(*frame, "line_h").get<double>() * (row - 1);
      again->alpha = 1;
    }
  }
}

void QuizScreen::sound(const std::string& name) {
  if (context_.playSound) context_.playSound(name);
}

// Shows the result of a question: marked rows, points in its cell, the counted-up score and, if
// there is one, the streak. The rows stay until outro.
void QuizScreen::questionClosed(const QuestionClose& close, const std::vector<AnswerRow>& rows) {
  refreshRows(rows);
  if (const Round* round = game_->getCurrentRound()) {
    // The round has moved on to the next question, except after its last.
    const int closed = close.roundFinished ? round->currentQuestion : round->currentQuestion - 1;
    boopAnimGrid(closed);
  }
  // The bar stops before the cells are refreshed, so that a running transition does not go on
  // changing the cell that now shows the points.
  context_.ui.app.transitions().cancel(bar_);
  bar_ = 0;
  refreshProgressBars();
  showScores(true);
  if (context_.stopPreview) context_.stopPreview();
  if (filler_) {
    if (engine::DisplayObject* again = filler_->getElement("joker_try_again")) again->alpha = 0;
  }
  // Comes after the row and score updates, and lifts its backdrop and stars above the rows.
  drawAnimEndQuestion();
}

// The way in played backwards. The rows are only shrunk here; the grid itself goes with the next
// questionSetUp or with tidy.
void QuizScreen::outro() {
  if (!answers_) return;
  for (int i = 1; i <= answers_->getNumberElements(); ++i) {
    engine::Group* row = answers_->getRow(i);
    if (!row) continue;
    engine::TransitionParams p;
    p.time = quiz::kAnimMs;
    p.easing = engine::easing::inBack;
    p.properties = {{"xScale", 0.01}, {"yScale", 0.01}, {"alpha", 0}};
    context_.ui.app.transitions().to(row->shared_from_this(), p);
  }
}

void QuizScreen::refreshProgressBars() {
  const Round* round = game_ ? game_->getCurrentRound() : nullptr;
  if (!progress_ || !round) return;
  Value list = Value::array();
  for (int q = 1; q <= progress_->getNumberElements(); ++q) {
    const AnswerRecord* r = round->record(game_->playerIndex, q);
    Value cell = {{"state", toInt(Status::NONE)}, {"timer_question", " "}, {"fontColor", kGrey}, {"alpha", 0}};
    if (r && r->answered) {
      // The cell goes by points, not by isGood: an answer worth 120 is a success with "120" in it,
      // one worth 0 is a fail with "0".
      cell["state"] = toInt(r->score > 0 ? Status::SUCCESS : Status::FAIL);
      cell["timer_question"] = std::to_string(r->score);
      cell["fontColor"] = kWhite;
    }
    list.push_back(cell);
  }
  progress_->refresh(list);
}

void QuizScreen::roundFinished() {
  if (!context_.makeHandOver) return;
  // Kept in a member because the hand-over uses this screen as its view after this call has
  // returned; it lives until tidy.
  handOver_ = context_.makeHandOver(game_, *this);
  if (handOver_) handOver_->start();
}

void QuizScreen::showLoading(bool shown) {
  if (context_.sendingScore) context_.sendingScore(shown);
}

void QuizScreen::askRetry(std::function<void(bool retry)> answer) {
  // With nobody to ask, the answer is no, so the hand-over goes on without another try.
  if (!context_.popups) return answer(false);
  context_.popups->open(
      "simple", {{"popup_txt", "error_upload_score"}, {"btn_txt_left", "popup_ok"}, {"btn_txt_right", "popup_no"}},
      [answer](const Values& v) { answer(!v.empty() && v[0] == toInt(Status::SUCCESS)); });
}

void QuizScreen::showError(const Value& error, std::function<void()> closed) {
  if (!context_.popups) return closed();
  const Value& text = field(error, "error");
  context_.popups->open("message",
                        {{"popup_txt", text.is_string() ? text : Value("error_upload_score")}, {"btn_txt", "popup_ok"}},
                        [closed](const Values&) { closed(); });
}

void QuizScreen::showLevelUp(const Value& card, std::function<void()> closed) {
  // Without the popup `closed` still runs, or the hand-over would wait for good. When no canOpen
  // is given, the popup is taken to exist.
  if (!context_.popups || (context_.canOpen && !context_.canOpen("level_up_popup"))) return closed();
  context_.popups->open("level_up_popup", card, [closed](const Values&) { closed(); });
}

void QuizScreen::showRate(const std::string& layout, std::function<void()> closed) {
  if (!context_.popups || (context_.canOpen && !context_.canOpen("rate"))) return closed();
  context_.popups->open("rate", {{"layout", layout}}, [closed](const Values&) { closed(); });
}

void QuizScreen::leave(const std::string& scene, const Value& params) {
  context_.scenes.switchScene(scene, nullptr, params);
}

bool QuizScreen::stillShown() const { return context_.scenes.currentScene() == kName; }

}  // namespace vantrel

namespace vantrel {

void QuizScreen::createAnims() {
  destroyAnims();
  // The config can turn these animations off; the frame listener and destroyAnims both accept
  // empty pointers.
  if (!truthy(field(context_.ui.config, "skeletalAnims")) || !filler_) return;
  // A scale symbol of 0 or less counts as 1, so the animations do not vanish.
  const double gameScale = context_.ui.screens.symbol("GAME_SCALE") > 0 ? context_.ui.screens.symbol("GAME_SCALE") : 1;
  const Value& buffer = field(context_.ui.config, "buffer");
  const bool shortScreen = buffer == "iphone" || buffer == "android_large";
  const bool tablet = truthy(field(context_.ui.config, "tablet"));
  headerAnim_ =
      std::make_shared<Animation>(context_.ui, filler_.get(), kHeaderAnimation, "headerAnimGroup", "ingame_animation",
                                  Value{{"scale", (shortScreen ? 0.45 : 0.5) * gameScale}});
  // An animation that fails to launch is dropped, so the frame listener does not update it.
  if (!headerAnim_->launch()) headerAnim_.reset();
  // Only the tablet size follows the game scale: at scale 2 a tablet gets 0.5, a short screen
  // still 0.16 and other screens 0.25.
  const double scale = tablet ? 0.25 * gameScale : (shortScreen ? 0.16 : 0.25);
  const Value& fallback = field(field(context_.ui.config, "playlists"), "defaultAnimation");
  // The folder handed over by the scene before is tried first, then the configured default. The
  // first that launches is kept; if neither does, there is no category animation.
  for (const std::string& folder : {animFolder_, fallback.is_string() ? fallback.get<std::string>() : std::string()}) {
    if (folder.empty()) continue;
    auto animation = std::make_shared<Animation>(context_.ui, filler_.get(), folder, "in_game_anim_group", "ingame",
                                                 Value{{"scale", scale}});
    if (animation->launch()) {
      categoryAnim_ = std::move(animation);
      break;
    }
  }
}

void QuizScreen::destroyAnims() {
  // The loop goes over the members' addresses, so that reset empties the members themselves and
  // not copies.
  for (auto* animation : {&headerAnim_, &categoryAnim_}) {
    if (*animation) (*animation)->DeleteAnims();
    animation->reset();
  }
}

void QuizScreen::centreJokerLabels() {
  if (!filler_) return;
  const double scale = context_.ui.screens.symbol("GAME_SCALE") > 0 ? context_.ui.screens.symbol("GAME_SCALE") : 1;
  for (Joker joker : kJokers) {
    const std::string name = jokerElement(joker);
    engine::DisplayObject* column = filler_->getElement(name + "_touchzone");
    std::vector<engine::DisplayObject*> objects;
    for (const char* part : {"_title", "_coin_logo", "_price"})
      if (engine::DisplayObject* o = filler_->getElement(name + part)) objects.push_back(o);
    // A joker that lacks its column or one of the three parts keeps the positions of the layout.
    if (!column || objects.size() != 3) continue;
    std::vector<double> widths;
    for (engine::DisplayObject* o : objects) widths.push_back(o->contentBounds().width());
    // The slot constants are unscaled, so each is multiplied: at scale 2 the slot is 214 wide from
    // -107, with gaps of 8.
    const auto xs = quiz::magicallyCenterRandomStuff(widths, quiz::kLabelRowWidth * scale, quiz::kLabelRowStart * scale,
                                                     quiz::kLabelRowGap * scale);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // Laid out by their left edges around the joker's column.
      objects[i]->anchorX = 0;
      // The slot starts half its width to the left, so the offsets centre the labels on the
      // column's x.
      objects[i]->x = column->x + xs[i];
    }
  }
}

void QuizScreen::resizeCoinsBackground() {
  if (!filler_) return;
  engine::DisplayObject* background = filler_->getElement("coins_background");
  auto* coins = textIn(filler_->getElement("coins_text"));
  const Value* frame = context_.ui.screens.findFrame("coins_background", kName);
  if (!background || !coins || !frame) return;
  const double right = field(*frame, "right").is_number() ? field(*frame, "right").get<double>() : 0;
  // The left edge stays; the right edge follows the balance's end.
  const double left = background->x - background->anchorX * background->width();
  // With the background at x 100, anchor 0.5 and width 80, `left` is 60. A text at x 90, anchor
  // 0.5, 50 wide, with a margin of 10, ends at 125, which makes the new width 65.
  const double end = coins->x + (1 - coins->anchorX) * coins->contentBounds().width() + right;
  // The anchor moves to the left edge before the width changes, so the growth goes to the right. A
  // second call finds the same left edge again.
  background->anchorX = 0;
  background->x = left;
  background->setWidth(std::max(0.0, end - left));
}

void QuizScreen::boopAnimGrid(int question) {
  engine::Group* cell = progress_ ? progress_->getRow(question) : nullptr;
  if (!cell) return;
  // The grown cell would otherwise slip under its neighbours.
  cell->toFront();
  // The id is not kept, as nothing cancels this beat; it ends by itself or goes with the cell.
  beat(context_.ui.app.transitions(), *cell, {quiz::kCellPulseScale, quiz::kCellPulseMs},
       std::make_shared<engine::TransitionId>());
}

void QuizScreen::drawAnimEndQuestion() {
  // The answer may close after the player has left the scene; no streak is drawn then.
  if (context_.scenes.currentScene() != kName || !filler_) return;
  const Round* round = game_->getCurrentRound();
  const std::optional<int> streak = round ? streakToShow(*round, game_->playerIndex) : std::nullopt;
  if (!streak) return;
  engine::DisplayObject* backdrop = filler_->getElement("opacity_background");
  engine::Group* group = filler_->getGroup("stars_grid_group");
  // Over the answer rows, which the screen draws after its layout.
  if (backdrop) {
    backdrop->toFront();
    engine::TransitionParams p;
    p.time = quiz::kStreakFadeMs;
    p.properties = {{"alpha", 1}};
    // The transitions are collected so that deleteNiceAnim can stop them if the next question
    // comes early.
    streakMoves_.push_back(context_.ui.app.transitions().to(backdrop->shared_from_this(), p));
  }
  // Raised after the backdrop, so that the stars lie above it.
  if (group) group->toFront();
  Value* cells = context_.ui.screens.getFrameGroup(kStarsLayout);
  const Value* frame = context_.ui.screens.findFrame(kStarsLayout, kStarsLayout);
  if (cells && frame && group) {
    Value list = Value::array();
    // A streak of 3 gives three full stars and two empty ones; one of 5 or more fills them all.
    for (int i = 1; i <= quiz::kStars; ++i) list.push_back({{"typeStars", i <= *streak ? "full" : "empty"}});
    stars_ = SpecialGrid::create(context_.ui, *frame, cells, group);
    stars_->init(list);
  }
  engine::DisplayObject* picture = filler_->getElement("anim_game_" + std::to_string(*streak));
  // Without a picture for this length, the backdrop and the stars are shown alone.
  if (!picture) return;
  picture->alpha = 1;
  picture->xScale = picture->yScale = 0.01;
  engine::TransitionParams grow;
  grow.time = quiz::kStreakGrowMs;
  grow.easing = engine::easing::outSine;
  grow.properties = {{"xScale", 1}, {"yScale", 1}};
  streakMoves_.push_back(context_.ui.app.transitions().to(picture->shared_from_this(), grow));
  std::weak_ptr<engine::DisplayObject> weak = picture->shared_from_this();
  // The wait counts from the start of the growth: 200 + 1450 = 1650 ms, then a fade of 70 ms. The
  // stars and the backdrop stay until deleteNiceAnim.
  streakTimer_ = context_.ui.app.loop().performWithDelay(quiz::kStreakGrowMs + quiz::kStreakShownMs, [this, weak] {
    streakTimer_ = 0;
    auto target = weak.lock();
    if (!target) return;
    engine::TransitionParams fade;
    fade.time = quiz::kStreakHideMs;
    fade.properties = {{"alpha", 0}};
    fade.onComplete = [weak] {
      // Back to the small size, ready to grow again at the next streak of this length.
      if (auto t = weak.lock()) t->xScale = t->yScale = 0.01;
    };
    streakMoves_.push_back(context_.ui.app.transitions().to(target, fade));
  });
}

void QuizScreen::deleteNiceAnim() {
  context_.ui.app.loop().cancel(streakTimer_);
  streakTimer_ = 0;
  // Cancelled before the values below are set, or a transition still running would change them
  // again.
  for (engine::TransitionId id : streakMoves_) context_.ui.app.transitions().cancel(id);
  streakMoves_.clear();
  if (stars_) stars_->destroy();
  stars_.reset();
  if (!filler_) return;
  // All five pictures are reset, as the length of the streak last shown is not stored.
  for (int n = 1; n <= quiz::kStars; ++n) {
    if (engine::DisplayObject* picture = filler_->getElement("anim_game_" + std::to_string(n))) {
      picture->alpha = 0;
      picture->xScale = picture->yScale = 0.01;
    }
  }
  engine::DisplayObject* backdrop = filler_->getElement("opacity_background");
  if (!backdrop || backdrop->alpha <= 0) return;
  engine::TransitionParams p;
  p.time = quiz::kStreakFadeMs;
  p.properties = {{"alpha", 0}};
  // The fade-out goes into the list just emptied, so a further call can cancel it too.
  streakMoves_.push_back(context_.ui.app.transitions().to(backdrop->shared_from_this(), p));
}

void QuizScreen::doubleChanceChanged(bool active) {
  // Stopped first even when it is to start, so that being told twice does not set two pulses
  // going.
  stopDoubleChancePulse();
  if (active) pulseDoubleChance();
}

// Up with in-sine, down with out-sine, a pause, and again until it is stopped.
void QuizScreen::pulseDoubleChance() {
  engine::DisplayObject* hover = filler_ ? filler_->getElement("cheat_bonus_hover") : nullptr;
  if (!hover) return;
  beat(context_.ui.app.transitions(), *hover,
       {quiz::kDoubleChancePulseScale, quiz::kDoubleChancePulseMs, engine::easing::inSine, engine::easing::outSine},
       pulse_, [this] {
         // One round takes 150 ms up, 150 ms down and a pause of 150 ms, 450 in all. The pause has
         // its own timer id, apart from the beat's.
         pulseTimer_ = context_.ui.app.loop().performWithDelay(quiz::kDoubleChancePulseMs, [this] {
           pulseTimer_ = 0;
           pulseDoubleChance();
         });
       });
}

void QuizScreen::stopDoubleChancePulse() {
  context_.ui.app.loop().cancel(pulseTimer_);
  pulseTimer_ = 0;
  // The loop is either in a beat or in its pause, so both ids are cancelled; leaving one would let
  // the pulse start itself again.
  context_.ui.app.transitions().cancel(*pulse_);
  *pulse_ = 0;
  // A beat cut off midway leaves the picture enlarged, so its scale is put back.
  if (engine::DisplayObject* hover = filler_ ? filler_->getElement("cheat_bonus_hover") : nullptr)
    hover->xScale = hover->yScale = 1;
}

}  // namespace vantrel
