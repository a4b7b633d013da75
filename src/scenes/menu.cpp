/*
 * Runs the start screen, where a signed-out player picks a way in. create() builds the layout
 * through filler_ and wires the buttons; show() then tries the saved session, the social sign-in
 * and the tutorial bubble in that order and takes the first that applies. Without a layout filler_
 * stays null, which the later steps test for. The promise and bubble callbacks can come after the
 * scene is gone, so they test alive_ before touching it.
 */
#include "scenes/menu.hpp"

#include "core/keys_manager.hpp"
#include "core/log.hpp"
#include "engine/anim/transitions.hpp"
#include "engine/app.hpp"
#include "engine/io/files.hpp"
#include "engine/plugins/analytics.hpp"
#include "model/player.hpp"
#include "online/server_api.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/popup/loading_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

bool nonEmptyText(const Value& v) { return v.is_string() && !v.get_ref<const std::string&>().empty(); }

}  // namespace

// Members initialise in declaration order, so context_ is filled before overlay_ and switch_ read
// it. They must read the member, since the parameter has been moved from.
Menu::Menu(MenuContext context)
    : context_(std::move(context)),
      overlay_(std::make_unique<LoadingPopup>(context_.popups)),
      switch_(context_.ui.app.loop(), context_.scenes, kName) {}

Menu::~Menu() {
  *alive_ = false;
  // The cap's callback uses this without testing alive_, so the timer must not outlive the scene.
  context_.ui.app.loop().cancel(socialCap_);
  if (filler_) {
    // The transition has to stop while the filler can still look the group up, hence before
    // destroy().
    if (engine::Group* bubble = filler_->getGroup(kBubbleGroup)) context_.ui.app.transitions().cancel(bubble);
    filler_->destroy();
  }
}

void Menu::create(const engine::SceneEvent&) {
  Value* frames = context_.ui.screens.getFrameGroup(kLayout);
  // Returning here also skips the back-key subscription and the buttons, and show() later stops at
  // its filler_ test.
  if (!frames) {
    context_.log.write("MENU", "The layout menu is missing", 4);
    return;
  }
  filler_ = std::make_unique<SceneFiller>(context_.ui, frames, view.get());
  context_.keys.subscribe(
      kName,
      [this] {
        if (context_.exitGame) context_.exitGame();
      },
      alive_);
  if (truthy(field(context_.config, "debug"))) {
    filler_->registerEvent("change_parse_srv", "onClick", [this](const UiEvent& e) { switchParseServer(e.release); });
  }
  registerControls();
  filler_->createElements();
}

void Menu::registerControls() {
  filler_->registerEvent("replay_touchzone", "onClick", [this](const UiEvent&) {
    switch_.go("tutorial", 0, Value{{"stepTuto", 1}});
  });
  filler_->registerEvent("buttonConnectFb", "onClick", [this](const UiEvent& e) {
    overlay_->show();
    // Init comes before the sign-in so that its request uses a key pair chosen just before with
    // switchParseServer.
    context_.backend.init();
    socialSignIn(e.release);
  });
  filler_->registerEvent("buttonCreateAccount", "onClick", [this](const UiEvent& e) {
    if (context_.playSound) context_.playSound("buttonDown");
    switch_.go("create_account");
    if (e.release) e.release();
  });
  filler_->registerEvent("buttonAlreadyRegistered", "onRelease", [this](const UiEvent&) {
    if (context_.playSound) context_.playSound("buttonDown");
    switch_.go("login");
  });
}

// Called for both phases: "will" settles tuto_ before "did" reads it, and the logout happens in
// each. The sign-in attempts wait for "did". A usable session file wins over the social flag, so
// two sign-ins never start from one showing.
void Menu::show(const engine::SceneEvent& event) {
  if (event.phase == "will") manageGoTuto(event);
  // A device left signed in to the social network would sign the next player in as the last one.
  context_.player.social().logout();
  if (event.phase != "did" || !filler_) return;
  if (reconnectFromSessionFile()) return;
  if (context_.player.isFacebookConnected()) {
    socialSignIn(nullptr);
  } else if (tuto_) {
    animateBulleTuto();
  }
}

