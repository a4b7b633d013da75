#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/anim/transitions.hpp"
#include "engine/core/loop.hpp"
#include "ui/ui_context.hpp"

namespace engine {
class Group;
}

namespace vantrel {

class SceneFiller;

// The 3-2-1 before a round, drawn from the layout "countdown": each number grows
// for `countDown` ms, shrinks for as long, and the next one follows; after the 1
// the elements go and the end callback runs (6 × countDown ms after the launch).
class DecompteLoading {
 public:
  static constexpr const char* kLayout = "countdown";
  static constexpr const char* kNumberPrefix = "numberDecompte";
  static constexpr int kFirst = 3;
  static constexpr double kDefaultMs = 500;

  DecompteLoading(const UiContext& ui, engine::Group* group, std::function<void(const std::string&)> playSound);
  ~DecompteLoading();
  DecompteLoading(const DecompteLoading&) = delete;
  DecompteLoading& operator=(const DecompteLoading&) = delete;

  void launch(std::function<void()> endCallback);
  int indexNumber() const { return indexNumber_; }
  SceneFiller* sceneFiller() const { return sceneFiller_.get(); }

 private:
  void appear();
  void disappear();
  void destroy();
  engine::DisplayObject* number(int n) const;
  double stepMs() const;

  UiContext ui_;
  engine::Group* group_;
  std::function<void(const std::string&)> playSound_;
  std::unique_ptr<SceneFiller> sceneFiller_;
  std::function<void()> endCallback_;
  int indexNumber_ = kFirst;
  engine::TimerId timing_ = 0;
  engine::TransitionId growing_ = 0, shrinking_ = 0;
};

}  // namespace vantrel
