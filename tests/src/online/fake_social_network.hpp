#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/plugins/social_network.hpp"

namespace vantrel::testing {

// A social network whose answers the test sets. Like a real one it sends every
// event, on a later turn, to the listener of the last log-in.
class FakeSocialNetwork final : public engine::SocialNetwork {
 public:
  static constexpr const char* kToken = "EAAB-access-token-secret";
  static constexpr std::int64_t kExpiry = 1893456000;  // 2030-01-01T00:00:00Z

  explicit FakeSocialNetwork(engine::Loop& loop) : loop_(loop) {}

  struct Sent {
    std::string path;  // or the dialog's name
    std::string method;
    engine::Json params;
    engine::SocialCallId id = 0;
  };

  // What log-ins answer: nothing when absent (the dialog never comes back).
  std::optional<engine::SocialEvent> loginAnswer = success();
  // Answers by request path; a path without one never answers.
  std::map<std::string, std::string> answers;
  std::map<std::string, std::string> failures;  // answered as an error with this text

  std::vector<std::string> appIds;
  std::vector<std::vector<std::string>> permissions;
  std::vector<Sent> requests;
  std::vector<Sent> dialogs;
  // What dialogs answer (the response text), by name; a dialog without one never answers.
  std::map<std::string, std::optional<std::string>> dialogAnswers;
  int logouts = 0;

  static engine::SocialEvent success() {
    engine::SocialEvent e;
    e.type = "session";
    e.phase = "login";
    e.token = kToken;
    e.expiration = kExpiry;
    return e;
  }
  static engine::SocialEvent refusal() {
    engine::SocialEvent e;
    e.type = "session";
    e.phase = "login";
    e.isError = true;
    e.errorMessage = "cancelled";
    return e;
  }

  void login(const std::string& appId, Listener listener, const std::vector<std::string>& asked) override {
    appIds.push_back(appId);
    permissions.push_back(asked);
    listener_ = std::move(listener);
    if (loginAnswer) deliver(*loginAnswer);
  }
  void logout() override { ++logouts; }
  engine::SocialCallId request(const std::string& path, const std::string& method,
                               const engine::Json& params) override {
    const engine::SocialCallId id = ++lastCall_;
    requests.push_back({path, method, params, id});
    if (const auto it = answers.find(path); it != answers.end()) answer(id, it->second);
    if (const auto it = failures.find(path); it != failures.end()) answer(id, it->second, true);
    return id;
  }
  engine::SocialCallId showDialog(const std::string& name, const engine::Json& params) override {
    const engine::SocialCallId id = ++lastCall_;
    dialogs.push_back({name, "", params, id});
    if (const auto it = dialogAnswers.find(name); it != dialogAnswers.end()) answerDialog(id, it->second);
    return id;
  }

  // Sends the answer of one call now (on the next turn), as a late one would come.
  void answer(engine::SocialCallId id, const std::string& response, bool isError = false) {
    engine::SocialEvent e;
    e.type = "request";
    e.callId = id;
    e.isError = isError;
    e.response = response;
    deliver(e);
  }
  // Answers the latest request.
  void answer(const std::string& response, bool isError = false) {
    answer(requests.empty() ? 0 : requests.back().id, response, isError);
  }
  void answerDialog(engine::SocialCallId id, std::optional<std::string> response) {
    engine::SocialEvent e;
    e.type = "dialog";
    e.callId = id;
    e.response = std::move(response);
    deliver(e);
  }
  void deliver(const engine::SocialEvent& event) {
    loop_.post([this, event] {
      if (listener_) listener_(event);
    });
  }

 private:
  engine::Loop& loop_;
  Listener listener_;
  engine::SocialCallId lastCall_ = 0;
};

}  // namespace vantrel::testing
