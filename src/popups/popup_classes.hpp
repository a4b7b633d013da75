#pragma once

#include "online/server_api_hooks.hpp"

namespace vantrel {

struct Services;

// Makes the popup classes of this folder known to the popup manager.
void registerPopupClasses();

// Start-up step: registers the classes, then builds and installs the manager.
void installPopups(Services& s);

// The backend client's error paths, shown through the message popup.
class MessageErrorPresenter final : public ErrorPresenter {
 public:
  void showError(const Value& response, std::function<void()> onClosed) override;
};

// The backend client's way to clear whatever loading overlay is up.
class LoadingOverlayCloser final : public LoadingOverlay {
 public:
  void closeCurrentPopup() override;
};

}  // namespace vantrel
