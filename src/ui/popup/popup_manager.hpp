#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shell_hooks.hpp"
#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "ui/popup/loading_overlays.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

class Dictionary;
struct Services;

// Opens popups by name, handing each the popup context it was made with. The
// registry maps popup names to class names ("data/popups.json"); each class
// makes itself known with registerClass. Owns what the loading overlays share.
class PopupManager {
 public:
  using Factory = std::function<std::shared_ptr<Popup>(const PopupContext&)>;
  static constexpr double kSwitchMarginMs = 50;

  // Class name -> factory, shared by every manager; classes register when their
  // library is linked in (registerPopupClasses of each popup folder).
  static void registerClass(const std::string& className, Factory factory);
  static bool hasClass(const std::string& className);

  // words: the texts of the error messages (none: the text keys' installed texts).
  explicit PopupManager(const PopupContext& context, const Dictionary* words = nullptr);
  ~PopupManager();
  PopupManager(const PopupManager&) = delete;
  PopupManager& operator=(const PopupManager&) = delete;

  // Reads the registry; names whose class is not built are left out (logged).
  // False when the file cannot be read or is not a JSON object.
  bool loadRegistry(const std::string& path = "data/popups.json");
  bool isRegistered(const std::string& name) const { return registry_.count(name) > 0; }
  const std::map<std::string, std::string>& registry() const { return registry_; }

  // Always opens, also over an open popup; null for an unregistered name.
  std::shared_ptr<Popup> show(const std::string& name, const Value& data = Value::object(),
                              PopupHidden onHidden = nullptr);
  // Hides the current popup without answer and opens the next one after its fade;
  // refused (false) while a popup is transiting.
  bool switchPopup(const std::string& name, const Value& data = Value::object(), PopupHidden onHidden = nullptr);
  bool closeCurrentPopup();
  bool backKey() { return closeCurrentPopup(); }
  // The "message" popup for an error record; fontSize before the tablet scaling.
  void showError(const Value& error, const std::string& context = "generic", const std::string& defaultKey = "",
                 std::function<void()> onHidden = nullptr, std::optional<double> fontSize = std::nullopt);

  Popup* currentPopup() const { return current_.get(); }
  bool transiting() const { return transiting_; }
  engine::Group* group() const { return group_.get(); }

  const PopupContext& context() const { return context_; }
  LoadingOverlays& loading() { return loading_; }
  const LoadingOverlays& loading() const { return loading_; }
  // Hides the loading overlay shown last, when one is up.
  void closeLoadingOverlay() { loading_.closeCurrent(); }

 private:
  PopupContext context_;
  const Dictionary* words_;
  std::map<std::string, std::string> registry_;
  std::shared_ptr<Popup> current_;
  bool transiting_ = false;
  std::shared_ptr<engine::Group> group_;
  std::vector<engine::TimerId> timers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  LoadingOverlays loading_;
};

// What the app shell and the backend client see of the manager.
class PopupManagerHooks final : public PopupHooks {
 public:
  explicit PopupManagerHooks(std::shared_ptr<PopupManager> manager) : manager_(std::move(manager)) {}
  bool backKey() override { return manager_->backKey(); }
  void closeCurrentPopup() override { manager_->closeCurrentPopup(); }
  void open(const std::string& name, const Value& data, std::function<void(const Values&)> onHidden) override {
    manager_->show(name, data, std::move(onHidden));
  }
  // The fallback text works as the default key: a text that is no key shows unchanged.
  void showError(const Value& error, const std::string& family, const std::string& fallbackText) override {
    manager_->showError(error, family.empty() ? "generic" : family, fallbackText);
  }
  void closeLoadingOverlay() override { manager_->closeLoadingOverlay(); }

  PopupManager& manager() { return *manager_; }

 private:
  std::shared_ptr<PopupManager> manager_;
};

// The manager behind the shell's popup hooks; null when the shell has only
// start-up's stand-in.
PopupManager* popupManager(const ShellHooks& shell);

// Start-up step: builds the manager, reads the registry and installs it in the shell.
void installPopupManager(Services& s);

}  // namespace vantrel
