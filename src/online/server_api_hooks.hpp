#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/value.hpp"

namespace vantrel {

// The app surfaces the backend client reaches on behalf of the whole app. The
// popups, the loading overlay, the forced update and the offline table implement
// them; tests record.

// Shows an error record through the message popup; onClosed runs once it has closed.
class ErrorPresenter {
 public:
  virtual ~ErrorPresenter() = default;
  virtual void showError(const Value& response, std::function<void()> onClosed) = 0;
};

// Closes the loading overlay shown last, when one is up.
class LoadingOverlay {
 public:
  virtual ~LoadingOverlay() = default;
  virtual void closeCurrentPopup() = 0;
};

// Sends the player to the store for a newer build.
class ForcedUpdate {
 public:
  virtual ~ForcedUpdate() = default;
  virtual void forceUpdate() = 0;
};

// The offline fake backend: a made-up answer per request name, nothing for the rest.
class FakeAnswers {
 public:
  virtual ~FakeAnswers() = default;
  virtual std::optional<Value> answerFor(const std::string& name) const = 0;
};

// Told who the player is each time the backend has answered the player's state
// ("player/state"): from then on the session holds for that user id.
class IdentityListener {
 public:
  virtual ~IdentityListener() = default;
  virtual void playerIdentified(const std::string& userId) = 0;
};

// Non-owning; any of them may be missing.
struct ServerApiHooks {
  ErrorPresenter* errors = nullptr;
  LoadingOverlay* loading = nullptr;
  ForcedUpdate* update = nullptr;
  const FakeAnswers* fakeAnswers = nullptr;
  IdentityListener* identity = nullptr;
};

}  // namespace vantrel
