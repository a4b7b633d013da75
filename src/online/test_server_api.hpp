#pragma once

#include "core/promise.hpp"
#include "core/value.hpp"
#include "engine/core/loop.hpp"

namespace vantrel {

class Log;
class ServerAPI;

// A developer check of the backend road: sends the fixed series of requests with
// empty payloads, one after the other, as the player signed in at that moment,
// and logs each result (with tests.showResults) and the first failure.
void testServerAPI(engine::Loop& loop, ServerAPI& api, const Value& config, Log& log);

// The failure stage of every step: logs the failure value under "TEST" at level 4.
// It never ends its own stage.
Executor errorMessage(Log& log);

}  // namespace vantrel
