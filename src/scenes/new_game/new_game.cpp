/*
 * Builds the screen where a match is started, and carries each choice through to a created match
 * or an error popup. Every showing rebuilds the content: the old grid and filler go, the static
 * layout is filled in the A/B order, then the friend rows are added and the invite button is
 * placed below them. Match starts go through startMatch and createGame, whose failures end in
 * noLives. Button handlers pass a release callback along these asynchronous steps, so that the
 * button is let go when the step is over. shown_ and removeTimer_ decide when the content may be
 * built or removed.
 */
#include "scenes/new_game/new_game.hpp"

#include "core/enums.hpp"
#include "core/error_codes.hpp"
#include "core/keys_manager.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/plugins/analytics.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "model/match_creation.hpp"
#include "model/player.hpp"
#include "online/ab_tester.hpp"
#include "online/facebook_connect.hpp"
#include "online/server_api.hpp"
#include "popups/message_popup.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel {

namespace {

constexpr const char* kButtons = "assets/generic/buttons/box_white_";
constexpr const char* kInvite = "invite_friends";
constexpr const char* kInviteShadow = "btn_shadow_invit";

// An element wins over a group of the same name; null when the layout has neither.
engine::DisplayObject* elementOrGroup(SceneFiller& filler, const std::string& name) {
  if (engine::DisplayObject* object = filler.getElement(name)) return object;
  return filler.getGroup(name);
}

// Without a text source or a translation the key itself is shown.
std::string textOf(const TextSource* texts, const std::string& key) {
  return texts ? texts->find(key).value_or(key) : key;
}

}  // namespace

// loading_ reads the stored context_, which is declared before it. It stays null without a popup
// manager, hence the checks before each use.
NewGame::NewGame(Context context)
    : context_(std::move(context)),
      loading_(context_.popups ? std::make_unique<LoadingPopup>(*context_.popups) : nullptr) {}

NewGame::~NewGame() {
  *alive_ = false;
  // The timer's callback uses this without an alive check, so it must not fire after destruction.
  context_.ui.ui.app.loop().cancel(removeTimer_);
  deleteElements();
}

Value NewGame::friendRows(const std::vector<std::shared_ptr<User>>& friends, const TextSource* texts) {
  Value rows = Value::array();
  for (std::size_t i = 0; i < friends.size(); ++i) {
    const User* user = friends[i].get();
    if (!user) continue;
    // Position in the list picks the look: of three friends, the first two get "middle.png" and
    // shadow 0, the third "bottom.png" and shadow 1.
    const bool last = i + 1 == friends.size();
    rows.push_back({{"btn_img", std::string(kButtons) + (last ? "bottom.png" : "middle.png")},
                    {"username", user->getUsername()},
                    {"avatar", user->picture},
                    {"objectId", user->objectId.value_or("")},
                    {"wins", user->win},
                    {"victory_txt", textOf(texts, user->win <= 1 ? "victory_min" : "victories_min")},
                    {"alpha_shadow", last ? 1 : 0},
                    {"level_player", user->level}});
  }
  return rows;
}

// Any value other than "A", including the null left when there is no tester, gives the second
// order.
Value NewGame::buttonOrder(const Value& abValue) {
  if (abValue == "A")
    return {{"pos_btn_fb", "bottom"}, {"pos_btn_random", "top"}, {"group_shadow", "btnFacebookGroup"}};
  return {{"pos_btn_fb", "top"}, {"pos_btn_random", "bottom"}, {"group_shadow", "btnRandomGroup"}};
}

void NewGame::create(const engine::SceneEvent&) {
  if (!context_.keys) return;
  std::weak_ptr<bool> alive = alive_;
  context_.keys->subscribe(
      kName,
      [this, alive] {
        // The subscription may outlast the scene, so this is touched only after the check.
        if (alive.expired()) return;
        if (loading_) loading_->hide();
        context_.scenes.switchScene("home", 0);
      },
      alive_);
}

