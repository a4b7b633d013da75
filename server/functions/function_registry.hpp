#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "store/store.hpp"
#include "util/api_error.hpp"
#include "util/clock.hpp"
#include "util/value.hpp"

namespace backend {

// What a cloud function sees: the caller (the stored user record, hidden fields
// included but never the password hash), its parameters, the request's write
// transaction and the server's clock. Whatever it writes is kept only when it succeeds.
struct CallContext {
  const std::optional<Value>& user;
  const Value& params;
  StoreTransaction& store;
  const Clock& clock;
  // True on the first, read-only try of a `readFirst` function.
  bool readOnly = false;
  // A function may answer with its result already serialised (large answers it builds from
  // serialised parts); when set, the returned value is not used.
  std::optional<std::string> resultText = std::nullopt;
};

using CloudFunction = std::function<Result<Value>(CallContext&)>;

struct FunctionOptions {
  bool requireUser = true;
  // Runs first in a read transaction, so that readers do not queue for the write lock;
  // a function that finds it must write answers needsWrite() and runs again in a write one.
  bool readFirst = false;
};

// The answer of a readFirst function that must run again with a write transaction.
ApiError needsWrite();
bool isNeedsWrite(const ApiError& error);

// A game error as the client reads it: code 141 whose text is JSON {code, message}.
ApiError gameError(int code, const std::string& message = {});

// Game-server code for a call without a signed-in user.
constexpr int GAME_AUTHENTICATION_FAILED = 105;

class FunctionRegistry {
 public:
  struct Entry {
    CloudFunction function;
    FunctionOptions options;
  };

  // Registers (or replaces) a function; do it before the server starts.
  void add(const std::string& name, CloudFunction function, FunctionOptions options = {});
  const Entry* find(const std::string& name) const;

 private:
  std::map<std::string, Entry> entries_;
};

// "hello": answers a greeting with the caller's id; used to check the framework.
void addBuiltinFunctions(FunctionRegistry& registry);

}  // namespace backend
