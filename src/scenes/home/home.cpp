/*
 * Draws the home screen from its layout and keeps it current. show() runs the refresh chain and
 * redraws when it comes back; a pull, the app's resume and an elapsed life timer enter the same
 * chain through pullToRefresh(). build() tears the old screen down first, so filler_, list_, pull_
 * and system_ belong to the latest build and are null after a failed one. busy_ holds off a pull
 * during other work, and ready_ is true only while the screen is shown and has been refreshed
 * once.
 */
#include "scenes/home/home.hpp"

#include "core/font_distributor.hpp"
#include "core/keys_manager.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/display/text.hpp"
#include "engine/plugins/analytics.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "engine/widgets/table_view.hpp"
#include "model/player.hpp"
#include "scenes/home/exit_game.hpp"
#include "scenes/home/first_play.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"
#include "ui/widgets/pull_to_refresh.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel {

namespace {

constexpr const char* kQuadruple = "layout_topbar_quadruple";

// Gives 0 when the frame or the key is missing or the value is not a number, so callers need no
// check of their own.
double frameNumber(Screens& screens, const char* frame, const char* layout, const char* key) {
  const Value* f = screens.findFrame(frame, layout);
  const Value& v = f ? field(*f, key) : Value();
  return v.is_number() ? v.get<double>() : 0;
}

// Fractions are cut off: 90.7 becomes 90. A value that is not a number gives the fallback.
std::int64_t configSeconds(const Value& config, const char* key, std::int64_t fallback) {
  const Value& v = field(config, key);
  return v.is_number() ? static_cast<std::int64_t>(v.get<double>()) : fallback;
}

void setText(SceneFiller& filler, const char* name, const std::string& text) {
  if (auto* t = dynamic_cast<engine::Text*>(filler.getElement(name))) t->setText(text);
}

bool notLinkedAndNotFirst(Player& player, FirstPlay& firstPlay) {
  // The first call of the run: the marker is read (and written) once, here.
  const bool first = firstPlay.isFirstPlay();
  // The first-play answer is fetched on its own line above: inside this expression it would be
  // skipped for a linked player, and the marker would not be written here.
  return !player.isFacebookConnected() && !first;
}

}  // namespace

// chain_ takes the raw pointer of loading_, null without a popup manager, so loading_ must be
// declared before chain_: members are initialised in declaration order.
Home::Home(Context context)
    : context_(context),
      loading_(context.popups ? std::make_unique<LoadingPopup>(*context.popups) : nullptr),
      banner_(context.ui.ui.screens, context.ui.ui.app.transitions(),
              notLinkedAndNotFirst(context.player, context.firstPlay)),
      chain_(HomeRefresh::Context{.loop = context.ui.ui.app.loop(),
                                  .log = context.ui.ui.log,
                                  .player = context.player,
                                  .backend = context.backend,
                                  .popups = context.popups,
                                  .loading = loading_.get(),
                                  .config = context.ui.ui.config,
                                  .clock = *context.ui.ui.wallClock,
                                  .native = context.native,
                                  .firstPlay = context.firstPlay,
                                  .outside = context.outside,
                                  .closeBanner = [this] {
                                    // The chain can finish while no layout is built, and then
                                    // there is no banner to close.
                                    if (filler_) banner_.close(*filler_);
                                  }}) {
  // The resume interval counts from here, so coming back to the app soon after the start does not
  // refresh again.
  lastResumeRefresh_ = context_.ui.ui.wallClock->now();
}

Home::~Home() {
  *alive_ = false;
  // The listener goes with the screen; one the countdown already dropped is gone anyway.
  if (!countdownListener_.expired() && context_.player.livesCountdown)
    context_.player.livesCountdown->removeListener(countdownListenerId_);
  // This timer's callback uses the screen with no test of alive_, so it must not outlive it.
  context_.ui.ui.app.loop().cancel(rowTimer_);
  tearDown();
  // The build labels sit on the stage and not in the view, so tearDown() does not remove them.
  for (auto& label : labels_) {
    if (auto* l = label.get()) l->removeSelf();
  }
}