void NewGame::show(const engine::SceneEvent& event) {
  if (event.phase != "will") return;
  shown_ = true;
  // Coming back within the delay of hide drops the pending removal, which would otherwise be left
  // over from the previous showing.
  context_.ui.ui.app.loop().cancel(removeTimer_);
  removeTimer_ = 0;
  refresh();
}

void NewGame::hide(const engine::SceneEvent& event) {
  if (event.phase == "will") {
    // From here on refresh does nothing, so an update arriving during the transition cannot
    // rebuild a screen that is leaving.
    shown_ = false;
    return;
  }
  if (event.phase != "did") return;
  context_.ui.ui.app.loop().cancel(removeTimer_);
  // The content stays for kRemoveAfterHideMs (200 ms) after the hide is complete. show cancels
  // this timer, and the shown_ check inside guards the removal a second time.
  removeTimer_ = context_.ui.ui.app.loop().performWithDelay(kRemoveAfterHideMs, [this] {
    removeTimer_ = 0;
    if (!shown_) deleteElements();
  });
}

// If the layout is missing, createStaticContent leaves filler_ null and buildFriends returns at
// once, so the screen stays empty.
void NewGame::refresh() {
  if (!shown_) return;
  deleteElements();
  createStaticContent();
  buildFriends();
}

void NewGame::deleteElements() {
  // The grid goes first because it was created inside the filler's scroll container. Both pointers
  // are reset, so a second call does nothing.
  if (grid_) grid_->destroy();
  grid_.reset();
  if (filler_) filler_->destroy();
  filler_.reset();
}

double NewGame::layoutNumber(const char* frame, const char* key, double fallback) const {
  const Value* f = context_.ui.ui.screens.findFrame(frame, kLayout);
  // The Value() branch makes the whole conditional a temporary, and binding it to v keeps it alive
  // until the return. A missing frame, a missing key and a value that is not a number all end in
  // the fallback.
  const Value& v = f ? field(*f, key) : Value();
  return v.is_number() ? v.get<double>() : fallback;
}

void NewGame::createStaticContent() {
  Value* frames = context_.ui.ui.screens.getFrameGroup(kLayout);
  if (!frames || !view) {
    context_.ui.ui.log.write("NEWGAME", "The layout new_game is missing", 4);
    return;
  }
  Value abValue;
  if (context_.abTester)
    abValue = field(field(context_.abTester->getAttributes("buttons", "newgame"), "order"), "value");
  const Value order = buttonOrder(abValue);
  filler_ = std::make_unique<SceneFiller>(context_.ui.ui, frames, view.get());
  // Must come after the filler is made, since it registers on filler_, and before createElements
  // builds the buttons.
  registerControls();
  filler_->createElements(order);
  // The bottom button of the card carries the card's closing picture.
  for (const char* group : {"btnRandomGroup", "btnFacebookGroup"}) {
    // With "A" the shadow group is btnFacebookGroup, so that group shows its "_bottom" picture and
    // hides "_middle", while btnRandomGroup does the reverse.
    const bool bottom = order["group_shadow"] == group;
    if (engine::DisplayObject* middle = filler_->getElement(std::string(group) + "_middle"))
      middle->alpha = bottom ? 0 : 1;
    if (engine::DisplayObject* closing = filler_->getElement(std::string(group) + "_bottom"))
      closing->alpha = bottom ? 1 : 0;
    if (abValue != "A") continue;
    // Only "A" moves the groups. A group whose frame has no numeric y_B keeps the y it already
    // has.
    if (engine::Group* g = filler_->getGroup(group)) g->y = layoutNumber(group, "y_B", g->y);
  }
}

void NewGame::achieveGoal() const {
  if (context_.abTester) context_.abTester->achieveGoal(kGoal);
}

