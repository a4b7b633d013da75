/*
 * Shows one match as a board and routes the taps on it. A "will" show finds the match and calls
 * refresh, which registers tap handlers and titles, builds the layout's elements and then draws
 * bars and scores over them. The "did" show that follows runs the current bar and lets endGame
 * choose between result card and round summary. Rules such as bar positions and button states come
 * from boardRules; this code turns them into display objects. Callbacks that run later hold a weak
 * alive_ and test it before using the scene, because answers, popups and timers can outlast it.
 */
#include "scenes/stats_end/stats_end.hpp"

#include "core/keys_manager.hpp"
#include "core/log.hpp"
#include "core/promise.hpp"
#include "core/scenes.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "engine/plugins/analytics.hpp"
#include "model/game.hpp"
#include "model/launch_game.hpp"
#include "model/round.hpp"
#include "model/user.hpp"
#include "scenes/stats_end/end_match_card.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"
#include "ui/widgets/special_button.hpp"
#include "ui/widgets/spinner_widget.hpp"

namespace vantrel {

namespace {

constexpr const char* kGrey = "assets/statsEnd/box_score_grey.png";
constexpr const char* kBlue = "assets/statsEnd/box_score_blue.png";
constexpr const char* kMask = "assets/statsEnd/mask.png";
constexpr double kGreyText = 0.63;
// Duration of a bar's run per point scored: 250 points take 250 * 4 = 1000 ms, and a score of 0
// takes no time.
constexpr double kMsPerPoint = 4;

// Reads a numeric layout value. A key that holds something else, such as text, gives the fallback
// and never reaches the conversion.
double number(const Value& frame, const char* key, double fallback = 0) {
  const Value& v = field(frame, key);
  return v.is_number() ? v.get<double>() : fallback;
}

// Slot names carry a number counted from 1: "cat", 3 and "Group" give "cat3Group".
std::string slotName(const char* prefix, int i, const char* suffix = "") { return prefix + std::to_string(i) + suffix; }

// Null both when the element is absent and when its widget is of another type, so callers have a
// single pointer to test.
SpecialButton* buttonOf(SceneFiller& filler, const std::string& name) {
  Element* e = filler.getElementClass(name);
  return e ? dynamic_cast<SpecialButton*>(e->widget.get()) : nullptr;
}

// If the layout has no such element, or has something other than text under that name, the call
// does nothing.
void setText(SceneFiller& filler, const char* name, const std::string& text) {
  if (auto* t = dynamic_cast<engine::Text*>(filler.getElement(name))) t->setText(text);
}

}  // namespace

// context_ is declared before loading_ and so is filled first; loading_ has to read it there, as
// the parameter has been moved from by then.
StatsEnd::StatsEnd(Context context)
    : context_(std::move(context)),
      loading_(context_.popups ? std::make_unique<LoadingPopup>(*context_.popups) : nullptr) {}

StatsEnd::~StatsEnd() {
  *alive_ = false;
  // Both timers capture this, so they are cancelled before the objects they would touch are
  // destroyed.
  engine::Loop& loop = context_.ui.ui.app.loop();
  loop.cancel(summaryTimer_);
  loop.cancel(destroyTimer_);
  destroyTableaux();
  if (filler_) filler_->destroy();
}

void StatsEnd::create(const engine::SceneEvent&) {
  if (!context_.keys) return;
  std::weak_ptr<bool> alive = alive_;
  // The key takes the same way out as the back button, so leaving_ also covers a key press and a
  // tap that arrive together.
  context_.keys->subscribe(
      kName,
      [this, alive] {
        if (!alive.expired()) leaveForHome();
      },
      alive_);
}

void StatsEnd::show(const engine::SceneEvent& event) {
  if (event.phase == "will") {
    // Opening the scene without parameters still leaves an object here, so the lookups below need
    // no special case.
    params_ = event.params.is_object() ? event.params : Value::object();
    const Value& id = field(params_, "game");
    game_ = id.is_string() && context_.findGame ? context_.findGame(id.get<std::string>()) : nullptr;
    animate_ = truthy(field(params_, "animate"));
    leveledUp_ = truthy(field(params_, "leveledUp"));
    hidden_ = false;
    leaving_ = false;
    // A teardown left over from the last hide must not survive: if the scene were hidden again
    // quickly, it would fire before the new hide had finished.
    context_.ui.ui.app.loop().cancel(destroyTimer_);
    if (!game_) {
      context_.ui.ui.log.write("STATSEND", "No match " + valueToText(id) + " to show", 4);
      return;
    }
    // The first pass draws the buttons in their loading state. The posted pass below works them
    // out again with loading off, after this call has returned.
    refresh(true, animate_);
    std::weak_ptr<bool> alive = alive_;
    context_.ui.ui.app.loop().post([this, alive] {
      if (!alive.expired() && !hidden_ && game_) postRefresh(false);
    });
    return;
  }
  // refresh has already drawn the current bar at its starting offset, so there is something to
  // move. endGame is told the opposite of animate_, which keeps a plain visit from opening a round
  // summary.
  if (event.phase != "did" || !game_) return;
  if (animate_) animateBar(game_->currentRound);
  endGame(!animate_);
}

void StatsEnd::hide(const engine::SceneEvent& event) {
  if (event.phase == "will") {
    hidden_ = true;
    return;
  }
  if (event.phase != "did") return;
  std::weak_ptr<bool> alive = alive_;
  // The elements stay until the hide is over. hidden_ is tested again because a new show may have
  // taken the board back in the meantime.
  destroyTimer_ = context_.ui.ui.app.loop().performWithDelay(kDestroyAfterHideMs, [this, alive] {
    if (alive.expired() || !hidden_) return;
    destroyTableaux();
    if (filler_) filler_->destroy();
    filler_.reset();
  });
}

bool StatsEnd::stillCurrent() const { return context_.scenes.currentScene() == kName; }

std::string StatsEnd::words(const std::string& key) const { return textFor(context_.ui.ui.texts, key); }

// Returns a copy, so drawSlot and drawBoxes can overwrite x, y or color in it without changing the
// shared layout.
Value StatsEnd::frameOf(const std::string& name) const {
  const Value* frame = context_.ui.ui.screens.findFrame(name, kLayout);
  return frame ? *frame : Value::object();
}

void StatsEnd::playButtonSound() const { context_.ui.playSound("buttonDown"); }

void StatsEnd::leaveForHome() {
  // The back button and the zone around it hear the same tap.
  if (leaving_) return;
  // The lock holds until the next "will" show lowers it.
  leaving_ = true;
  context_.analytics.designEvent("End of round:Back");
  // After a successful forfeit the loading popup is still up, since forfaitMatch leaves closing it
  // to this call.
  if (loading_) loading_->hide();
  context_.scenes.switchScene("home", 0);
}

// Rebuilds the board from nothing: old drawings go first, then the old filler, then new elements
// are made and the slots drawn into their groups. Needs game_ to be set. Whether a bar starts at
// its beginning is read from animate_, not from the second argument.
void StatsEnd::refresh(bool loading, bool) {
  destroyTableaux();
  if (filler_) filler_->destroy();
  filler_.reset();
  Value* frames = context_.ui.ui.screens.getFrameGroup(kLayout);
  if (!frames || !view) {
    context_.ui.ui.log.write("STATSEND", "The layout statsEnd is missing", 4);
    return;
  }
  filler_ = std::make_unique<SceneFiller>(context_.ui.ui, frames, view.get());
  registerHandlers();
  // This fills titles_, which the data below copies into cat1 to cat6, so it has to run before
  // that loop.
  registerSlotTaps();
  Game& game = *game_;
  Value data = {{"p1Score", game.getTotalScore(game.playerIndex)},
                {"p2Score", game.getTotalScore(game.opponentIndex)},
                {"back_txt", "stats_end_home"}};
  // Player indexes count from 1 while the players array counts from 0: with playerIndex 2 the
  // first pass reads players[1]. Keys ending in 1 therefore belong to the local player whichever
  // index they hold.
  const int sides[2] = {game.playerIndex, game.opponentIndex};
  for (int n = 1; n <= 2; ++n) {
    const User* user = game.players[sides[n - 1] - 1].get();
    const std::string k = std::to_string(n);
    data["username" + k] = user ? user->getUsername() : std::string();
    data["avatar_" + k] = user ? user->picture : std::string();
    data["objectId_" + k] = user && user->objectId ? *user->objectId : std::string();
    // A missing user, or a level of 0 or below, is shown as level 50.
    data["level_" + k] = user && user->level > 0 ? user->level : 50;
  }
  for (int i = 1; i <= kSlots; ++i) data[slotName("cat", i)] = titles_[i - 1];
  filler_->createElements(data);
  postRefresh(loading);
  if (auto* back = buttonOf(*filler_, "btnBack"); back && back->button())
    back->button()->setLabel(words("stats_end_home"));
  if (engine::Group* next = filler_->getGroup("btnNextGameGroup")) next->alpha = game.isMyTurn() ? 0 : 1;
  drawSlots();
}

// The posted callback may come here after refresh found no layout and made no filler, hence the
// quiet return.
void StatsEnd::postRefresh(bool loading) {
  if (!filler_ || !game_) return;
  refreshBtns(boardRules::buttonsOf(*game_, loading));
}

// Callers must have checked filler_ and game_, as postRefresh does; neither is tested here.
void StatsEnd::refreshBtns(const boardRules::Buttons& buttons) {
  SceneFiller& f = *filler_;
  if (Element* e = f.getElementClass("play_spinner")) {
    if (auto* spinner = dynamic_cast<SpinnerWidget*>(e->widget.get())) {
      if (buttons.spinner)
        spinner->start();
      else
        spinner->stop();
    }
    if (engine::DisplayObject* o = e->object()) o->alpha = buttons.spinner ? 1 : 0;
  }
  if (SpecialButton* play = buttonOf(f, "btnPlay")) {
    if (buttons.playEnabled)
      play->enable();
    else
      play->disable();
  }
  setText(f, "text_play", words(buttons.label));
  if (boardRules::surrenderShown(*game_, buttons)) {
    if (SpecialButton* surrender = buttonOf(f, "btnSurrender")) surrender->enable();
  } else {
    // Without a surrender button, play, its text and its spinner move to the place the layout
    // gives for play standing alone. The enabling branch above moves nothing back: the normal
    // places return when refresh rebuilds the elements.
    const Value frame = frameOf("btnPlay");
    const Value& xAlone = field(frame, "x_alone");
    const double yAlone = number(frame, "y_alone");
    for (const char* name : {"btnPlay", "text_play"}) {
      if (engine::DisplayObject* o = f.getElement(name)) {
        // x_alone is optional; without it the objects keep their x.
        if (xAlone.is_number()) o->x = xAlone.get<double>();
        o->y = yAlone;
      }
    }
    if (engine::DisplayObject* spinner = f.getElement("play_spinner")) spinner->y = yAlone;
    if (engine::DisplayObject* surrender = f.getElement("btnSurrender")) surrender->alpha = 0;
    if (engine::Group* next = f.getGroup("btnNextGameGroup")) next->alpha = 0;
  }
  setText(f, "btnNextGameTxt", words(otherMatchAwaits() ? "statsEnd_next_game" : "new_game_topbar"));
}

// On the player's own turn the answer is false without a look at the list, and the button then
// takes the new-game label.
bool StatsEnd::otherMatchAwaits() const {
  if (!game_ || game_->isMyTurn() || !context_.games) return false;
  for (const auto& other : context_.games())
    if (other && other->isMyTurn()) return true;
  return false;
}

// The handlers read game_ at the moment of the tap, not at registration. Those that receive a
// release function call it when their work is done, so that the button is let go.
void StatsEnd::registerHandlers() {
  SceneFiller& f = *filler_;
  std::weak_ptr<bool> alive = alive_;
  f.registerEvent("btnPlay", "onClick", [this, alive](const UiEvent& e) {
    if (alive.expired()) return;
    playButtonSound();
    // Both tests must hold: on the opponent's turn, or in a cancelled match, the same button opens
    // a new game instead.
    if (game_->isMyTurn() && !game_->isCancelled()) {
      context_.analytics.designEvent("End of round:Play");
      launchGame(*game_, context_.player, &context_.scenes, context_.ui.ui.log);
    } else {
      context_.scenes.switchScene("new_game", 0);
    }
    if (e.release) e.release();
  });
  f.registerEvent("btnSurrender", "onClick", [this, alive](const UiEvent& e) {
    if (alive.expired()) return;
    // In a finished match there is nothing to give up, so the button leads home without asking for
    // confirmation.
    if (game_->isFinished()) {
      leaveForHome();
      if (e.release) e.release();
      return;
    }
    playButtonSound();
    // The popup answers after this handler has returned, so the release function is copied out of
    // the event instead of being reached through its reference.
    auto release = e.release;
    if (!context_.popups) {
      if (release) release();
      return;
    }
    context_.popups->show(
        "simple", {{"popup_txt", "popup_surrender"}, {"btn_txt_left", "popup_yes"}, {"btn_txt_right", "popup_no"}},
        [this, alive, release](const Values& answer) {
          // Letting go comes before the answer is examined, so that a "no" frees the button as
          // well.
          if (release) release();
          if (alive.expired() || answer.empty() || answer[0] != toInt(Status::SUCCESS)) return;
          context_.analytics.designEvent("End of round:Give up");
          forfaitMatch();
        });
  });
  f.registerEvent("touchzone_icnChat", "onClick", [this, alive](const UiEvent&) {
    if (alive.expired()) return;
    playButtonSound();
    context_.scenes.switchScene("chat", "slideLeft", {{"game", game_->objectId}, {"animate", animate_}});
  });
  f.registerEvent("btnNextGame", "onClick", [this, alive](const UiEvent& e) {
    if (alive.expired()) return;
    playButtonSound();
    std::shared_ptr<Game> next;
    if (context_.games) {
      // The first match in list order that awaits the player is taken. next shares ownership, so
      // the match stays alive once the returned list is gone.
      for (const auto& other : context_.games()) {
        if (other && other->isMyTurn()) {
          next = other;
          break;
        }
      }
    }
    if (next)
      launchGame(*next, context_.player, &context_.scenes, context_.ui.ui.log);
    else
      context_.scenes.switchScene("new_game", 0);
    if (e.release) e.release();
  });
  for (const char* name : {"btnBack", "touchzone_back"}) {
    f.registerEvent(name, "onClick", [this, alive](const UiEvent& e) {
      if (alive.expired()) return;
      leaveForHome();
      if (e.release) e.release();
    });
  }
  f.registerEvent("touchzone_opponent_profile", "onClick", [this, alive](const UiEvent&) {
    if (alive.expired()) return;
    const User* opponent = game_->opponent();
    const std::string id = opponent && opponent->objectId ? *opponent->objectId : std::string();
    // A match still waiting for its second player has only the placeholder.
    if (id.empty() || id == "unknown_id") return;
    context_.scenes.switchScene("player_profile", 0, {{"user", id}, {"game", game_->objectId}});
  });
}

// Decides what a tap on a slot does and which title the slot shows. A slot without a round gets
// neither. One that launches a round gets a tap but an empty title. The others get their
// category's title, and a tap if boardRules lets their summary open.
void StatsEnd::registerSlotTaps() {
  std::weak_ptr<bool> alive = alive_;
  Game& game = *game_;
  for (int i = 1; i <= kSlots; ++i) {
    // The array outlives a refresh and could still hold titles of the match shown before.
    titles_[i - 1].clear();
    if (i > static_cast<int>(game.rounds.size())) continue;
    const std::string zone = slotName("touchzone_cat_", i);
    if (boardRules::slotLaunchesRound(game, i)) {
      filler_->registerEvent(zone, "onClick", [this, alive](const UiEvent&) {
        if (alive.expired()) return;
        context_.analytics.designEvent("End of round:Play from bar");
        launchGame(*game_, context_.player, &context_.scenes, context_.ui.ui.log);
      });
      continue;
    }
    const Round& round = *game.rounds[i - 1];
    const auto title =
        round.playlist && context_.categoryTitle ? context_.categoryTitle(*round.playlist) : std::nullopt;
    // A category without a title ends here, so its summary cannot be opened with an empty name.
    if (!title) continue;
    titles_[i - 1] = *title;
    if (!boardRules::slotOpensSummary(game, round)) continue;
    filler_->registerEvent(zone, "onClick", [this, alive, i](const UiEvent&) {
      if (!alive.expired()) tapSlotForSummary(i);
    });
  }
}

// The slot must have a round, which registerSlotTaps ensures before it registers the tap. The
// shared pointer keeps that round alive during the reload even if the board changes to another
// match.
void StatsEnd::tapSlotForSummary(int slot) {
  std::shared_ptr<Round> round = game_->rounds[slot - 1];
  if (loading_) loading_->show();
  std::weak_ptr<bool> alive = alive_;
  Promise(context_.ui.ui.app.loop(), [round](Deferred d, const Values&) { round->reload(d); })
      .and_then(
          [this, alive, slot](Deferred, const Values&) {
            if (alive.expired()) return;
            if (loading_) loading_->hide();
            // The loading popup is closed even if the player has left meanwhile; the summary is
            // then dropped, so that it does not open over another scene.
            if (hidden_) return;
            context_.analytics.designEvent("End of round:Resume");
            openSummary(slot, true);
          },
          [this, alive](Deferred, const Values& error) {
            if (alive.expired()) return;
            if (loading_) loading_->hide();
            // A failed reload leads home: through the error popup if there is a popup manager, at
            // once if there is none.
            auto home = [this, alive] {
              if (!alive.expired()) context_.scenes.switchScene("home", 0);
            };
            if (context_.popups)
              context_.popups->showError(error.empty() ? Value() : error[0], "generic", "", home);
            else
              home();
          });
}

// roundIndex counts from 1, and titles_ must already hold that round's title. Next game is
// disabled while the summary is up and enabled again by its callback, which after a played round
// also starts the queued achievements.
void StatsEnd::openSummary(int roundIndex, bool fromTap) {
  if (!context_.popups) return;
  setNextGameEnabled(false);
  std::weak_ptr<bool> alive = alive_;
  context_.popups->show("resume",
                        {{"game", game_->objectId},
                         {"roundId", roundIndex},
                         {"nbManche", roundIndex},
                         {"nameManche", titles_[roundIndex - 1]}},
                        [this, alive, fromTap](const Values&) {
                          if (alive.expired()) return;
                          if (!fromTap && context_.launchAchievements) context_.launchAchievements();
                          setNextGameEnabled(true);
                        });
}

void StatsEnd::setNextGameEnabled(bool enabled) {
  if (!filler_) return;
  if (SpecialButton* next = buttonOf(*filler_, "btnNextGame")) {
    if (enabled)
      next->enable();
    else
      next->disable();
  }
}

// Picks the latest round the player has answered. With three rounds and the third unanswered by
// the player, index is 2; once it is answered, index is 3. A single unanswered round gives 0 and
// no summary opens.
void StatsEnd::openSummaryAfterRound() {
  if (!stillCurrent() || !game_ || game_->rounds.empty() || !game_->rounds[0]->hasScore()) return;
  const int n = static_cast<int>(game_->rounds.size());
  const int index = game_->rounds.back()->hasFinishedAnswering(game_->playerIndex) ? n : n - 1;
  if (index < 1) return;
  const Round& round = *game_->rounds[index - 1];
  const auto title = round.playlist && context_.categoryTitle ? context_.categoryTitle(*round.playlist) : std::nullopt;
  if (!title) return;
  // openSummary takes the name from titles_, so it has to be stored before the call.
  titles_[index - 1] = *title;
  openSummary(index, false);
}

// The order of the tests matters. A finished match shows its card even when opened without
// animation, while a running match opened that way stops at the next test. After a played round
// the summary opens at once, or later if the player has levelled up.
void StatsEnd::endGame(bool openedWithoutAnimation) {
  Game& game = *game_;
  if (game.isFinished()) {
    CardAvatarSizes sizes[2];
    for (int n = 0; n < 2; ++n) {
      const Value* f = context_.ui.ui.screens.findFrame(n == 0 ? "avatar_1" : "avatar_2", "end_match_popup");
      // The conditional makes a temporary copy, and binding it to the reference keeps it alive
      // through the next statement.
      const Value& frame = f ? *f : Value();
      sizes[n] = {number(frame, "w_big"), number(frame, "h_big"), number(frame, "w_little"), number(frame, "h_little")};
    }
    if (context_.popups) context_.popups->show("end_match_popup", endMatchCardData(game, sizes));
    if (context_.rateCountReached) context_.rateCountReached();
    return;
  }
  if (openedWithoutAnimation) return;
  if (!leveledUp_) {
    openSummaryAfterRound();
    return;
  }
  if (!stillCurrent()) return;
  std::weak_ptr<bool> alive = alive_;
  // The level-up card is still fading out.
  summaryTimer_ = context_.ui.ui.app.loop().performWithDelay(kSummaryAfterLevelUpMs, [this, alive] {
    // The player may have hidden the scene or gone elsewhere during the 1500 ms, so the conditions
    // are tested again.
    if (alive.expired() || hidden_ || !stillCurrent()) return;
    setNextGameEnabled(false);
    openSummaryAfterRound();
  });
}

void StatsEnd::forfaitMatch() {
  if (loading_) loading_->show();
  if (!context_.request) return;
  std::weak_ptr<bool> alive = alive_;
  // The answer must apply to the match that was given up, and game_ may point to another one by
  // then. The weak pointer remembers it without keeping it alive.
  std::weak_ptr<Game> weakGame = game_;
  context_.request("game/forfait", {{"matchId", game_->objectId}, {"include", "match"}},
                   [this, alive, weakGame](bool isError, const Value& data) {
                     if (alive.expired()) return;
                     auto game = weakGame.lock();
                     if (!isError && game) {
                       // The local match is updated from the index alone, without reading the
                       // answer's data: playerIndex 2 gives "cancelled_2".
                       game->status = "cancelled_" + std::to_string(game->playerIndex);
                       context_.player.save();
                       leaveForHome();
                       return;
                     }
                     if (loading_) loading_->hide();
                     if (context_.popups) context_.popups->showError(data);
                   });
}

// Slots count from 1. The range test comes before the array access, so 0 or 7 gives null here and
// in the three getters below.
engine::Image* StatsEnd::blueBox(int slot) const {
  return slot >= 1 && slot <= kSlots ? slots_[slot - 1].blue.get() : nullptr;
}
engine::Image* StatsEnd::cursor(int slot) const {
  return slot >= 1 && slot <= kSlots ? slots_[slot - 1].cursor.get() : nullptr;
}
engine::Text* StatsEnd::ownScore(int slot) const {
  return slot >= 1 && slot <= kSlots ? slots_[slot - 1].mine.get() : nullptr;
}
engine::Text* StatsEnd::opponentScore(int slot) const {
  return slot >= 1 && slot <= kSlots ? slots_[slot - 1].theirs.get() : nullptr;
}

// Can be called again at no cost, since dropped pointers are null and skipped. The pending summary
// goes too, as it belongs to the board being taken down.
void StatsEnd::destroyTableaux() {
  context_.ui.ui.app.loop().cancel(summaryTimer_);
  summaryTimer_ = 0;
  auto drop = [this](auto& object) {
    if (object) {
      // The transition is cancelled while the object is still held. An object that already left
      // with its group is not removed a second time.
      context_.ui.ui.app.transitions().cancel(object.get());
      if (!object->isRemoved()) object->removeSelf();
    }
    object.reset();
  };
  for (Slot& slot : slots_) {
    drop(slot.grey);
    drop(slot.blue);
    drop(slot.cursor);
    drop(slot.mine);
    drop(slot.theirs);
  }
  drop(boxGrey_);
  drop(boxText_);
}

void StatsEnd::drawSlots() {
  // travel_ has to be set before the first drawSlot, which uses it as the starting offset and
  // passes it to barOf.
  travel_ = number(frameOf("values_bar"), "interior_w");
  for (int i = 1; i <= kSlots && i <= static_cast<int>(game_->rounds.size()); ++i) drawSlot(i, *game_->rounds[i - 1]);
  drawBoxes();
}

void StatsEnd::drawSlot(int i, Round& round) {
  engine::Group* group = filler_->getGroup(slotName("cat", i, "Group"));
  if (!group) return;
  Game& game = *game_;
  Slot& slot = slots_[i - 1];
  const Value box = frameOf(slotName("emptyBox", i));
  const double x = number(box, "x"), y = number(box, "y");
  auto picture = [&](const char* path) {
    Value frame = {{"path", path},
                   {"x", x},
                   {"y", y},
                   {"w", number(box, "w")},
                   {"h", number(box, "h")},
                   {"_ignoreImageResize", true}};
    return uiKit::createImage(context_.ui.ui, frame, group).image;
  };
  slot.grey = picture(kGrey);
  slot.blue = picture(kBlue);
  const boardRules::Bar bar = boardRules::barOf(game, round, travel_);
  const bool animated = animate_ && i == game.currentRound;
  // The bar about to be animated starts a full travel to the left; the others stand at their end
  // position at once. With travel_ 200 and a box at x 50, the mask starts at -200 and the cursor
  // at 50 - 200 = -150.
  const double maskX = animated ? -travel_ : bar.position;
  if (slot.blue) {
    if (auto mask = uiKit::createMask(context_.ui.ui, kMask)) slot.blue->setMask(mask);
    slot.blue->maskX = maskX;
  }
  Value cursorFrame = frameOf("score_cursor");
  cursorFrame["x"] = x + maskX;
  cursorFrame["y"] = y;
  cursorFrame["_ignoreImageResize"] = true;
  slot.cursor = uiKit::createImage(context_.ui.ui, cursorFrame, group).image;

  const boardRules::SlotTexts texts = boardRules::slotTextsOf(game, round, words("in_progress"), words("waiting"));
  const Value values = frameOf("values_bar");
  // The scale applies to the offsets inside the box, not to the box position: box x 40, offset 10
  // and scale 2 put the text at 40 + 10 * 2 = 60. Without the symbol the scale is 1.
  const double scale = number(context_.ui.ui.screens.symbols(), "GAME_SCALE", 1);
  auto scoreText = [&](const std::string& text, bool grey, const char* xKey, double anchor) {
    Value frame = {{"font", field(values, "font")},
                   {"fontSize", field(values, "fontSize")},
                   {"x", x + number(values, xKey) * scale},
                   {"y", y + number(values, "score_y") * scale},
                   {"anchorX", anchor}};
    frame["color"] = grey ? Value::array({kGreyText, kGreyText, kGreyText}) : field(values, "color");
    return uiKit::createText(context_.ui.ui, text, frame, group);
  };
  slot.mine = scoreText(texts.mine, texts.mineGrey, "score_gauche_x", 0);
  // The opponent's score is grey in every case, while the player's own depends on mineGrey.
  slot.theirs = scoreText(texts.theirs, true, "score_droite_x", 1);
  // Hidden through alpha after being created, so blueBox and cursor still return the objects.
  if (texts.barHidden) {
    if (slot.blue) slot.blue->alpha = 0;
    if (slot.cursor) slot.cursor->alpha = 0;
  }
}

void StatsEnd::drawBoxes() {
  Game& game = *game_;
  const boardRules::Boxes boxes = boardRules::boxesOf(game);
  if (boxes.box != boardRules::Box::NONE) {
    engine::Group* group = filler_->getGroup(slotName("cat", boxes.slot, "Group"));
    const Value box = frameOf(slotName("emptyBox", boxes.slot));
    if (group) {
      Value frame = {{"path", kGrey},        {"x", field(box, "x")}, {"y", field(box, "y")},
                     {"w", field(box, "w")}, {"h", field(box, "h")}, {"_ignoreImageResize", true}};
      boxGrey_ = uiKit::createImage(context_.ui.ui, frame, group).image;
      const bool yourTurn = boxes.box == boardRules::Box::YOUR_TURN;
      // A your-turn box always has a text; a waiting box has one if withText is set.
      if (yourTurn || boxes.withText) {
        Value textFrame = frameOf("aToiDeJouer");
        // The layout gives the text's place relative to the box, so the box position is added.
        textFrame["x"] = number(box, "x") + number(textFrame, "x");
        textFrame["y"] = number(box, "y") + number(textFrame, "y");
        if (!yourTurn && field(textFrame, "waitingColor").is_array()) textFrame["color"] = textFrame["waitingColor"];
        const std::string text = yourTurn ? words("c_est_l_heure_du_d_d_d_d_d_duel") : words("waiting") + "...";
        boxText_ = uiKit::createText(context_.ui.ui, text, textFrame, group);
      }
    }
  }
  // This comes after the drawing because the new images would otherwise lie above the zones. Kept
  // zones are raised to the front and the others removed, so they take no taps. If boardRules
  // keeps them all, none is moved.
  const bool all = boardRules::allTouchZonesKept(game, boxes);
  for (int i = 1; i <= kSlots; ++i) {
    engine::DisplayObject* zone = filler_->getElement(slotName("touchzone_cat_", i));
    if (!zone) continue;
    if (all) continue;
    if (boardRules::touchZoneKept(game, boxes, i))
      zone->toFront();
    else
      zone->removeSelf();
  }
}

// Relies on drawSlot having placed the mask at -travel_ and the cursor at the matching x. Both
// cover the same distance in the same time, so they move together. A slot number without a round
// is ignored.
void StatsEnd::animateBar(int slotNumber) {
  if (slotNumber < 1 || slotNumber > kSlots || slotNumber > static_cast<int>(game_->rounds.size())) return;
  Slot& slot = slots_[slotNumber - 1];
  Round& round = *game_->rounds[slotNumber - 1];
  // The same computation as in drawSlot, so the bar stops where an unanimated one would stand.
  const double end = boardRules::barOf(*game_, round, travel_).position;
  const double time = static_cast<double>(round.getScore(game_->playerIndex)) * kMsPerPoint;
  const Value box = frameOf(slotName("emptyBox", slotNumber));
  engine::Transitions& transitions = context_.ui.ui.app.transitions();
  if (slot.blue) {
    engine::TransitionParams move;
    move.time = time;
    move.properties["maskX"] = end;
    transitions.to(slot.blue, std::move(move));
  }
  if (slot.cursor) {
    engine::TransitionParams move;
    move.time = time;
    move.properties["x"] = number(box, "x") + end;
    transitions.to(slot.cursor, std::move(move));
  }
}

}  // namespace vantrel
