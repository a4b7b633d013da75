#pragma once

namespace vantrel {

struct Services;

// Makes the result cards (round summary, end-of-match and level-up cards) known
// to the popup manager, each made over the services' player and settings.
void registerResultCards(Services& services);

}  // namespace vantrel