void NewGame::registerControls() {
  SceneFiller& f = *filler_;
  std::weak_ptr<bool> alive = alive_;
  f.registerEvent("btnRandom", "onClick", [this](const UiEvent& e) {
    context_.ui.playSound("buttonDown");
    achieveGoal();
    // The overlay is shown before the request and hidden by createGame's result handlers, on
    // success and on failure.
    if (loading_) loading_->show();
    context_.analytics.designEvent("New game:Random");
    startMatch("random", {}, e.release);
  });
  f.registerEvent("btnFacebook", "onClick", [this, alive](const UiEvent& e) {
    achieveGoal();
    // Copied out of the event, because the connection step may finish after this handler has
    // returned.
    auto release = e.release;
    if (!context_.connection) {
      if (release) release();
      return;
    }
    Player& player = context_.player;
    Promise(context_.ui.ui.app.loop(), facebookConnect([&player] { return player.isFacebookConnected(); },
                                                       *context_.connection, context_.ui.ui.log))
        .and_then(
            [this, alive, release](Deferred, const Values&) {
              if (!alive.expired()) onFacebookButton(release);
            },
            [release](Deferred, const Values&) {
              if (release) release();
            });
  });
  f.registerEvent("btnRecherche", "onClick", [this](const UiEvent& e) {
    context_.ui.playSound("buttonDown");
    context_.analytics.designEvent("New game:Search");
    auto release = e.release;
    // A show that returns nothing is taken as a popup that did not open. Its callback cannot be
    // counted on then, so the button is let go here.
    if (!context_.popups || !context_.popups->show("user_search_popup", Value::object(), [release](const Values&) {
          if (release) release();
        })) {
      if (release) release();
    }
  });
  f.registerEvent(kInvite, "onClick", [this](const UiEvent& e) {
    openInvitations();
    if (e.release) e.release();
  });
  f.registerEvent("BtnInviteFriendsTopbar", "onRelease", [this](const UiEvent&) { openInvitations(); });
  f.registerEvent("touchzone_invite", "onClick", [this](const UiEvent&) { openInvitations(); });
  f.registerEvent("touchzone_back", "onClick", [this](const UiEvent&) {
    if (loading_) loading_->hide();
    context_.scenes.switchScene("home", 0);
  });
}

void NewGame::openInvitations() {
  context_.ui.playSound("buttonDown");
  context_.scenes.switchScene("invit_friend", "slideLeft");
}

void NewGame::buildFriends() {
  if (!filler_) return;
  Screens& screens = context_.ui.ui.screens;
  GroupEntry* scroll = filler_->getGroupEntry(kScroll);
  Value* cells = screens.getFrameGroup(kFriendsLayout);
  const Value* frame = screens.findFrame(kFriendsLayout, kFriendsLayout);
  const Value rows = friendRows(context_.player.friends, context_.ui.ui.texts);
  // An empty friend list and missing layout data take the same way out: the category group is made
  // invisible and the invite button moves to that group's y_empty.
  if (scroll && cells && frame && !rows.empty()) {
    grid_ = SpecialGrid::create(context_.ui.ui, *frame, cells, scroll->container());
    grid_->init(rows);
    // rows is captured by value, so a tap refers to the list as it was drawn even if the player's
    // friends change later. Cells count from 1: cell 1 is rows[0], and numbers outside 1 to
    // rows.size() are ignored.
    grid_->onClick([this, rows](int cell, const engine::TapEvent&) {
      if (cell < 1 || cell > static_cast<int>(rows.size())) return;
      if (loading_) loading_->show();
      context_.analytics.designEvent("New game:Challenge a friend");
      startMatch("friend", rows[cell - 1]["objectId"].get<std::string>(), nullptr);
    });
    // The layout's y of the invite button serves as the gap below the last row here, not as a
    // position.
    placeInvite(grid_->getBottom() + layoutNumber(kInvite, "y"));
  } else {
    if (engine::Group* group = filler_->getGroup("category_group")) group->alpha = 0;
    placeInvite(layoutNumber("category_group", "y_empty"));
  }
}

