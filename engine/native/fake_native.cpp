/*
 * Stands in for the native services by recording each request instead of carrying it out. Calls go
 * through record(), which logs the operation with its arguments and looks up the result configured
 * for it. Alerts take their answer from the scripted queue, or wait until pressAlertButton()
 * supplies one. Either way the callback is posted to the loop, never run inside the caller.
 */
#include "engine/native/fake_native.hpp"

#include <algorithm>

#include "engine/native/native_urls.hpp"

namespace engine {

namespace {

Json storeArgs(const StoreOptions& o) {
  return {{"iOSAppId", o.iOSAppId},
          {"androidAppPackageName", o.androidAppPackageName},
          {"supportedAndroidStores", o.supportedAndroidStores}};
}

}  // namespace

FakeNative::FakeNative(Loop& loop) : loop_(loop) {}

FakeNative::~FakeNative() { *alive_ = false; }

bool FakeNative::record(const std::string& op, Json args) {
  calls_.push_back({op, std::move(args)});
  // An operation without an entry in opens_ counts as successful.
  const auto it = opens_.find(op);
  return it == opens_.end() || it->second;
}

void FakeNative::showAlert(const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, std::function<void(const AlertAnswer&)> onAnswer) {
  record("showAlert", {{"title", title}, {"message", message}, {"buttons", buttons}});
  // Scripted answers are used up in order, one per alert; once they run out, callbacks queue in
  // waiting_.
  if (!scripted_.empty()) {
    const int index = scripted_.front();
    scripted_.pop_front();
    answer(std::move(onAnswer), index);
  } else {
    waiting_.push_back(std::move(onAnswer));
  }
}

bool FakeNative::pressAlertButton(int index) {
  // The oldest waiting alert is answered first, and false means that none was waiting.
  if (waiting_.empty()) return false;
  auto onAnswer = std::move(waiting_.front());
  waiting_.pop_front();
  answer(std::move(onAnswer), index);
  return true;
}

void FakeNative::answer(std::function<void(const AlertAnswer&)> onAnswer, int index) {
  // An alert without a callback still uses up its scripted index or its place in the queue.
  if (!onAnswer) return;
  // A negative index yields the default AlertAnswer, as for an alert closed without pressing a
  // button.
  const AlertAnswer a = index < 0 ? AlertAnswer{} : AlertAnswer{index, false};
  std::weak_ptr<bool> alive = alive_;
  loop_.post([alive, onAnswer = std::move(onAnswer), a] {
    // Answers still queued when this object is destroyed are dropped.
    if (!alive.expired()) onAnswer(a);
  });
}

bool FakeNative::showStorePage(const StoreOptions& o) { return record("showStorePage", storeArgs(o)); }

bool FakeNative::showRateDialog(const StoreOptions& o) { return record("showRateDialog", storeArgs(o)); }

bool FakeNative::showMail(const MailOptions& o) {
  return record("showMail", {{"to", o.to}, {"subject", o.subject}, {"body", o.body}, {"isBodyHtml", o.isBodyHtml}});
}

bool FakeNative::showSms(const SmsOptions& o) { return record("showSms", {{"to", o.to}, {"body", o.body}}); }

bool FakeNative::showShare(const ShareOptions& o) {
  return record("showShare", {{"service", o.service}, {"message", o.message}, {"url", o.url}});
}

bool FakeNative::openUrl(const std::string& url) {
  // Recorded before the address is checked, so refused addresses also show up in calls(). Success
  // needs both the configured result and an openable address.
  const bool opens = record("openUrl", {{"url", url}});
  return opens && isOpenableUrl(url);
}

void FakeNative::setBadge(int number) {
  record("setBadge", {{"number", number}});
  badge_ = number;
}

void FakeNative::setStatusBar(StatusBar mode) {
  record("setStatusBar", {{"mode", static_cast<int>(mode)}});
  statusBar_ = mode;
}

void FakeNative::requestExit() {
  record("requestExit", Json::object());
  exitRequested_ = true;
}

std::vector<FakeNative::Call> FakeNative::calls(const std::string& op) const {
  std::vector<Call> out;
  // Copies keep the order in which the calls were made, and later requests do not change them.
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out), [&](const Call& c) { return c.op == op; });
  return out;
}

}  // namespace engine
