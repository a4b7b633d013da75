#pragma once

namespace engine {
class Analytics;
}

namespace vantrel {

struct Services;

// Registers the home screen's factory. The player and the popup manager are read
// when the screen is first opened (start-up builds them after the factories).
void installHome(Services& s, engine::Analytics& analytics);

}  // namespace vantrel
