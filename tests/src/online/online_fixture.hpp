#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../core/core_fixture.hpp"
#include "core/force_update.hpp"
#include "online/server_api.hpp"

namespace vantrel::testing {

// Records what the backend client asks of the popups, the overlay and the update.
struct RecordingHooks : ErrorPresenter, LoadingOverlay, ForcedUpdate, FakeAnswers {
  std::vector<std::string> events;  // in order: "showError", "megaFail", "closeLoading", "forceUpdate"
  std::vector<Value> shownErrors;
  std::function<void()> closePopup;  // the pending popup's close
  std::map<std::string, Value> fakes;

  void showError(const Value& response, std::function<void()> onClosed) override {
    events.push_back("showError");
    shownErrors.push_back(response);
    closePopup = std::move(onClosed);
  }
  void closeCurrentPopup() override { events.push_back("closeLoading"); }
  void forceUpdate() override { events.push_back("forceUpdate"); }
  std::optional<Value> answerFor(const std::string& name) const override {
    const auto it = fakes.find(name);
    if (it == fakes.end()) return std::nullopt;
    return it->second;
  }
  ServerApiHooks all() { return {this, this, this, this}; }
};

// One answer of a request, as the caller saw it.
struct Heard {
  int calls = 0;
  bool isError = false;
  Value data;
  ServerAPI::Callback callback() {
    return [this](bool error, const Value& value) {
      ++calls;
      isError = error;
      data = value;
    };
  }
};

class OnlineFixture : public CoreFixture {
 protected:
  static constexpr const char* kBase = "http://127.0.0.1:1337/parse";
  static constexpr const char* kAppId = "APPID-0123456789abcdefghijklmnopqrstuvwx";
  static constexpr const char* kApiKey = "RESTKEY-0123456789abcdefghijklmnopqrstuv";

  OnlineFixture() {
    config()["parse"]["serverUrl"] = kBase;
    config()["parse"]["prod"] = {{"appId", kAppId}, {"apiKey", kApiKey}};
    config()["parseServer"] = "prod";
  }

  // What a backend client of this fixture is handed.
  ServerApiContext backend() {
    return {loop_, *services_.http, config(), &files_, services_.random, log(), services_.shell, [this] {
              forceUpdate(forceUpdateContextOf(services_));
            }};
  }

  // A client built now (after the test has set its config) and initialised.
  ServerAPI& api() {
    if (!services_.serverAPI) {
      services_.serverAPI = std::make_shared<ServerAPI>(backend(), hooks.all());
      services_.serverAPI->init();
    }
    return *services_.serverAPI;
  }

  // Runs the loop until nothing is pending for a while.
  void settle(double ms = 500) { advance(ms); }

  bool logged(const std::string& part) const {
    for (const auto& line : lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  RecordingHooks hooks;
};

}  // namespace vantrel::testing
