#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/promise.hpp"
#include "core/value.hpp"

namespace vantrel {

// What the app shell calls of the services that later folders build (the popup
// manager and overlays in ui/, the backend client in online/, the player and the
// achievements in model/). Each real service implements its interface; until it
// lands, start-up installs its own minimal one (core/startup_views.*).

// The popup manager and the loading overlay.
class PopupHooks {
 public:
  virtual ~PopupHooks() = default;
  // Closes the current popup; true when there was one (the back key then stops there).
  virtual bool backKey() = 0;
  virtual void closeCurrentPopup() = 0;
  // Opens a registered popup with its data; onHidden runs once it has closed.
  virtual void open(const std::string& name, const Value& data, std::function<void(const Values&)> onHidden) = 0;
  // The message popup for an error record, with the text shown when no code matches.
  virtual void showError(const Value& error, const std::string& family, const std::string& fallbackText) = 0;
  // Hides the loading overlay shown last, when one is up.
  virtual void closeLoadingOverlay() = 0;
};

// The splash overlay of the start.
class SplashHooks {
 public:
  virtual ~SplashHooks() = default;
  virtual void show() = 0;  // at full opacity at once, above everything
  virtual void hide() = 0;  // a short fade; nothing when already hidden
  virtual bool isVisible() const = 0;
};

// What screens ask of the achievements; without them nothing moves.
class AchievementHooks {
 public:
  virtual ~AchievementHooks() = default;
  virtual bool unlock(const std::string& name) = 0;
  virtual void increaseValue(const std::string&, long long) {}
  // Shows the first waiting banner when none is on screen.
  virtual void launchQueue() {}
  // Fades out the banner on screen.
  virtual void hideNotifications() {}
  // After each round whose result was uploaded.
  virtual void finishRound() {}
};

// What start-up reads and sets of the player.
class PlayerHooks {
 public:
  virtual ~PlayerHooks() = default;
  virtual std::string lang() const = 0;
  virtual bool isFacebookConnected() const = 0;
  virtual void setFacebookConnected(bool connected) = 0;
  // The player's and its profile's backend id.
  virtual void setObjectId(const std::string& objectId) = 0;
  virtual void setUseFacebookPicture(bool use) = 0;
  virtual void setApplicationStarted(bool started) = 0;
  // The social log-in stage: success(credentials, viaSocialNetwork) or fail(error).
  virtual Executor facebookLogin() = 0;
};

// What start-up asks of the backend client.
class BackendHooks {
 public:
  virtual ~BackendHooks() = default;
  virtual void setUserId(const std::string& objectId) = 0;
  // A stage that installs the session token and checks it.
  virtual Executor checkToken(const std::string& sessionToken, const std::string& objectId) = 0;
  // Ends the deferred with success(answer) or fail(error record).
  virtual void promiseRequest(Deferred deferred, const std::string& name, const Value& payload) = 0;
};

// Non-owning unless start-up made them; any may be missing in a test.
struct ShellHooks {
  std::shared_ptr<PopupHooks> popups;
  std::shared_ptr<SplashHooks> splash;
  std::shared_ptr<AchievementHooks> achievements;
  std::shared_ptr<PlayerHooks> player;
  std::shared_ptr<BackendHooks> backend;
};

}  // namespace vantrel
