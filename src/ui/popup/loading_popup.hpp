#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/promise.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

class LoadingOverlays;
class PopupManager;

// The waiting overlay: built once, invisible, at construction; shown for at least
// 200 ms; adds a long-wait text after config loading.longTimer ms. The overlays
// of one popup manager share its loading animation, and the manager knows the
// one shown last.
class LoadingPopup {
 public:
  static constexpr double kMinimumMs = 200;
  static constexpr double kFadeMs = 200;

  explicit LoadingPopup(PopupManager& manager, std::string content = "", engine::Group* parentGroup = nullptr);
  ~LoadingPopup();
  LoadingPopup(const LoadingPopup&) = delete;
  LoadingPopup& operator=(const LoadingPopup&) = delete;

  void create(engine::Group* parentGroup);
  // Keeps the screen's top bar visible; each call moves the overlay down again.
  void underTopbar();
  // False when it was already up (the minimum time then counts again from now).
  bool show(std::function<void()> onShown = nullptr, std::function<void(const Values&)> onHidden = nullptr);
  // False when nothing happened now (not shown, or deferred to the minimum time).
  bool hide();

  std::string content;
  std::shared_ptr<engine::Group> group;
  std::unique_ptr<SceneFiller> sceneFiller;
  bool active = false;
  engine::Handle<engine::DisplayObject> longLoading;
  double showMoment = 0;
  engine::TimerId lastTimer = 0;
  std::function<void()> showCallback;
  std::function<void(const Values&)> hideCallback;

 private:
  void showLongWait();

  PopupContext context_;
  LoadingOverlays& shared_;
  engine::TimerId hideTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
