#pragma once

#include "engine/app.hpp"

namespace vantrel {

// A small scene of the engine's drawing, input and transitions, shown until
// the game's own start-up takes over.
class DemoScene {
public:
  explicit DemoScene(engine::App& app);

private:
  engine::App& app_;
};

}  // namespace vantrel
