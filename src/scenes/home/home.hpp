#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"
#include "engine/scene/scene_library.hpp"
#include "model/lives_countdown.hpp"
#include "scenes/home/fb_banner.hpp"
#include "scenes/home/home_list.hpp"
#include "scenes/home/home_refresh.hpp"
#include "ui/popup/popup.hpp"

namespace engine {
class Analytics;
class Native;
}  // namespace engine

namespace vantrel {

class FirstPlay;
class KeysManager;
class LoadingPopup;
class Player;
class PopupManager;
class PullToRefresh;
class SceneFiller;
class Scenes;
class ServerAPI;
class TableList;

// The hub of a signed-in player: the top bar (avatar, coins, lives and the time to
// the next life), the matches in three sections, the buttons to the other screens
// and, for a player not linked to the social network, the social banner. Built once
// per run; rebuilt whole from the player record after every refresh.
class Home final : public engine::Scene {
 public:
  static constexpr const char* kName = "home";
  static constexpr const char* kLayout = "home";
  static constexpr const char* kListLayout = "games_list";
  static constexpr const char* kList = "games_scrollview";
  static constexpr double kTapAfterPullMs = 200;

  // What the home screen uses, handed in by its factory.
  struct Context {
    PopupContext ui;  // layouts, filler, sounds
    PopupManager* popups = nullptr;
    std::shared_ptr<void> popupsOwner;  // keeps the manager up while the screen's overlay lives
    Player& player;
    Scenes& scenes;
    EventManager* events = nullptr;  // the app's lifecycle events ("system")
    KeysManager* keys = nullptr;     // the back key
    engine::Native* native = nullptr;
    engine::Analytics& analytics;
    ServerAPI* backend = nullptr;
    FirstPlay& firstPlay;
    HomeOutside outside;
  };

  explicit Home(Context context);
  ~Home() override;

  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  // Rebuilds the whole screen from the layout and the player record.
  void refresh();
  // The top-bar values, the matches list and the banner's place.
  void refresh_games_list();
  // A forced, quiet refresh; done (if any) once it is over while the screen is up.
  void pullToRefresh(std::function<void()> done = nullptr);
  // Makes sure exactly one listener of this screen hears the lives countdown.
  void launchCountdown();
  void onCountdownTick(const TimeLeft& left, bool stopped);
  // The countdown's texts for a time left (no life is added here).
  void showTimeLeft(const TimeLeft& left, bool stopped);

  // The data the screen is built with (top bar, illustration, banner, list place).
  Value screenData();
  Value topBarData();

  SceneFiller* filler() const { return filler_.get(); }
  TableList* list() const { return list_.get(); }
  PullToRefresh* pull() const { return pull_.get(); }
  const homeList::Ordered& ordered() const { return ordered_; }
  FbBanner& banner() { return banner_; }
  HomeRefresh& chain() { return chain_; }
  bool busy() const { return busy_; }
  bool ready() const { return ready_; }
  std::size_t buildLabelCount() const { return labels_.size(); }

 private:
  void build();
  void place(const Value& data);
  void registerControls();
  void attachPullToRefresh();
  void subscribeSystem();
  void onSystemEvent(const Value& event);
  void buildList();
  void openRow(int position);
  void drawBuildLabels();
  void tearDown();
  void playButtonSound() const;
  std::string words(const std::string& key) const;

  Context context_;
  std::unique_ptr<LoadingPopup> loading_;
  FbBanner banner_;
  HomeRefresh chain_;
  std::unique_ptr<SceneFiller> filler_;
  std::shared_ptr<TableList> list_;
  std::shared_ptr<PullToRefresh> pull_;
  std::optional<Subscription> system_;
  homeList::Ordered ordered_;
  bool busy_ = false;
  bool ready_ = false;
  std::int64_t lastResumeRefresh_ = 0;
  std::int64_t showTime_ = 0;
  std::weak_ptr<int> countdownListener_;  // held by the listener: gone when the countdown drops it
  LivesCountdown::ListenerId countdownListenerId_ = 0;
  std::vector<engine::Handle<engine::DisplayObject>> labels_;
  bool labelsDrawn_ = false;
  engine::TimerId rowTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
