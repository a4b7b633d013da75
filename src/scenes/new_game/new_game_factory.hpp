#pragma once

namespace engine {
class Analytics;
}

namespace vantrel {

struct Services;

// Registers the new-match screen on the services' scene navigation.
void installNewGame(Services& services, engine::Analytics& analytics);

}  // namespace vantrel