void Home::create(const engine::SceneEvent&) {
  // Drawn from what the player holds now; fresh data comes with the chain that show() starts.
  build();
  if (context_.keys) {
    std::weak_ptr<bool> alive = alive_;
    context_.keys->subscribe(
        kName,
        [this, alive] {
          if (!alive.expired()) exitGame(context_.ui.ui.config, context_.popups, context_.native);
        },
        alive_);
  }
}

void Home::show(const engine::SceneEvent& event) {
  if (event.phase == "will") {
    // A return to the screen is redrawn with the player's present state before it comes in; the
    // chain's own redraw follows after the "did" phase.
    if (context_.player.applicationStarted) refresh();
    return;
  }
  if (event.phase != "did") return;
  busy_ = true;
  // Read and cleared in one go, so a match just played forces the chain for one show only.
  const bool forced = context_.player.justPlayed;
  context_.player.justPlayed = false;
  std::weak_ptr<bool> alive = alive_;
  chain_.run(forced, false, [this, alive] {
    if (alive.expired()) return;
    context_.player.scoresManager().load();
    if (loading_) loading_->hide();
    refresh();
    // Set after the redraw: until then a resume event is ignored and the result of a pull is
    // dropped.
    ready_ = true;
    launchCountdown();
  });
  showTime_ = context_.ui.ui.wallClock->now();
  // The banner's shouldAppear was settled in the constructor; an account linked since then is
  // caught here.
  if (context_.player.isFacebookConnected() && filler_) banner_.close(*filler_);
}

void Home::hide(const engine::SceneEvent& event) {
  if (event.phase != "will") return;
  ready_ = false;
  // Shown at second 1000 and hidden at 1045, the screen reports "Main Menu:Time:45".
  const std::int64_t seconds = context_.ui.ui.wallClock->now() - showTime_;
  context_.analytics.designEvent("Main Menu:Time:" + std::to_string(seconds));
}

void Home::refresh() { build(); }

// The list and the pull hang on a group of the filler, so they go before it. Each part may be
// null, which makes a second call harmless.
void Home::tearDown() {
  if (list_) list_->destroy();
  list_.reset();
  pull_.reset();
  if (system_) system_->unsubscribe();
  system_.reset();
  if (filler_) filler_->destroy();
  filler_.reset();
}

void Home::build() {
  tearDown();
  Value* frames = context_.ui.ui.screens.getFrameGroup(kLayout);
  if (!frames || !view) {
    context_.ui.ui.log.write("HOME", "The layout home is missing", 4);
    // Cleared on this way out too, or the pull gesture would stay blocked.
    busy_ = false;
    return;
  }
  filler_ = std::make_unique<SceneFiller>(context_.ui.ui, frames, view.get());
  // The order matters from here on: place() looks up what createElements() has made, and the pull
  // and the list need its scroll group.
  registerControls();
  const Value data = screenData();
  filler_->createElements(data);
  place(data);
  attachPullToRefresh();
  subscribeSystem();
  refresh_games_list();
  // The countdown's texts at once, not at its next tick.
  if (const LivesCountdown* countdown = context_.player.livesCountdown.get()) {
    const TimeLeft left = countdown->timeLeft();
    // At zero and not stopped nothing is drawn: that case belongs to onCountdownTick(), which adds
    // the life.
    if (countdown->stopped() || left.deltaTime > 0) showTimeLeft(left, countdown->stopped());
  }
  drawBuildLabels();
  // A finished build is what ends the busy time begun by show() or pullToRefresh().
  busy_ = false;
}

