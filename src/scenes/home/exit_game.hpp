#pragma once

#include <functional>

#include "core/value.hpp"

namespace engine {
class Native;
}

namespace vantrel {

class PopupManager;

// The back key of the home and menu screens: on Android, a yes/no question
// whether to leave; "yes" runs the callback when one is given, else ends the app.
// Elsewhere nothing happens.
void exitGame(const Value& config, PopupManager* popups, engine::Native* native,
              std::function<void()> callback = nullptr);

}  // namespace vantrel
