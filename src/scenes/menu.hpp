#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/scene/scene_library.hpp"
#include "scenes/menu_context.hpp"
#include "scenes/menu_scene_switch.hpp"

namespace vantrel {

class LoadingPopup;
class SceneFiller;

// The start screen of a signed-out player: sign in through the social network,
// create an account, sign in with one ("login"), or replay the tutorial. Every
// showing logs the device out of the social network; a session file then leads
// straight to "home", a player still marked as social goes through the social
// sign-in again, and a showing from the tutorial makes the replay bubble bounce.
class Menu final : public engine::Scene {
 public:
  static constexpr const char* kName = "menu";
  static constexpr const char* kLayout = "menu";
  static constexpr const char* kBubbleGroup = "bulle_group";
  static constexpr double kBounceMs = 375;
  // The overlay of a social sign-in goes after this even when the network never answers.
  static constexpr double kSocialCapMs = 5000;
  static constexpr const char* kServerLogo = "assets/popups/small_popup/connexion/illu_connexion.png";

  explicit Menu(MenuContext context);
  ~Menu() override;

  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  // Phase "will": the tuto flag from the parameters, or the bubble removed for good.
  void manageGoTuto(const engine::SceneEvent& event);
  // One bounce down and up; the next starts while the bubble and its frame exist.
  void animateBulleTuto();
  // The social sign-in; release (the button's) is called at once.
  void socialSignIn(std::function<void()> release);
  // Debug builds: the other backend's key pair for the next init.
  void switchParseServer(std::function<void()> release);

  bool tutoFlag() const { return tuto_; }
  bool pending() const { return pending_; }
  SceneFiller* filler() const { return filler_.get(); }
  LoadingPopup& overlay() { return *overlay_; }

 private:
  void registerControls();
  // False when there is no usable session file (an unusable one is removed).
  bool reconnectFromSessionFile();
  void signInFailed(const Value& error);
  std::string cookiePath() const;

  MenuContext context_;
  std::unique_ptr<LoadingPopup> overlay_;
  std::unique_ptr<SceneFiller> filler_;
  MenuSceneSwitch switch_;
  bool tuto_ = false;
  bool pending_ = false;
  engine::TimerId socialCap_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
