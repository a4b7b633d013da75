#pragma once

#include <string>

#include "core/value.hpp"
#include "engine/core/loop.hpp"

namespace vantrel {

class Scenes;

// A switch asked by one scene that scene navigation may refuse while the switch
// that opened it settles: it is tried again after the guard, for as long as the
// asking scene is still the current one (a player who moved on is not taken away).
class MenuSceneSwitch {
 public:
  MenuSceneSwitch(engine::Loop& loop, Scenes& scenes, std::string from);
  ~MenuSceneSwitch();
  MenuSceneSwitch(const MenuSceneSwitch&) = delete;
  MenuSceneSwitch& operator=(const MenuSceneSwitch&) = delete;

  // Replaces a switch still waiting.
  void go(const std::string& name, const Value& effect = nullptr, const Value& params = nullptr);
  void cancel();
  bool waiting() const { return retry_ != 0; }

 private:
  void attempt();

  engine::Loop& loop_;
  Scenes& scenes_;
  std::string from_;
  std::string to_;
  Value effect_, params_;
  engine::TimerId retry_ = 0;
};

}  // namespace vantrel
