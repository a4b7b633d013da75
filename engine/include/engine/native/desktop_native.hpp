#pragma once

#include <memory>

#include "engine/core/loop.hpp"
#include "engine/native/native.hpp"
#include "engine/native/process_launcher.hpp"

struct SDL_Window;

namespace engine {

// Native services on a desktop: alerts drawn by the engine (or, with no
// presenter, as SDL message boxes over the window), links, mail, store pages
// and shares through the desktop's URL opener (xdg-open); there is no SMS.
// The badge and status bar are only remembered.
class DesktopNative final : public Native {
 public:
  using AlertPresenter =
      std::function<void(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                         std::function<void(const AlertAnswer&)> onAnswer)>;

  // window may be null (no parent for the message box); launcher defaults to a real one.
  DesktopNative(Loop& loop, SDL_Window* window, std::unique_ptr<ProcessLauncher> launcher = nullptr,
                AlertPresenter presenter = nullptr);
  ~DesktopNative() override;

  void showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                 std::function<void(const AlertAnswer&)> onAnswer) override;
  bool showStorePage(const StoreOptions& options) override;
  bool showRateDialog(const StoreOptions& options) override;
  bool showMail(const MailOptions& options) override;
  bool showSms(const SmsOptions& options) override;
  bool showShare(const ShareOptions& options) override;
  bool openUrl(const std::string& url) override;
  void setBadge(int number) override { badge_ = number; }
  int badge() const override { return badge_; }
  void setStatusBar(StatusBar mode) override { statusBar_ = mode; }
  StatusBar statusBar() const { return statusBar_; }
  void requestExit() override { loop_.requestQuit(); }

 private:
  void scheduleReap();

  Loop& loop_;
  SDL_Window* window_;
  std::unique_ptr<ProcessLauncher> launcher_;
  AlertPresenter presenter_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TimerId reapTimer_ = 0;
  int badge_ = 0;
  StatusBar statusBar_ = StatusBar::Default;
};

}  // namespace engine