// Leaving the menu inits the backend too, so a switched key pair also reaches players who go on to
// another form instead of the social button.
void Menu::hide(const engine::SceneEvent& event) {
  if (event.phase == "will") context_.backend.init();
}

// With parameters only the flag changes: {"tuto": true} sets it and the bubble stays. Without them
// tuto_ keeps its earlier value and the bubble goes; its transition is cancelled first so that
// nothing keeps moving a removed group.
void Menu::manageGoTuto(const engine::SceneEvent& event) {
  // Scenes opened without parameters are handed an empty record.
  if (event.params.is_object() && !event.params.empty()) {
    tuto_ = truthy(field(event.params, "tuto"));
    return;
  }
  if (!filler_) return;
  if (engine::Group* bubble = filler_->getGroup(kBubbleGroup)) {
    context_.ui.app.transitions().cancel(bubble);
    bubble->removeSelf();
  }
}

// Falls to y_down in 375 ms and rises back to y in another 375, so a bounce takes 750 ms. inSine
// ends fast and outSine starts fast, which puts the top speed at the bottom. The rise ends by
// calling this method again, which looks up the bubble and frame afresh; if either is missing, or
// a y is not a number, the cycle stops.
void Menu::animateBulleTuto() {
  engine::Group* bubble = filler_ ? filler_->getGroup(kBubbleGroup) : nullptr;
  const Value* frame = context_.ui.screens.findFrame(kBubbleGroup, kLayout);
  if (!bubble || !frame) return;
  const Value& down = field(*frame, "y_down");
  const Value& up = field(*frame, "y");
  if (!down.is_number() || !up.is_number()) return;
  auto target = bubble->shared_from_this();
  std::weak_ptr<engine::DisplayObject> weak = target;
  engine::TransitionParams fall;
  fall.time = kBounceMs;
  fall.easing = engine::easing::inSine;
  fall.properties["y"] = down.get<double>();
  fall.onComplete = [this, weak, top = up.get<double>(), alive = std::weak_ptr<bool>(alive_)] {
    auto group = weak.lock();
    if (alive.expired() || !group || group->isRemoved()) return;
    engine::TransitionParams rise;
    rise.time = kBounceMs;
    rise.easing = engine::easing::outSine;
    rise.properties["y"] = top;
    rise.onComplete = [this, alive] {
      if (!alive.expired()) animateBulleTuto();
    };
    context_.ui.app.transitions().to(group, std::move(rise));
  };
  context_.ui.app.transitions().to(target, std::move(fall));
}

std::string Menu::cookiePath() const {
  const Value& path = field(field(context_.config, "player"), "cookiePath");
  return nonEmptyText(path) ? path.get<std::string>() : "connection_cookie.json";
}

bool Menu::reconnectFromSessionFile() {
  const std::string name = cookiePath();
  const auto text = context_.files.read(name, engine::Folder::Documents);
  if (!text) return false;
  // Parsing with exceptions off turns broken JSON into a discarded value, which fails is_object()
  // and is treated like a record without a token.
  const Value record = Value::parse(*text, nullptr, false);
  if (!record.is_object() || !nonEmptyText(field(record, "sessionToken")) || !nonEmptyText(field(record, "objectId"))) {
    // As start-up does: a file that holds no session is no session.
    context_.log.write("MENU", "The saved session is unusable: removed", 3);
    context_.files.remove(name, engine::Folder::Documents);
    return false;
  }
  overlay_->show();
  // Home opens before getInfo has answered. The same handler serves success and failure, so the
  // overlay comes down either way.
  switch_.go("home", 0);
  // The overlay stays above home until the session is installed (or the player reset).
  auto hideOverlay = [this, alive = std::weak_ptr<bool>(alive_)](Deferred, const Values&) {
    if (!alive.expired()) overlay_->hide();
  };
  Promise(context_.ui.app.loop(), [this, record](Deferred d, const Values&) {
    context_.player.signIn().getInfo(record, d);
  }).and_then(hideOverlay, hideOverlay);
  // Tells show() to stop, even though the outcome of getInfo is still open.
  return true;
}

