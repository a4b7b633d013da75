/*
 * Gives start-up something to run against: a player read from a saved profile, a backend that
 * refuses requests, popups that go to the log, a splash overlay and a placeholder scene. Log-in
 * and backend calls report through a Deferred, and their failures are posted on the loop instead
 * of being raised inside the call. The views keep references to the loop, log, config or app they
 * are given, so those must outlive them. The splash cycles between show() and hide(), and show()
 * may start it again.
 */
#include "core/startup_views.hpp"

#include <cctype>
#include <cstdlib>

#include "core/file_utils.hpp"
#include "core/font_distributor.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"

namespace vantrel {

namespace {

// A missing key and a value of another type both give an empty string, so callers need one
// emptiness test.
std::string configText(const Value& record, const char* key) {
  const Value& v = field(record, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace

// ---- player -----------------------------------------------------------------

std::string StartupPlayer::deviceLanguage(const Value& config) {
  // The first variable that is set and not empty decides; later ones are not consulted even if it
  // names no language.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    const std::string text = value;
    // Two lowercase letters count when no third letter follows: "en_US.UTF-8" gives "en", while
    // "fil_PH" is rejected and falls through to defaultLang, then "en".
    if (text.size() >= 2 && std::islower(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])) &&
        (text.size() == 2 || !std::isalpha(static_cast<unsigned char>(text[2])))) {
      return text.substr(0, 2);
    }
    break;  // "C", "POSIX": no language
  }
  const std::string fallback = configText(config, "defaultLang");
  return fallback.empty() ? "en" : fallback;
}

StartupPlayer::StartupPlayer(engine::Loop& loop, const engine::Files& files, const Value& config)
    : loop_(loop), config_(config), lang_(deviceLanguage(config)) {
  const Value& player = field(config, "player");
  const std::string path = configText(player, "profilePath");
  // Without a readable profile, the device language and the unconnected flag stay as initialised.
  if (const auto saved = loadJSON(files, path.empty() ? "player_profile.json" : path)) {
    if (const Value& lang = field(*saved, "lang"); lang.is_string() && !lang.get<std::string>().empty()) {
      lang_ = lang.get<std::string>();
    }
    facebookConnected_ = truthy(field(*saved, "isFacebookConnected"));
  }
}

// The executor captures this, so the player must still exist when it runs. The simulator branch
// answers inside the call, the other one through the loop, so callers must cope with both timings.
Executor StartupPlayer::facebookLogin() {
  return [this](Deferred deferred, const Values&) {
    const Value& config = config_;
    if (truthy(field(config, "simulator"))) {
      const Value& account = field(config, "simulatorAccount");
      deferred.success(Value{{"username", field(account, "username")}, {"password", field(account, "password")}},
                       false);
      return;
    }
    // No social-network client on this platform yet: a refused log-in.
    loop_.post([deferred] { deferred.fail(Value{{"isError", true}, {"type", "login"}}); });
  };
}

// ---- backend ----------------------------------------------------------------

Executor StartupBackend::checkToken(const std::string& sessionToken, const std::string& objectId) {
  // Token flag and user id change as soon as this is called, before the returned executor runs.
  hasToken_ = !sessionToken.empty();
  userId_ = objectId;
  return [this](Deferred deferred, const Values&) { loop_.performWithDelay(1, [deferred] { deferred.success(); }); };
}

void StartupBackend::promiseRequest(Deferred deferred, const std::string& name, const Value&) {
  log_.write("SERVER", "No backend client yet for the request " + name, 2);
  // The deferred is captured by value because the posted callback outlives this call's parameters.
  loop_.post([deferred] { deferred.fail(Value{{"code", -4}, {"error", "no backend client"}}); });
}

// ---- popups -----------------------------------------------------------------

void StartupPopups::open(const std::string& name, const Value&, std::function<void(const Values&)>) {
  // The hidden callback is dropped, so nothing that waits for the popup to close will continue.
  log_.write("POPUP", "No popup manager yet to open " + name, 2);
}

void StartupPopups::showError(const Value&, const std::string&, const std::string& fallbackText) {
  log_.write("POPUP", "No popup manager yet to show: " + fallbackText, 2);
}

// ---- splash -----------------------------------------------------------------

StartupSplash::StartupSplash(engine::App& app, const Value& config) : app_(app), config_(config) {}

StartupSplash::~StartupSplash() {
  if (group_ && !group_->isRemoved()) group_->removeSelf();
}

void StartupSplash::show() {
  // A repeated show() replaces the old group, even one still fading, so two backdrops never stack
  // up.
  if (group_ && !group_->isRemoved()) group_->removeSelf();
  engine::Display& display = app_.display();
  group_ = display.newGroup();
  group_->name = "splash";
  hiding_ = false;
  const double w = display.contentWidth();
  const double h = display.contentHeight();
  auto backdrop = display.newRect(group_.get(), w / 2, h / 2, w, h);
  backdrop->name = "dark_bg";
  backdrop->setFillColor(0.09, 0.1, 0.16);
  // Touches and taps are separate events, so each needs its own listener to be swallowed.
  backdrop->addTouchListener([](const engine::TouchEvent&) { return true; });
  backdrop->addTapListener([](const engine::TapEvent&) { return true; });
  engine::TextOptions title;
  title.text = configText(config_, "appName");
  title.font = "Montserrat-Bold";
  title.fontSize = 34;
  auto text = display.newText(group_.get(), title, w / 2, h / 2);
  text->name = "splash_title";
  text->setFillColor(1, 1, 1);
  group_->toFront();
}

void StartupSplash::hide() {
  // Does nothing before the first show() or on a second hide(). Since hiding_ stays set until the
  // next show(), isVisible() turns false when the fade starts, not when it ends.
  if (!group_ || hiding_) return;
  hiding_ = true;
  engine::TransitionParams fade;
  fade.time = kFadeMs;
  fade.properties["alpha"] = 0;
  // The callback holds neither this nor a strong reference, so the splash can be destroyed or
  // shown again during the fade; it only ever removes the group it was made for.
  std::weak_ptr<engine::Group> weak = group_;
  fade.onComplete = [weak] {
    if (auto group = weak.lock(); group && !group->isRemoved()) group->removeSelf();
  };
  app_.transitions().to(group_, std::move(fade));
}

// ---- scenes -----------------------------------------------------------------

void NameScene::create(const engine::SceneEvent&) {
  engine::Display& display = display_;
  const double w = display.contentWidth();
  const double h = display.contentHeight();
  auto background = display.newRect(view.get(), w / 2, h / 2, w, h);
  background->setFillColor(0.96, 0.95, 0.92);
  engine::TextOptions label;
  label.text = name_;
  label.font = "Montserrat-Bold";
  label.fontSize = 24;
  auto text = display.newText(view.get(), label, w / 2, h / 2);
  text->name = "scene_name";
  text->setFillColor(0.15, 0.15, 0.2);
}

// Rectangles are placed by their centre. With 320 x 480 content the left bar is centred at x =
// -160 and spans -320 to 0, and the top bar is centred at y = -240 and spans -480 to 0. The
// tripled lengths make the bars overlap at the corners, leaving no gap there.
void drawLetterboxBars(engine::App& app) {
  engine::Display& display = app.display();
  const double w = display.contentWidth();
  const double h = display.contentHeight();
  struct Bar {
    double x, y, width, height;
  };
  // Wide enough for any window around the content; the content area stays clear.
  const Bar bars[] = {
      {-w / 2, h / 2, w, 3 * h}, {w * 1.5, h / 2, w, 3 * h}, {w / 2, -h / 2, 3 * w, h}, {w / 2, h * 1.5, 3 * w, h}};
  int index = 0;
  for (const Bar& bar : bars) {
    auto rect = display.newRect(nullptr, bar.x, bar.y, bar.width, bar.height);
    rect->setFillColor(0, 0, 0);
    rect->name = "letterbox_" + std::to_string(index++);
  }
}

}  // namespace vantrel
