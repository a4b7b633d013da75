#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct AlertAnswer {
  int index = -1;         // the button pressed, from 0; -1 when cancelled
  bool cancelled = true;  // closed without a button (or could not be shown)
};

struct StoreOptions {
  std::string iOSAppId;                             // digits
  std::string androidAppPackageName;                // e.g. com.example.game
  std::vector<std::string> supportedAndroidStores;  // "google", ...
};

struct MailOptions {
  std::vector<std::string> to;
  std::string subject;
  std::string body;
  bool isBodyHtml = false;
};

struct SmsOptions {
  std::vector<std::string> to;
  std::string body;
};

struct ShareOptions {
  std::string service;  // "twitter", ...
  std::string message;
  std::string url;
};

enum class StatusBar { Hidden, Default, Translucent, Dark };

// The device's own dialogs and shell functions. Each dialog answers whether
// it opened; what the user then does there is not reported.
class Native {
 public:
  virtual ~Native() = default;

  // Answers on a later loop turn, once. No buttons gives one "OK" button.
  virtual void showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                         std::function<void(const AlertAnswer&)> onAnswer) = 0;
  virtual bool showStorePage(const StoreOptions& options) = 0;
  virtual bool showRateDialog(const StoreOptions& options) = 0;
  virtual bool showMail(const MailOptions& options) = 0;
  virtual bool showSms(const SmsOptions& options) = 0;
  virtual bool showShare(const ShareOptions& options) = 0;
  // Only http, https and mailto addresses are opened.
  virtual bool openUrl(const std::string& url) = 0;
  virtual void setBadge(int number) = 0;
  virtual int badge() const = 0;
  virtual void setStatusBar(StatusBar mode) = 0;
  virtual void requestExit() = 0;
};

}  // namespace engine