// Chains three steps: the social login gives credentials, the backend exchanges them for a
// session, and loggedIn installs it before home opens. A refusal at the first step only hides the
// overlay; failures in the later two are shown through signInFailed. release may be null, as when
// show() starts this without a button.
void Menu::socialSignIn(std::function<void()> release) {
  pending_ = true;
  if (context_.playSound) context_.playSound("buttonDown");
  if (release) release();
  // A second attempt needs its own full wait. With attempts at 0 and 4000 ms, the first timer
  // would otherwise hide the second's overlay at 5000 instead of 9000.
  context_.ui.app.loop().cancel(socialCap_);
  socialCap_ = context_.ui.app.loop().performWithDelay(kSocialCapMs, [this] {
    socialCap_ = 0;
    // Covers only the wait for facebookLogin: once credentials arrive pending_ is false and the
    // later steps hide the overlay. The timer does not stop the chain.
    if (pending_) overlay_->hide();
  });
  std::weak_ptr<bool> alive = alive_;
  auto failed = [this, alive](Deferred, const Values& error) {
    if (!alive.expired()) signInFailed(error.empty() ? Value() : error[0]);
  };
  Promise(context_.ui.app.loop(), context_.player.facebookLogin())
      .and_then(
          [this, alive](Deferred d, const Values& v) {
            if (alive.expired()) return;
            pending_ = false;
            const Value credentials = v.empty() ? Value::object() : v[0];
            // The second value picks the request: {credentials, true} sends "facebook_connect",
            // while {credentials} alone sends "connect".
            const bool isSocial = v.size() > 1 && truthy(v[1]);
            context_.backend.promiseRequest(d, isSocial ? "facebook_connect" : "connect", credentials);
          },
          [this, alive](Deferred, const Values&) {
            // Refused or cancelled: the menu stays as it was, without a message.
            if (!alive.expired()) overlay_->hide();
          })
      .and_then(
          [this, alive](Deferred d, const Values& v) {
            if (alive.expired()) return;
            // Set only after the backend has accepted the credentials, so a refused request leaves
            // both flags as they were.
            context_.player.setFacebookConnected(true);
            context_.player.setUseFacebookPicture(true);
            context_.player.signIn().loggedIn(v.empty() ? Value::object() : v[0], d);
          },
          failed)
      .and_then(
          [this, alive](Deferred, const Values&) {
            if (alive.expired()) return;
            context_.log.write("MENU", "Login callback");
            context_.analytics.designEvent("Login:Facebook");
            overlay_->hide();
            // A sign-in that ends after the overlay gave up leaves a player who moved on where they are.
            switch_.go("home");
          },
          failed);
}

void Menu::signInFailed(const Value& error) {
  context_.log.write("CONNECT", "failed " + error.dump());
  overlay_->hide();
  context_.popups.showError(error, "generic", "error_login_failed");
}

void Menu::switchParseServer(std::function<void()> release) {
  context_.log.write("MENU", "Change parse key");
  // Anything but "prod" counts as not prod, so "dev" and a missing entry both switch to "prod".
  // The choice is written into the shared config, where other holders of that reference see it
  // too.
  const bool wasProd = field(context_.config, "parseServer") == "prod";
  const std::string server = wasProd ? "dev" : "prod";
  context_.config["parseServer"] = server;
  const Value& pair = field(field(context_.config, "parse"), server);
  auto text = [&pair](const char* key) {
    const Value& v = field(pair, key);
    return v.is_string() ? v.get<std::string>() : std::string();
  };
  // Taken from the next init (the social button and the menu's hide both init).
  context_.backend.changeParseKey(text("appId"), text("apiKey"));
  const Value data = {{"popup_logo", kServerLogo},
                      {"popup_txt", "Nouveau serveur Parse: " + server},
                      {"btn_txt", "popup_ok"},
                      {"color", "green"}};
  // The button is released from the popup's callback, not at once as in socialSignIn.
  context_.popups.show("message", data, [release](const Values&) {
    if (release) release();
  });
}

}  // namespace vantrel
