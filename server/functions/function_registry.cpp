/*
 * Keeps the cloud functions in a map from name to function and options, and builds the errors they
 * answer with. Registration fills the map through `add`; `find` then hands out pointers into it
 * and takes no lock, so the map must not change while lookups run.
 */
#include "functions/function_registry.hpp"

namespace backend {

ApiError gameError(int code, const std::string& message) {
  Value text{{"code", code}};
  if (!message.empty()) text["message"] = message;
  return ApiError{ParseCode::SCRIPT_FAILED, dumpValue(text)};
}

namespace {
// Lets `isNeedsWrite` tell a request for a second run from a real failure.
constexpr int kNeedsWrite = -1;
}

ApiError needsWrite() { return ApiError{kNeedsWrite, "needs a write transaction"}; }

bool isNeedsWrite(const ApiError& error) { return error.code == kNeedsWrite; }

void FunctionRegistry::add(const std::string& name, CloudFunction function, FunctionOptions options) {
  entries_[name] = Entry{std::move(function), options};
}

const FunctionRegistry::Entry* FunctionRegistry::find(const std::string& name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

void addBuiltinFunctions(FunctionRegistry& registry) {
  registry.add(
      "hello",
      [](CallContext& call) -> Result<Value> {
        Value answer{{"message", "hello"}, {"user", nullptr}};
        // Without a signed-in caller `user` stays null.
        if (call.user) answer["user"] = (*call.user)["objectId"];
        if (call.params.contains("serverVersion")) answer["serverVersion"] = call.params["serverVersion"];
        return answer;
      },
      FunctionOptions{false});
}

}  // namespace backend
