/*
 * Builds a promise step that succeeds at once for a connected player and otherwise settles by the
 * popup's answer. The step keeps ui and log by reference, so both must outlive it and any open
 * popup.
 */
#include "online/facebook_connect.hpp"

#include "core/log.hpp"

namespace vantrel {

namespace {

constexpr int kAccountAlreadyUsed = 208;

// A missing or non-integer code counts as 0 and so never matches 208.
int codeOf(const Value& answer) {
  const Value& code = field(answer, "code");
  return code.is_number_integer() ? code.get<int>() : 0;
}

}  // namespace

Executor facebookConnect(std::function<bool()> isConnected, ConnectionUi& ui, Log& log) {
  return [isConnected = std::move(isConnected), &ui, &log](Deferred deferred, const Values&) {
    log.write("FBCONNECT", "Use fb feature");
    if (isConnected && isConnected()) {
      deferred.success();
      return;
    }
    ui.showLoading();
    ui.openConnectionPopup([&ui, deferred](const Value& answer) {
      ui.hideLoading();
      if (!truthy(answer)) {
        deferred.success();
        return;
      }
      if (codeOf(answer) == kAccountAlreadyUsed) {
        // The step fails only after the message has closed, so whatever follows the failure waits
        // for the player.
        ui.showError(answer, "fbConnect", 12, [deferred] { deferred.fail(); });
        return;
      }
      deferred.fail();
    });
  };
}

}  // namespace vantrel
