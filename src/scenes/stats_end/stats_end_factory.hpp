#pragma once

namespace engine {
class Analytics;
}

namespace vantrel {

struct Services;

// Registers the match board on the services' scene navigation.
void installStatsEnd(Services& services, engine::Analytics& analytics);

}  // namespace vantrel