Value Home::topBarData() {
  const Value& config = context_.ui.ui.config;
  Player& player = context_.player;
  Screens& screens = context_.ui.ui.screens;
  // -1 stands for unlimited lives and decides the heart's icon, its place and which texts are
  // visible.
  const bool unlimited = player.lives == -1;
  // The quadruple bar wins over the others. Between the two triple bars anything but an explicit
  // false picks the one with coins.
  std::string top = "layout_topbar_triple";
  if (truthy(field(config, "quadrupleTopbar")))
    top = kQuadruple;
  else if (field(config, "coinsTopbar") != false)
    top = "layout_topbar_triple_coins";
  // With 5 lives the places come from x_limited and y_limited, with -1 from the unlimited pair;
  // both are read from the quadruple layout whichever bar was picked above.
  const char* x = unlimited ? "x_unlimited" : "x_limited";
  const char* y = unlimited ? "y_unlimited" : "y_limited";
  const User* profile = player.profile.get();
  // home_illu is 1 only in a first run with no match yet. Without a profile the picture is empty
  // and the level is 1.
  return {
      {"top_layout", top},
      {"home_illu", context_.firstPlay.isFirstPlay() && player.games.empty() ? 1 : 0},
      {"nbLives", player.lives},
      {"path_top", "menu_top_startscreen"},
      {"path_coeur", unlimited ? "icn_life_unlimited" : "icn_life"},
      {"alpha_infini", unlimited ? 0 : 1},
      {"alpha_timer", unlimited ? 0 : 1},
      {"alpha_unlimited_text", unlimited ? 1 : 0},
      {"x_text_coeur", frameNumber(screens, "nbLives", kQuadruple, x)},
      {"y_text_coeur", frameNumber(screens, "nbLives", kQuadruple, y)},
      {"x_img_coeur", frameNumber(screens, "coeur", kQuadruple, x)},
      {"y_img_coeur", frameNumber(screens, "coeur", kQuadruple, y)},
      {"credits", player.getCoins()},
      {"avatar_profil", profile ? profile->picture : std::string()},
      {"objectId_profil", player.objectId.value_or("")},
      {"level_profil", profile ? profile->level : 1},
  };
}

void Home::place(const Value& data) {
  // The values that move or show an element, set here rather than through layout
  // expressions, so that the layouts build cleanly with any data.
  struct Placement {
    const char* element;
    const char* property;
    const char* key;
  };
  static constexpr Placement kPlacements[] = {
      {"coeur", "x", "x_img_coeur"},
      {"coeur", "y", "y_img_coeur"},
      {"nbLives", "x", "x_text_coeur"},
      {"nbLives", "y", "y_text_coeur"},
      {"nbLives", "alpha", "alpha_infini"},
      {"timer_group", "alpha", "alpha_timer"},
      {"unlimited_text", "alpha", "alpha_unlimited_text"},
      {"illu_group", "alpha", "home_illu"},
      {"facebook_group", "alpha", "alpha_fb_banner"},
  };
  for (const Placement& p : kPlacements) {
    const Value& v = field(data, p.key);
    // A key the data lacks leaves its element alone. This matters for alpha_fb_banner, which only
    // screenData() sets: refresh_games_list() places topBarData() and so does not touch the
    // banner's alpha.
    if (!v.is_number()) continue;
    engine::DisplayObject* object = filler_->getElement(p.element);
    // Elements and groups are looked up separately: "coeur" is tried as an element, and a name not
    // found there is tried as a group.
    if (!object) object = filler_->getGroup(p.element);
    if (object) object->setProperty(p.property, v.get<double>());
  }
}

Value Home::screenData() {
  Value data = topBarData();
  data["layout"] = "test_layout_2";
  data["hideBg"] = false;
  // The banner starts hidden in every build; banner_.update(), at the end of refresh_games_list(),
  // shows it when it is due.
  data["alpha_fb_banner"] = 0;
  data["y_scrollview"] = frameNumber(context_.ui.ui.screens, kList, kLayout, "y");
  return data;
}

void Home::playButtonSound() const { context_.ui.playSound("buttonDown"); }

// A key with no text comes back as itself, so a missing translation is visible on screen instead
// of blank.
std::string Home::words(const std::string& key) const {
  if (const TextSource* texts = context_.ui.ui.texts)
    if (auto text = texts->find(key)) return *text;
  return key;
}

