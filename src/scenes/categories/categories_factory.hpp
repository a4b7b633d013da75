#pragma once

namespace engine {
class Analytics;
}

namespace vantrel {

struct Services;

// Registers the category choice, the two views of the priced categories and the
// price popup's class.
void installCategories(Services& services, engine::Analytics& analytics);

}  // namespace vantrel
