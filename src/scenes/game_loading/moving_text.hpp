#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/transitions.hpp"
#include "engine/core/loop.hpp"
#include "ui/ui_context.hpp"

namespace engine {
class Group;
class Text;
}  // namespace engine

namespace vantrel {

// The round set-up's loading tips: one slides in from the left, stays kStayMs,
// and slides out to the right while the next one slides in; never the same tip
// twice in a row. With a single tip it comes in once and stays; with none
// nothing is drawn.
class MovingText {
 public:
  static constexpr const char* kLayout = "game_loading";
  static constexpr const char* kFrame = "texteSims1";
  static constexpr double kStayMs = 3000;
  static constexpr double kSlideMs = 800;
  static constexpr double kPhoneDistance = 300;
  static constexpr double kTabletDistance = 700;

  // The tip texts of a dictionary: "loading_1", "loading_2", ... up to the first it lacks.
  static std::vector<std::string> readTips(const TextSource* texts);

  MovingText(const UiContext& ui, engine::Group* group, std::vector<std::string> tips,
             std::function<void(const std::string&)> playSound);
  ~MovingText();
  MovingText(const MovingText&) = delete;
  MovingText& operator=(const MovingText&) = delete;

  void appear();
  void disappear();
  void destroy();

  engine::Text* currentText() const { return currentText_.get(); }
  const std::string& lastText() const { return lastText_; }

 private:
  double distance() const;
  void slide(const std::shared_ptr<engine::Text>& text, double x, bool removeAfter);

  UiContext ui_;
  engine::Group* group_;
  std::vector<std::string> tips_;
  std::function<void(const std::string&)> playSound_;
  std::shared_ptr<engine::Text> currentText_, oldText_;
  std::string lastText_;
  engine::TimerId timing_ = 0;
  std::vector<engine::TransitionId> slides_;
};

}  // namespace vantrel