void Home::registerControls() {
  SceneFiller& f = *filler_;
  Scenes& scenes = context_.scenes;
  // Makes the handler of a button that only opens a scene. It keeps the bare pointer to the
  // scene's name, so pass string literals.
  auto open = [&scenes](const char* scene, bool sound, Home* home) {
    return [&scenes, scene, sound, home](const UiEvent& e) {
      if (sound) home->playButtonSound();
      scenes.switchScene(scene, 0);
      if (e.release) e.release();
    };
  };
  f.registerEvent("newGame", "onClick", open("new_game", true, this));
  f.registerEvent("settingsBtn", "onClick", open("options", false, this));
  f.registerEvent("touchzone_settings", "onClick", open("options", false, this));
  f.registerEvent("touchzone_btn_achievement", "onClick", open("achievement", true, this));
  f.registerEvent("touchzone_btn_leaderboard", "onClick", open("leaderboard", true, this));
  f.registerEvent("touchzone_btn_stats", "onClick", open("stats", true, this));
  f.registerEvent("btn_profil", "onClick", open("stats", true, this));
  std::weak_ptr<bool> alive = alive_;
  f.registerEvent("btn_lives", "onClick", [this, alive](const UiEvent& e) {
    playButtonSound();
    if (context_.popups) {
      if (context_.player.lives == -1) {
        context_.popups->show("unlimited_lives_popup", Value::object());
      } else {
        context_.popups->show("get_lives", Value::object(), [this, alive](const Values&) {
          // filler_ is read again here because the screen may have been rebuilt, or gone, while
          // the popup was open.
          if (!alive.expired() && filler_) setText(*filler_, "nbLives", std::to_string(context_.player.lives));
        });
      }
    }
    if (e.release) e.release();
  });
  f.registerEvent("facebook_banner", "onClick", [this, alive](const UiEvent& e) {
    playButtonSound();
    // Copied out of the event, since the promise settles long after the reference e has ended.
    auto release = e.release;
    if (!context_.outside.facebookConnect) {
      if (release) release();
      return;
    }
    Promise(context_.ui.ui.app.loop(), context_.outside.facebookConnect())
        .and_then(
            [this, alive, release](Deferred, const Values&) {
              // Released before the test of alive_, so the button is let go even when the screen
              // has gone; a failed link releases it too and leaves the banner up.
              if (release) release();
              if (!alive.expired() && filler_) banner_.close(*filler_);
            },
            [release](Deferred, const Values&) {
              if (release) release();
            });
  });
}

void Home::attachPullToRefresh() {
  GroupEntry* entry = filler_->getGroupEntry(kList);
  // Without a scroll view behind the list there is nothing to pull, and pull_ stays null.
  if (!entry || !entry->scroll.get()) return;
  if (const Value* frame = context_.ui.ui.screens.findFrame(kList, kLayout)) {
    const Value& padding = field(*frame, "__topPadding");
    entry->scroll.get()->setTopPadding(padding.is_number() ? padding.get<double>() : 0);
  }
  std::weak_ptr<bool> alive = alive_;
  pull_ = PullToRefresh::create(context_.ui.ui, *entry, PullToRefresh::Options{},
                                [this, alive](std::function<void()> done) {
                                  if (alive.expired()) return;
                                  if (busy_) return;  // a show or a pull is under way
                                  pullToRefresh(std::move(done));
                                });
}

void Home::subscribeSystem() {
  if (!context_.events) return;
  std::weak_ptr<bool> alive = alive_;
  // Subscribed anew in each build, because tearDown() ends the former subscription; two at once
  // would handle one resume twice.
  system_ = context_.events->subscribe("system", [this, alive](const Values& values) {
    if (!alive.expired() && !values.empty()) onSystemEvent(values[0]);
  });
}

