#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/shell_hooks.hpp"
#include "engine/display/display_object.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/ui_context.hpp"

namespace vantrel {

struct Services;

// The start-up splash: shown at once above everything, faded out in 200 ms; kept
// for the whole run so that it can be shown again.
class SplashScreenPopup {
 public:
  static constexpr double kFadeMs = 200;
  // The shortest time it is on screen when start-up lets it go, as for the loading overlay.
  static constexpr double kMinimumMs = 200;

  explicit SplashScreenPopup(const UiContext& ui, engine::Group* parentGroup = nullptr);
  ~SplashScreenPopup();
  SplashScreenPopup(const SplashScreenPopup&) = delete;
  SplashScreenPopup& operator=(const SplashScreenPopup&) = delete;

  void create(engine::Group* parentGroup);
  // False when already shown (it is still brought to the front).
  bool show();
  // False when not shown.
  bool hide();
  // Start-up's hide: the splash first waits until the first scene is on screen and
  // it has itself been drawn for kMinimumMs, then fades. False when not shown or
  // already waiting.
  bool hideWhenReady();

  std::shared_ptr<engine::Group> group;
  std::unique_ptr<SceneFiller> sceneFiller;
  bool active = false;
  // Whether the first scene is on screen; none: nothing to wait for.
  std::function<bool()> sceneReady;

 private:
  void watchFrames();
  void stopWatching();

  UiContext ui_;
  engine::ListenerId frames_ = 0;
  std::optional<double> drawnAt_;  // the first frame drawn since show
  bool leaving_ = false;
};

// What start-up sees of the splash.
class SplashScreenHooks final : public SplashHooks {
 public:
  explicit SplashScreenHooks(std::shared_ptr<SplashScreenPopup> splash) : splash_(std::move(splash)) {}
  void show() override { splash_->show(); }
  void hide() override { splash_->hideWhenReady(); }
  bool isVisible() const override { return splash_->active; }
  SplashScreenPopup& splash() { return *splash_; }

 private:
  std::shared_ptr<SplashScreenPopup> splash_;
};

// Start-up step: builds the splash and installs it in the shell.
void installSplashScreen(Services& s);

}  // namespace vantrel
