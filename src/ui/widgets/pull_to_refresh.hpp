#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/anim/easing.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "ui/layout/scene_filler.hpp"

namespace vantrel {

// Pull a scroll view down past its top and let go to refresh it: spinners
// from a small layout turn until the owner's `done`.
class PullToRefresh : public std::enable_shared_from_this<PullToRefresh> {
 public:
  struct Options {
    double neutralPosition = 0;
    double refreshThreshold = 50;
    double refreshingPosition = 60;
    engine::EasingFunction startTransition = engine::easing::linear;
    engine::EasingFunction endTransition = engine::easing::linear;
    std::string screenName = "pull_to_refresh";
    // The app-wide flag kept in step with refreshing() (the utilities' `refreshing`), if any.
    bool* appRefreshing = nullptr;
  };
  using Callback = std::function<void(std::function<void()> done)>;
  static constexpr double kScrollTime = 200;
  static constexpr double kCancelIgnoreMs = 1000;

  // entry: the scene filler's scroll view entry, whose onScroll it takes.
  static std::shared_ptr<PullToRefresh> create(const UiContext& ui, GroupEntry& entry, Options options,
                                               Callback callback);
  ~PullToRefresh();
  PullToRefresh(const PullToRefresh&) = delete;
  PullToRefresh& operator=(const PullToRefresh&) = delete;

  void init();
  void refresh();
  void cancel();
  void keepUp();
  void goNeutral(std::function<void()> onDone = {}, double time = kScrollTime);
  void destroyContent();
  void postRefresh();

  bool refreshing() const { return refreshing_; }
  bool canceled() const { return canceled_; }
  bool needToReload() const { return needToReload_; }
  bool goingNeutral() const { return goingNeutral_; }
  double scrollTime() const { return kScrollTime; }
  SceneFiller* sceneFiller() const { return sceneFiller_.get(); }

 private:
  PullToRefresh(const UiContext& ui, GroupEntry& entry, Options options, Callback callback);
  void onScroll(const engine::ScrollEvent& event);
  void scrollUp();
  void setRefreshing(bool on);
  void spinners(bool start);

  UiContext ui_;
  GroupEntry& entry_;
  engine::Handle<engine::ScrollView> scrollview_;
  Options options_;
  Callback callback_;
  Value* layout_ = nullptr;
  std::unique_ptr<SceneFiller> sceneFiller_;
  bool refreshing_ = false, canceled_ = false, needToReload_ = false, goingNeutral_ = false;
  double lastCancel_ = 0;
  unsigned run_ = 0;  // numbers each refresh, so a late `done` finds out it is stale
};

}  // namespace vantrel
