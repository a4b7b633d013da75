#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/io/json.hpp"
#include "engine/native/native.hpp"

namespace engine {

// Native services for tests: records every call with its arguments and
// answers as scripted. Dialogs open unless told otherwise; alerts wait for
// a scripted or pressed button, and answer on a later loop turn.
class FakeNative final : public Native {
 public:
  struct Call {
    std::string op;  // the method name: "showAlert", "showMail", "openUrl", ...
    Json args;
  };

  explicit FakeNative(Loop& loop);
  ~FakeNative() override;

  void showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                 std::function<void(const AlertAnswer&)> onAnswer) override;
  bool showStorePage(const StoreOptions& options) override;
  bool showRateDialog(const StoreOptions& options) override;
  bool showMail(const MailOptions& options) override;
  bool showSms(const SmsOptions& options) override;
  bool showShare(const ShareOptions& options) override;
  // Refuses what the real opener refuses, whatever is scripted.
  bool openUrl(const std::string& url) override;
  void setBadge(int number) override;
  int badge() const override { return badge_; }
  void setStatusBar(StatusBar mode) override;
  void requestExit() override;

  // Whether the dialog of op ("showMail", "showSms", ...) opens from now on.
  void setOpens(const std::string& op, bool opens) { opens_[op] = opens; }
  // The next alert answers this button (-1: cancelled) by itself.
  void scriptAlertAnswer(int index) { scripted_.push_back(index); }
  // Answers the oldest waiting alert; false when none waits.
  bool pressAlertButton(int index);
  std::size_t waitingAlerts() const { return waiting_.size(); }

  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> calls(const std::string& op) const;
  StatusBar statusBar() const { return statusBar_; }
  bool exitRequested() const { return exitRequested_; }

 private:
  bool record(const std::string& op, Json args);
  void answer(std::function<void(const AlertAnswer&)> onAnswer, int index);

  Loop& loop_;
  std::vector<Call> calls_;
  std::map<std::string, bool> opens_;
  std::deque<int> scripted_;
  std::deque<std::function<void(const AlertAnswer&)>> waiting_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int badge_ = 0;
  StatusBar statusBar_ = StatusBar::Default;
  bool exitRequested_ = false;
};

}  // namespace engine