void Home::onSystemEvent(const Value& event) {
  if (field(event, "type") != "applicationResume" || !ready_) return;
  const std::int64_t now = context_.ui.ui.wallClock->now();
  // With the fallback of 120 a resume exactly 120 seconds after the last refresh is ignored and
  // one at 121 goes through. An ignored resume does not move the start of the interval.
  if (now - lastResumeRefresh_ <= configSeconds(context_.ui.ui.config, "appResumePtrTimer", 120)) return;
  lastResumeRefresh_ = now;
  pullToRefresh();
}

// The resume and the life timer call this without done, hence the test before it is run. busy_ is
// not tested here but in the pull gesture's callback, so those two go ahead in any case.
void Home::pullToRefresh(std::function<void()> done) {
  busy_ = true;
  std::weak_ptr<bool> alive = alive_;
  chain_.run(true, true, [this, alive, done = std::move(done)] {
    if (alive.expired()) return;
    context_.ui.ui.log.write("HOME", "Pull to refresh back", 1);
    // The screen was hidden while the chain ran; the next show() redraws it.
    if (!ready_) return;
    refresh();
    if (done) done();
  });
}

void Home::refresh_games_list() {
  if (!filler_) return;
  const Value data = topBarData();
  // Brings the existing elements up to date without a rebuild, and place() has to follow to put
  // back the values it sets outside the layout.
  filler_->refresh(data);
  place(data);
  // Back to its upper place first; banner_.update() below lowers it again if the banner shows.
  if (engine::Group* group = filler_->getGroup(kList))
    group->y = frameNumber(context_.ui.ui.screens, kList, kLayout, "y");
  buildList();
  banner_.update(*filler_);
}

void Home::buildList() {
  if (list_) list_->destroy();
  list_.reset();
  // Kept as a member because openRow() turns a tapped id into a match through it, so it has to
  // change together with list_.
  ordered_ = homeList::orderMatches(context_.player.games);
  context_.player.save();
  GroupEntry* entry = filler_->getGroupEntry(kList);
  Value* rowFrames = context_.ui.ui.screens.getFrameGroup(kListLayout);
  const Value* frame = context_.ui.ui.screens.findFrame(kListLayout, kListLayout);
  // Leaves list_ null: the screen then stands without its matches.
  if (!entry || !rowFrames || !frame) return;
  const homeList::Prepared prepared =
      homeList::prepareData(ordered_, context_.ui.ui.config, [this](const std::string& key) { return words(key); });
  list_ = TableList::create(context_.ui.ui, *frame, *rowFrames, entry->container());
  engine::TableView* table = list_->init(prepared.rows, prepared.headers);
  if (auto* scroll = entry->scroll.get(); scroll && table) {
    // The table's own offset counts as well: 900 high at y 40 needs a scroll height of 940, or the
    // last rows could not be reached.
    scroll->setScrollHeight(table->height() + table->y);
  }
  list_->onClick([this](int id, const engine::RowTouchEvent& e) {
    // Heading rows are part of the same table and must not open a match.
    if (e.row && presentAndNotFalse(e.row->options.params, "isCategory")) return;
    openRow(id);
  });
}

// Positions start at 1: id 3 opens games[2], while 0 or a number past the end is ignored.
void Home::openRow(int position) {
  if (position < 1 || position > static_cast<int>(ordered_.games.size())) return;
  const Value params = {{"game", ordered_.games[position - 1]->objectId}, {"animate", false}};
  // During a pull the list is still moving, so the scene opens after the scroll has ended. A
  // second tap replaces the first, and params is copied so that a refresh in between cannot change
  // the match.
  if (pull_ && pull_->refreshing()) {
    context_.ui.ui.app.loop().cancel(rowTimer_);
    rowTimer_ = context_.ui.ui.app.loop().performWithDelay(pull_->scrollTime() + kTapAfterPullMs, [this, params] {
      rowTimer_ = 0;
      context_.scenes.switchScene("stats_end", 0, params);
    });
    return;
  }
  context_.scenes.switchScene("stats_end", 0, params);
}

