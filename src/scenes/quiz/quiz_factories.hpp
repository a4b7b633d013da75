#pragma once

namespace vantrel {

struct Services;

// Registers the round's screens on the services' scene navigation.
void installQuizScenes(Services& services);

}  // namespace vantrel
