// How backend and network answers become (isError, data) for the caller.
#include "core/log.hpp"
#include "engine/core/loop.hpp"
#include "engine/io/json.hpp"
#include "online/secret_scrubber.hpp"
#include "online/server_api.hpp"
#include "online/server_error.hpp"

namespace vantrel {

void ServerAPI::parseCallback(ParseAnswer answer, Callback callback) {
  logLine("PARSE", "Result: " + withoutSecrets(answer.toValue()).dump());

  if (answer.error) {
    // A lost session (bad keys, or a token the server no longer knows) cannot be
    // answered by the screen that asked: the whole app starts again from the menu.
    const bool lostSession = *answer.error == "unauthorized" ||
                             (answer.code.is_number_integer() && answer.code.get<long long>() == kInvalidSessionToken);
    if (lostSession) return unauthorized(std::move(answer));
    const Value inner = innerCode(*answer.error);
    if (inner.is_number() && inner.get<double>() == kForceUpdateCode) {
      if (hooks.update) {
        hooks.update->forceUpdate();
      } else if (context_.shellForcedUpdate) {
        context_.shellForcedUpdate();
      }
      return;
    }
    if (callback) callback(true, ServerError{answer.code, *answer.error}.toValue());
    return;
  }

  if (!answer.results.is_null()) {
    const Value& count = field(answer.response, "count");
    if (!count.is_null()) logLine("SERVER", "Count res: " + valueToText(count));
    if (callback) callback(false, answer.results);
    return;
  }
  if (callback) callback(false, answer.response);
}

void ServerAPI::unauthorized(ParseAnswer answer) {
  answer.code = kUnauthorizedCode;
  // The stale token would make every later call fail again, a new log-in included.
  rest_.setSessionToken("");
  auto closed = [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    if (onMegaFail) onMegaFail();
    if (hooks.loading) {
      hooks.loading->closeCurrentPopup();
    } else if (context_.shell.popups) {
      context_.shell.popups->closeLoadingOverlay();
    }
  };
  const Value error = ServerError{answer.code, *answer.error}.toValue();
  if (hooks.errors) {
    hooks.errors->showError(error, closed);
  } else {
    context_.loop.post(closed);
  }
}

void ServerAPI::networkCallback(const NetworkAnswer& answer, Callback callback) {
  const Value requestError = {{"message", "There was a request error!"}};
  if (answer.isError) {
    if (callback) callback(true, requestError);
    return;
  }
  const auto decoded = engine::parseJson(answer.response);
  if (!decoded) {
    if (callback) callback(true, requestError);
    return;
  }
  if (presentAndNotFalse(*decoded, "isError")) {
    if (callback) callback(true, Value{{"message", field(*decoded, "code")}});
    return;
  }
  if (callback) callback(false, *decoded);
}

}  // namespace vantrel
