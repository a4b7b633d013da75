#pragma once

// The start-up's own minimal views of services that later folders build: the
// player, the backend client, the popup manager, the splash overlay and the
// achievements. Each does the least start-up needs and is replaced by the real
// service when it lands (start-up then gets the real one from its builder step).

#include <memory>
#include <optional>
#include <string>

#include "core/shell_hooks.hpp"
#include "engine/display/display_object.hpp"
#include "engine/scene/scene_library.hpp"

namespace engine {
class App;
class Display;
class Files;
class Loop;
}  // namespace engine

namespace vantrel {

class Log;

// Start-up's view of the player: its language, its backend id and the social
// flag, read from "player_profile.json"; nothing is saved. The social log-in
// succeeds only in the simulator, with config simulatorAccount (this view has no
// social-network client).
class StartupPlayer final : public PlayerHooks {
 public:
  StartupPlayer(engine::Loop& loop, const engine::Files& files, const Value& config);
  std::string lang() const override { return lang_; }
  bool isFacebookConnected() const override { return facebookConnected_; }
  void setFacebookConnected(bool connected) override { facebookConnected_ = connected; }
  void setObjectId(const std::string& objectId) override { objectId_ = objectId; }
  void setUseFacebookPicture(bool use) override { useFacebookPicture_ = use; }
  void setApplicationStarted(bool started) override { applicationStarted_ = started; }
  Executor facebookLogin() override;

  const std::optional<std::string>& objectId() const { return objectId_; }
  bool applicationStarted() const { return applicationStarted_; }

  // The device language: the first two letters of LANG when they are letters, else
  // config defaultLang.
  static std::string deviceLanguage(const Value& config);

 private:
  engine::Loop& loop_;
  const Value& config_;
  std::string lang_;
  bool facebookConnected_ = false;
  bool useFacebookPicture_ = false;
  bool applicationStarted_ = false;
  std::optional<std::string> objectId_;
};

// Start-up's view of the backend client: keeps the user id, takes the session token
// on trust (as the real client does) and answers every request with a network error.
class StartupBackend final : public BackendHooks {
 public:
  StartupBackend(engine::Loop& loop, Log& log) : loop_(loop), log_(log) {}
  void setUserId(const std::string& objectId) override { userId_ = objectId; }
  Executor checkToken(const std::string& sessionToken, const std::string& objectId) override;
  void promiseRequest(Deferred deferred, const std::string& name, const Value& payload) override;

  const std::optional<std::string>& userId() const { return userId_; }
  bool hasToken() const { return hasToken_; }

 private:
  engine::Loop& loop_;
  Log& log_;
  std::optional<std::string> userId_;
  bool hasToken_ = false;
};

// Start-up's view of the popup manager: there are no popups yet, so none is ever
// open; what would open one is logged.
class StartupPopups final : public PopupHooks {
 public:
  explicit StartupPopups(Log& log) : log_(log) {}
  bool backKey() override { return false; }
  void closeCurrentPopup() override {}
  void open(const std::string& name, const Value& data, std::function<void(const Values&)> onHidden) override;
  void showError(const Value& error, const std::string& family, const std::string& fallbackText) override;
  void closeLoadingOverlay() override {}

 private:
  Log& log_;
};

// Start-up's view of the achievements when none are built: nothing moves.
class StartupAchievements final : public AchievementHooks {
 public:
  bool unlock(const std::string&) override { return false; }
};

// Start-up's view of the splash overlay: a dark full-screen backdrop with the app
// name, above everything and swallowing touches, that fades out over 200 ms.
class StartupSplash final : public SplashHooks {
 public:
  static constexpr double kFadeMs = 200;
  StartupSplash(engine::App& app, const Value& config);
  ~StartupSplash() override;
  void show() override;
  void hide() override;
  bool isVisible() const override { return group_ && !hiding_; }

 private:
  engine::App& app_;
  const Value& config_;
  std::shared_ptr<engine::Group> group_;
  bool hiding_ = false;
};

// Until its real screen exists, a scene name opens a scene that shows the name.
class NameScene final : public engine::Scene {
 public:
  NameScene(std::string name, engine::Display& display) : name_(std::move(name)), display_(display) {}
  void create(const engine::SceneEvent& event) override;

 private:
  std::string name_;
  engine::Display& display_;
};

// The four black bars outside the content area, in front of everything.
void drawLetterboxBars(engine::App& app);

}  // namespace vantrel
