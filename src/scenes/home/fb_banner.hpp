#pragma once

#include <memory>

#include "core/value.hpp"

namespace engine {
class Transitions;
}

namespace vantrel {

class SceneFiller;
class Screens;

// The home screen's invitation to link the account to the social network. While
// it shows, the matches list sits lower, below it. Once closed it stays closed
// for the run.
class FbBanner {
 public:
  static constexpr double kMoveMs = 200;

  // Reads the home layout's "newGameGroup", "games_scrollview" and "data" frames now.
  FbBanner(Screens& screens, engine::Transitions& transitions, bool shouldAppear);

  bool shouldAppear = false;
  bool closed = false;

  // At the end of every rebuild of the home screen.
  void update(SceneFiller& filler);
  void appear(SceneFiller& filler);
  void lowerGamesList(SceneFiller& filler);
  void disappear(SceneFiller& filler);
  void close(SceneFiller& filler, bool immediate = false);
  void forceClose(SceneFiller& filler) { close(filler, true); }
  void putGamesListBackUp(SceneFiller& filler, bool immediate);

  double listY() const { return listY_; }
  double loweredY() const { return loweredY_ + bannerHeight_; }
  double bannerHeight() const { return bannerHeight_; }

 private:
  engine::Transitions& transitions_;
  double loweredY_ = 0;
  double listY_ = 0;
  double bannerHeight_ = 0;
};

}  // namespace vantrel
