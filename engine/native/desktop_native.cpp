/*
 * Provides the native services on a desktop through SDL message boxes and the xdg-open command.
 * Alerts are posted to the loop and go to the presenter if one was given, otherwise to a blocking
 * SDL box. Store, mail and share requests are turned into addresses that all pass through
 * openUrl(), which checks them and starts a child process. A repeating timer then collects
 * finished children until none are left.
 */
#include "engine/native/desktop_native.hpp"

#include <SDL.h>

#include "engine/native/native_urls.hpp"

namespace engine {

DesktopNative::DesktopNative(Loop& loop, SDL_Window* window, std::unique_ptr<ProcessLauncher> launcher,
                             AlertPresenter presenter)
    : loop_(loop),
      window_(window),
      launcher_(launcher ? std::move(launcher) : std::make_unique<ProcessLauncher>()),
      presenter_(std::move(presenter)) {}

DesktopNative::~DesktopNative() {
  *alive_ = false;
  // The timer's callback uses this without the alive_ guard, so it has to be cancelled here.
  if (reapTimer_) loop_.cancel(reapTimer_);
}

void DesktopNative::showAlert(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons,
                              std::function<void(const AlertAnswer&)> onAnswer) {
  std::vector<std::string> labels = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
  // Posted alerts may run after this object is gone; the weak pointer expires with alive_ and
  // tells them to do nothing.
  std::weak_ptr<bool> alive = alive_;
  if (presenter_) {
    loop_.post([this, alive, title, message, labels = std::move(labels), onAnswer = std::move(onAnswer)] {
      if (!alive.expired()) presenter_(title, message, labels, onAnswer);
    });
    return;
  }
  // The message box blocks its turn of the loop; it never runs inside the caller.
  loop_.post([this, alive, title, message, labels = std::move(labels), onAnswer = std::move(onAnswer)] {
    if (alive.expired()) return;
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      Uint32 flags = 0;
      if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      // The button data only points into labels, which the task owns and so keeps valid while the
      // box is open.
      data.push_back({flags, static_cast<int>(i), labels[i].c_str()});
    }
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION,    window_,     title.c_str(), message.c_str(),
                                 static_cast<int>(data.size()), data.data(), nullptr};
    // Stays negative when the box is closed without a button or fails to open; the callback then
    // receives a default AlertAnswer.
    int pressed = -1;
    AlertAnswer answer;
    if (SDL_ShowMessageBox(&box, &pressed) == 0 && pressed >= 0) answer = {pressed, false};
    if (onAnswer) onAnswer(answer);
  });
}

bool DesktopNative::showStorePage(const StoreOptions& options) {
  const auto url = storePageUrl(options, false);
  return url && openUrl(*url);
}

bool DesktopNative::showRateDialog(const StoreOptions& options) {
  const auto url = storePageUrl(options, true);
  return url && openUrl(*url);
}

bool DesktopNative::showMail(const MailOptions& options) { return openUrl(mailtoUrl(options)); }

bool DesktopNative::showSms(const SmsOptions&) { return false; }

bool DesktopNative::showShare(const ShareOptions& options) {
  const auto url = shareUrl(options);
  return url && openUrl(*url);
}

bool DesktopNative::openUrl(const std::string& url) {
  if (!isOpenableUrl(url)) return false;
  // One argument, no shell: nothing in the address can become a command.
  if (!launcher_->launch({"xdg-open", url})) return false;
  // True means that the child was started, not that a page opened, since nobody waits for its
  // result.
  scheduleReap();
  return true;
}

void DesktopNative::scheduleReap() {
  if (reapTimer_) return;
  reapTimer_ = loop_.performWithDelay(2000, [this] {
    // Cleared first, or scheduleReap() below would see a pending timer and return without starting
    // the next one.
    reapTimer_ = 0;
    if (launcher_->reap() > 0) scheduleReap();
  });
}

}  // namespace engine
