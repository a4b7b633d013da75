/*
 * Test doubles for the hooks through which the shell reaches popups, achievements, the player, the
 * backend and the splash screen. They note calls in public fields and take scripted answers from
 * public flags, which tests read and set directly. The player and the backend answer through
 * timers on the loop they were given, so a test has to advance that loop to get an answer. Those
 * timers keep a plain pointer to the fake, which must therefore live until they have fired.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shell_hooks.hpp"
#include "engine/core/loop.hpp"

namespace vantrel::testing {

// Records what the shell asks of the popup manager; popups stay open until closed.
class FakePopups final : public PopupHooks {
 public:
  struct Opened {
    std::string name;
    Value data;
    std::function<void(const Values&)> onHidden;
  };

  // Returns whether an open popup took the key. When one did, the close goes through
  // closeCurrentPopup and is counted in closes as well.
  bool backKey() override {
    ++backKeys;
    if (!open_) return false;
    closeCurrentPopup();
    return true;
  }
  // The count rises even when nothing is open. The flag is cleared before onHidden runs, so the
  // callback sees the popup as closed, and a second close returns before reaching it: two closes
  // give closes = 2 but one callback.
  void closeCurrentPopup() override {
    ++closes;
    if (!open_) return;
    open_ = false;
    if (!opened.empty() && opened.back().onHidden) opened.back().onHidden({});
  }
  // Opening over an open popup drops the earlier one without running its onHidden, since closing
  // looks only at the last entry.
  void open(const std::string& name, const Value& data, std::function<void(const Values&)> onHidden) override {
    opened.push_back({name, data, std::move(onHidden)});
    open_ = true;
  }
  void showError(const Value& error, const std::string& family, const std::string& fallbackText) override {
    errors.push_back({{"error", error}, {"family", family}, {"text", fallbackText}});
  }
  void closeLoadingOverlay() override {
    ++loadingCloses;
    events.push_back("closeLoadingOverlay");
    if (onLoadingClose) onLoadingClose();
  }
  // Runs inside closeLoadingOverlay, so a test can look at the state of the world at that very
  // moment and check the order of steps.
  std::function<void()> onLoadingClose;

  bool isOpen() const { return open_; }
  void openPlain() { open("simple", Value::object(), {}); }

  std::vector<Opened> opened;
  std::vector<Value> errors;
  std::vector<std::string> events;
  int backKeys = 0;
  int closes = 0;
  int loadingCloses = 0;

 private:
  bool open_ = false;
};

class FakeAchievements final : public AchievementHooks {
 public:
  // Refuses every name and keeps no unlocked state, so repeated requests show up as repeated
  // entries.
  bool unlock(const std::string& name) override {
    asked.push_back(name);
    return false;
  }
  std::vector<std::string> asked;
};

// A player whose social log-in answers after loginDelayMs, as scripted.
class FakePlayer final : public PlayerHooks {
 public:
  explicit FakePlayer(engine::Loop& loop) : loop_(loop) {}
  std::string lang() const override { return language; }
  bool isFacebookConnected() const override { return facebookConnected; }
  void setFacebookConnected(bool connected) override { facebookConnected = connected; }
  void setObjectId(const std::string& id) override { objectId = id; }
  void setUseFacebookPicture(bool use) override { useFacebookPicture = use; }
  void setApplicationStarted(bool started) override { applicationStarted = started; }
  // Nothing happens until the returned executor is run, so logins counts runs and not calls of
  // this method. The flags are read when the timer fires, not when the log-in starts.
  Executor facebookLogin() override {
    return [this](Deferred deferred, const Values&) {
      ++logins;
      loop_.performWithDelay(loginDelayMs, [this, deferred] {
        if (loginOk)
          deferred.success(Value{{"username", "u"}, {"password", "p"}}, viaSocialNetwork);
        else
          deferred.fail(Value{{"isError", true}});
      });
    };
  }

  std::string language = "en";
  bool facebookConnected = false;
  bool useFacebookPicture = false;
  bool applicationStarted = false;
  bool loginOk = true;
  bool viaSocialNetwork = true;
  double loginDelayMs = 500;
  int logins = 0;
  // Stays empty until an id is set, which lets a test tell "never set" from an empty id.
  std::optional<std::string> objectId;

 private:
  engine::Loop& loop_;
};

// A backend whose token check and requests answer after a few milliseconds, as scripted.
class FakeBackend final : public BackendHooks {
 public:
  explicit FakeBackend(engine::Loop& loop) : loop_(loop) {}
  void setUserId(const std::string& id) override { userId = id; }
  // The token and id are noted at the call itself, before the executor runs, and joined as
  // "token/id".
  Executor checkToken(const std::string& token, const std::string& id) override {
    checked.push_back(token + "/" + id);
    return [this](Deferred deferred, const Values&) {
      loop_.performWithDelay(5, [this, deferred] {
        if (checkOk)
          deferred.success();
        else
          deferred.fail(Value{{"code", 209}});
      });
    };
  }
  // Settles the deferred it is handed instead of returning an executor. Name and payload are
  // stored together, so the same index in requests and payloads belongs to one request.
  void promiseRequest(Deferred deferred, const std::string& name, const Value& payload) override {
    requests.push_back(name);
    payloads.push_back(payload);
    loop_.performWithDelay(50, [this, deferred] {
      if (requestOk)
        deferred.success(Value{{"objectId", "u1"}});
      else
        deferred.fail(Value{{"code", 101}, {"error", "refused"}});
    });
  }

  bool checkOk = true;
  bool requestOk = true;
  std::optional<std::string> userId;
  std::vector<std::string> checked;
  std::vector<std::string> requests;
  std::vector<Value> payloads;

 private:
  engine::Loop& loop_;
};

class FakeSplash final : public SplashHooks {
 public:
  void show() override {
    visible = true;
    events.push_back("show");
  }
  // Noted even when the splash is already hidden, so a double hide shows in events.
  void hide() override {
    events.push_back("hide");
    visible = false;
  }
  bool isVisible() const override { return visible; }
  bool visible = false;
  std::vector<std::string> events;
};

}  // namespace vantrel::testing
