#pragma once

#include <functional>
#include <string>

#include "core/promise.hpp"
#include "core/value.hpp"

namespace vantrel {

class Log;

// What the first step of the social features asks of the screens.
class ConnectionUi {
 public:
  virtual ~ConnectionUi() = default;
  virtual void showLoading() = 0;
  virtual void hideLoading() = 0;
  // Switches to the popup "connection" with an empty record; onClosed gets its answer:
  // null or false once the account is linked, else an error record ({code 101} when
  // the player closed it).
  virtual void openConnectionPopup(std::function<void(const Value& answer)> onClosed) = 0;
  // The message popup for the error in the text family, at the font size; onClosed once it has gone.
  virtual void showError(const Value& error, const std::string& family, double fontSize,
                         std::function<void()> onClosed) = 0;
};

// The promise step every social feature runs first: it succeeds at once for a player
// whose account is linked to the social network; otherwise the player links it in
// the "connection" popup. Code 208 (the social account belongs to someone else) is
// shown before the step fails; every other failure ends it silently.
Executor facebookConnect(std::function<bool()> isConnected, ConnectionUi& ui, Log& log);

}  // namespace vantrel
