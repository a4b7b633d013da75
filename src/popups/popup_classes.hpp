#pragma once

#include "core/shell_hooks.hpp"
#include "online/server_api_hooks.hpp"

namespace engine {
class Loop;
}

namespace vantrel {

struct Services;

// Makes the popup classes of this folder known to the popup manager.
void registerPopupClasses();

// Start-up step: registers the classes, then builds and installs the manager.
void installPopups(Services& s);

// The backend client's error paths, shown through the message popup of the shell's
// popup manager (installed later in the start-up than the client).
class MessageErrorPresenter final : public ErrorPresenter {
 public:
  MessageErrorPresenter(const ShellHooks& shell, engine::Loop& loop) : shell_(shell), loop_(loop) {}
  void showError(const Value& response, std::function<void()> onClosed) override;

 private:
  const ShellHooks& shell_;
  engine::Loop& loop_;
};

// The backend client's way to clear whatever loading overlay is up.
class LoadingOverlayCloser final : public LoadingOverlay {
 public:
  explicit LoadingOverlayCloser(const ShellHooks& shell) : shell_(shell) {}
  void closeCurrentPopup() override;

 private:
  const ShellHooks& shell_;
};

}  // namespace vantrel
