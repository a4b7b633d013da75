#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/display/display.hpp"
#include "engine/native/native.hpp"

namespace engine {

// An alert drawn by the engine above everything: a dimmed backdrop that
// swallows every touch, a panel with the title and message, and one button
// per label (named "alert_button_1", ...). A button closes the alert and
// answers its index on a later turn.
std::shared_ptr<Group> showAlertView(Display& display, Group& layer, Loop& loop, const std::string& title,
                                     const std::string& message, const std::vector<std::string>& buttons,
                                     std::function<void(const AlertAnswer&)> onAnswer);

}  // namespace engine
