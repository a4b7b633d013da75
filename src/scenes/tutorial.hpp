#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/scene/scene_library.hpp"
#include "ui/ui_context.hpp"

namespace engine {
class Analytics;
class Files;
class Transitions;
}  // namespace engine

namespace vantrel {

class LocalStorage;
class Scenes;
class Screens;
class SceneFiller;

// The first-run tutorial: five full-screen pages drawn from the layouts
// "tutorial_1" to "tutorial_5". Page 1 has a pulsing begin button and a skip zone;
// a tap on a later page (or its speech bubble) moves on. Leaving the last page, or
// skipping, writes the marker file that start-up looks for, turns the settings key
// tutoFirstTime off and opens "menu" with {tuto = true}.
class Tutorial final : public engine::Scene {
 public:
  static constexpr const char* kName = "tutorial";
  static constexpr int kPages = 5;
  static constexpr int kEnded = kPages + 1;
  static constexpr const char* kMarkerFile = "tuto_check";
  static constexpr const char* kPulseGroup = "begin_group";
  static constexpr double kPulseScale = 1.1;
  static constexpr double kPulseMs = 300;
  static constexpr double kPulseRestMs = 500;

  // What the tutorial uses, handed in by its factory.
  struct Context {
    UiContext ui;                  // the pages' layouts and filler, the pulse, alwaysTuto
    const engine::Files& files;    // the marker file, in the documents folder
    LocalStorage& settings;        // tutoFirstTime
    Scenes& scenes;                // "menu" at the end
    engine::Analytics& analytics;  // the design events of each step
  };

  explicit Tutorial(Context context);
  ~Tutorial() override;

  // create and show "did" take the parameter stepTuto; show "did" builds the
  // current page, hide "will" tears it down.
  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  // Builds the current page (tearing down one still built).
  void createSceneFiller();
  // Destroys the page's elements and stops its transitions.
  void destroySceneFiller();
  // One pulse of the begin group; the next starts after the rest, while page 1 is up.
  void animateBtnBegin();
  // Tears down the page and builds the given one (by default the next); past the
  // last page the tutorial ends.
  void switchEcranTuto(std::optional<int> page = std::nullopt);
  // Writes the marker file (over an older one); false when it cannot be written.
  bool createTutoFile();

  int currentPage() const { return page_; }
  // The page's filler while a page is built (tests and the pulse look at it).
  SceneFiller* filler() const { return filler_.get(); }

 private:
  void registerControls();
  void endTutorial();
  void openMenu();
  bool pulseMayRun() const;

  Context context_;
  int page_ = 1;
  std::unique_ptr<SceneFiller> filler_;
  engine::TimerId pulseRest_ = 0;
  engine::TimerId menuRetry_ = 0;
};

}  // namespace vantrel
