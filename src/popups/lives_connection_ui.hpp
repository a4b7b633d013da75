#pragma once

#include <functional>

#include "core/promise.hpp"

namespace vantrel {

struct Services;

// The connection step over the run's connection screens (the online clients'); it
// fails on the next turn when the run has none.
std::function<Executor()> facebookConnectOf(Services& s, std::function<bool()> isConnected);

}  // namespace vantrel
