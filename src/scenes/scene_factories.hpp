#pragma once

namespace engine {
class Analytics;
}

namespace vantrel {

struct Services;

// Start-up step of the scenes: registers each screen's factory under its scene
// name (registered names without one keep the start-up's stand-in) and points
// the layout store at scene navigation for the current scene. The factories are
// composition roots: each reads the services when its scene is first visited and
// hands the scene what it uses. The services and the analytics must outlive the
// scenes.
void installScenes(Services& services, engine::Analytics& analytics);

}  // namespace vantrel