void Home::drawBuildLabels() {
  // The labels outlive a rebuild, so drawing them again would stack them.
  if (labelsDrawn_) return;
  labelsDrawn_ = true;
  const Value& config = context_.ui.ui.config;
  std::vector<std::string> texts;
  if (field(config, "parseServer") != "prod") texts.emplace_back("Preprod");
  if (truthy(field(config, "debug"))) texts.emplace_back("Debug");
  if (truthy(field(config, "buildForFacebook"))) texts.emplace_back("Built for Facebook (no ads)");
  if (truthy(field(config, "dev"))) texts.emplace_back("Dev mode");
  engine::Display& display = context_.ui.ui.app.display();
  const FontDistributor* fonts = context_.ui.ui.fonts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    engine::TextOptions o;
    o.text = texts[i];
    o.font = fonts ? fonts->getFont("b") : "b";
    o.fontSize = 14;
    // The index counts only the labels in use, so they follow without gaps at y 50, 80, 110 and
    // 140.
    auto label = display.newText(&display.stage(), o, 20, 50 + 30.0 * static_cast<double>(i));
    label->anchorX = 0;
    label->setFillColor(1, 0, 0);
    label->name = "build_label";
    labels_.emplace_back(label);
  }
}

void Home::launchCountdown() {
  LivesCountdown* countdown = context_.player.livesCountdown.get();
  // Runs after each show's chain; while the earlier listener lives a second one would add two
  // lives for one elapsed timer.
  if (!countdown || !countdownListener_.expired()) return;
  // The listener holds the token: it expires when the countdown drops its listeners.
  auto token = std::make_shared<int>(0);
  countdownListener_ = token;
  std::weak_ptr<bool> alive = alive_;
  countdownListenerId_ = countdown->onTick([this, alive, token](const TimeLeft& left, bool stopped) {
    if (!alive.expired()) onCountdownTick(left, stopped);
  });
}

void Home::onCountdownTick(const TimeLeft& left, bool stopped) {
  if (stopped || left.deltaTime > 0) {
    showTimeLeft(left, stopped);
    return;
  }
  context_.ui.ui.log.write("COUNTDOWN", "Finished, add a life", 1);
  Player& player = context_.player;
  // With 4 lives of 5 one is added; with 5 of 5 the countdown is stopped instead, so the maximum
  // is not passed.
  if (player.lives < player.maxLives)
    player.addLives(1);
  else if (player.livesCountdown)
    player.livesCountdown->stahp();
  // No text is set here, since the rebuild after the chain shows the new count. If the screen is
  // hidden the result is dropped, but the life stays.
  pullToRefresh();
}

void Home::showTimeLeft(const TimeLeft& left, bool stopped) {
  // Both are null after a failed build or when the layout lacks them, so each use is tested.
  auto* minutes = filler_ ? dynamic_cast<engine::Text*>(filler_->getElement("timerMinutes")) : nullptr;
  engine::DisplayObject* colon = filler_ ? filler_->getElement("timerColon") : nullptr;
  // One text serves for the word and for the minutes, so each branch sets the anchor again: 0.5
  // centres the word, 1 makes the minutes end at the colon.
  if (stopped) {
    if (minutes) {
      minutes->setText(words("home_plein"));
      minutes->anchorX = 0.5;
    }
    if (colon) colon->alpha = 0;
    if (filler_) setText(*filler_, "timerSeconds", "");
    return;
  }
  // At zero and not stopped the texts stay as they were.
  if (left.deltaTime > 0) {
    if (minutes) {
      minutes->setText(left.minutes.value_or("00"));
      minutes->anchorX = 1;
    }
    if (colon) {
      colon->alpha = 1;
      if (auto* t = dynamic_cast<engine::Text*>(colon)) t->setText(":");
    }
    if (filler_) setText(*filler_, "timerSeconds", left.seconds.value_or("00"));
  }
}

}  // namespace vantrel