// Puts the invite button at y, its shadow at the button's lower edge and the end of the scroll
// area 60 further down. With y 300 and a height of 80, the shadow goes to 380 and the scroll
// height becomes 440.
void NewGame::placeInvite(double y) {
  engine::DisplayObject* invite = elementOrGroup(*filler_, kInvite);
  if (!invite) return;
  invite->y = y;
  const double height = invite->contentBounds().height();
  if (engine::DisplayObject* shadow = filler_->getElement(kInviteShadow)) shadow->y = y + height;
  if (GroupEntry* scroll = filler_->getGroupEntry(kScroll); scroll && scroll->scroll.get()) {
    engine::ScrollView* view = scroll->scroll.get();
    view->setScrollHeight(y + height + 60);
    // Lays the content out again with the rows in it.
    view->setProperty("height", view->viewHeight());
  }
}

// Wraps the match creation in an executor that settles its step only after the overlay is hidden
// and the error popups are dealt with. If the scene is gone by then, the result is passed on
// without touching the scene's members or showing a message.
Executor NewGame::createGame(const std::string& kind, const std::string& userId) {
  Player& player = context_.player;
  Scenes& scenes = context_.scenes;
  MatchCreation creation({.loop = context_.ui.ui.app.loop(),
                          .log = context_.ui.ui.log,
                          .scenes = &scenes,
                          .refresh = player.refresh(),
                          .games = player.games,
                          .player = player,
                          .mayLaunch = [&scenes] { return scenes.currentScene() == kName; }});
  Executor create = creation.createGame(kind, userId);
  std::weak_ptr<bool> alive = alive_;
  return [this, alive, create](Deferred step, const Values&) {
    Promise(context_.ui.ui.app.loop(), create)
        .and_then(
            [this, alive, step](Deferred, const Values& launched) {
              if (!alive.expired() && loading_) loading_->hide();
              step.successWith(launched);
            },
            [this, alive, step](Deferred, const Values& error) {
              if (alive.expired()) {
                step.failWith(error);
                return;
              }
              if (loading_) loading_->hide();
              noLives(step, error);
            });
  };
}

void NewGame::noLives(Deferred step, const Values& error) {
  // The first value of a rejection is the error record; an empty rejection gives a null record.
  const Value record = error.empty() ? Value() : error.front();
  PopupManager* popups = context_.popups;
  if (!popups) {
    step.failWith(error);
    return;
  }
  const ErrorMessage message = getErrorMessage(context_.ui.ui.log, record);
  // Only code kNoLives (301) leads on to the lives popup. For other errors the step fails when the
  // error popup calls back.
  if (message.error_code != kNoLives) {
    popups->showError(record, "generic", "", [step, error] { step.failWith(error); });
    return;
  }
  const TextSource* texts = context_.ui.ui.texts;
  const Value data = {{"popup_logo", "assets/popups/small_popup/no_life/illu_plusdevies.png"},
                      {"popup_txt", textOf(texts, "error_no_more_lives")},
                      {"btn_txt", "popup_ok"},
                      {"color", "green"}};
  std::weak_ptr<bool> alive = alive_;
  engine::Loop& loop = context_.ui.ui.app.loop();
  // Captures the manager and the loop but not this, so the sequence does not depend on the scene
  // still existing. The step fails only after the lives popup calls back, or at once if that popup
  // cannot be opened.
  popups->show("message", data, [popups, &loop, step, error](const Values&) {
    loop.performWithDelay(kLivesPopupDelayMs, [popups, step, error] {
      if (!popups->switchPopup("get_lives", Value::object(), [step, error](const Values&) { step.failWith(error); }))
        step.failWith(error);
    });
  });
}

void NewGame::startMatch(const std::string& kind, const std::string& userId, std::function<void()> done) {
  // Used for both outcomes, so done also runs after a failure, once noLives has failed the step.
  // done may be empty, as it is for a tap on a friend row.
  auto finish = [done](Deferred, const Values&) {
    if (done) done();
  };
  Promise(context_.ui.ui.app.loop(), createGame(kind, userId)).and_then(finish, finish);
}

void NewGame::onFacebookButton(std::function<void()> done) {
  context_.ui.playSound("buttonDown");
  // Asked again here even though btnFacebook runs the connection step first, since this method is
  // public and can be called without that step.
  if (!context_.player.isFacebookConnected()) {
    const TextSource* texts = context_.ui.ui.texts;
    const Value data = {{"popup_logo", "assets/popups/small_popup/connexion/illu_connexion.png"},
                        {"popup_txt", textOf(texts, "popup_not_ready_yet")},
                        {"btn_txt", "popup_ok"},
                        {"color", "green"}};
    if (!context_.popups || !context_.popups->switchPopup("message", data, [done](const Values&) {
          if (done) done();
        })) {
      if (done) done();
    }
    return;
  }
  if (!context_.playingFriends) {
    if (done) done();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  context_.playingFriends([this, alive, done](bool isError, const Value& list) {
    if (alive.expired()) return;
    if (isError) {
      // The player may try again once the message has gone.
      if (context_.popups)
        context_.popups->showError(list.is_object() ? list : Value{{"code", -4}}, "generic", "", done);
      else if (done)
        done();
      return;
    }
    context_.analytics.designEvent("New game:Facebook Friends");
    // An answer that is not an array counts as having no friends.
    if (list.is_array() && !list.empty())
      showPlayingFriends(done);
    else
      hasNoPlayingFriends(done);
  });
}

void NewGame::showPlayingFriends(std::function<void()> done) {
  const Value data = {{"_frameGroup", "popup_newgame_invite_friends"},
                      {"_listGroup", "newgame_invite_popup_friendlist"},
                      {"_popupType", toInt(PopupTypes::RADIO)},
                      {"_searchMethod", toInt(SearchMethods::DEFY_FB_FRIEND)},
                      {"popup_title", "challenge_friend"},
                      {"label_facebook_btn", "invit"},
                      {"alpha_coeur", 0}};
  // done goes to the popup's callback, or runs right here when there is no manager or the popup
  // does not open.
  if (!context_.popups || !context_.popups->switchPopup("searchable_popup", data, [done](const Values&) {
        if (done) done();
      })) {
    if (done) done();
  }
}

void NewGame::hasNoPlayingFriends(std::function<void()> done) {
  PopupManager* popups = context_.popups;
  if (!popups) {
    if (done) done();
    return;
  }
  const TextSource* texts = context_.ui.ui.texts;
  const Value data = {{"popup_logo", "assets/popups/small_popup/no_friends/illu_no_friends.png"},
                      {"popup_txt", textOf(texts, "error_fb_no_friends")},
                      {"btn_txt", "invit"},
                      {"color", "green"}};
  auto popup = popups->show("message", data, [done](const Values&) {
    if (done) done();
  });
  // Its button goes on to the invitations instead of only closing.
  if (auto* message = dynamic_cast<MessagePopup*>(popup.get())) {
    message->callback = [popups] {
      const Value invite = {{"_frameGroup", "lives_popup_search"},
                            {"_listGroup", "lives_popup_friendlist"},
                            {"_popupType", toInt(PopupTypes::SELECT)},
                            {"_searchMethod", toInt(SearchMethods::INVITE_FB_FRIENDS)},
                            {"popup_title", "invit_friend"},
                            {"label_facebook_btn", "invit"},
                            {"alpha_coeur", 0}};
      popups->switchPopup("searchable_popup", invite);
    };
  }
}

void NewGame::inviteFriend(const std::string& userId) {
  // Without the player's own objectId there is nothing to link from, so no request is sent.
  if (!context_.backend || !context_.player.objectId) return;
  const std::string me = *context_.player.objectId;
  const Value payload = {{"user1", {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", me}}},
                         {"user2", {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", userId}}},
                         {"ACL", {{me, {{"write", true}, {"read", true}}}}}};
  Log& log = context_.ui.ui.log;
  // Captures the log and not this, so an answer may arrive after the scene is gone. Only code 142
  // is written to the log; other results are ignored.
  context_.backend->request("friends/add", payload, [&log](bool isError, const Value& data) {
    if (isError && field(data, "code") == 142) log.write("NEWGAME", "Friend link refused: " + data.dump(), 3);
  });
}

}  // namespace vantrel
