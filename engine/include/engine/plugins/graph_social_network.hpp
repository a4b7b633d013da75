#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/io/http.hpp"
#include "engine/plugins/social_network.hpp"

namespace engine {

struct SocialCredentials {
  std::string username;
  std::string password;  // a secret: never logged, never kept
};

// Asks the player for the social account's name and password.
class SocialLoginDialog {
 public:
  virtual ~SocialLoginDialog() = default;
  // Shows the dialog (or only the new message when it is up); done(credentials), or
  // done(nothing) when the player cancels. The dialog stays up until close().
  virtual void ask(const std::string& message, std::function<void(std::optional<SocialCredentials>)> done) = 0;
  virtual void close() = 0;
};

// The social network over HTTP to the local backend's stand-in graph API. A log-in
// asks the dialog for an account, unless this run already holds a token that has
// every permission asked; the token lives in memory only.
class GraphSocialNetwork final : public SocialNetwork {
 public:
  // graphUrl: the API's root, such as "http://127.0.0.1:1337/graph/".
  GraphSocialNetwork(Loop& loop, Http& http, std::string graphUrl, SocialLoginDialog& dialog);
  ~GraphSocialNetwork() override;

  void login(const std::string& appId, Listener listener, const std::vector<std::string>& permissions) override;
  void logout() override;
  SocialCallId request(const std::string& path, const std::string& method, const Json& params) override;
  // "apprequests" (to, message, data, ...) sends the requests at once, as a frictionless
  // dialog does; "feed" (link, ...) posts, and answers {"post_id": ...}.
  SocialCallId showDialog(const std::string& name, const Json& params) override;

  bool hasSession() const { return !token_.empty(); }

 private:
  void askAccount(const std::string& message);
  void grant(const Json& body);
  void loginFailed(const std::string& why);
  void post(SocialEvent event);
  // The HTTP call of a graph path; the answer's text and whether it is a success.
  void call(const std::string& method, const std::string& path, const Json& params,
            std::function<void(bool ok, const std::string& body)> done);

  Loop& loop_;
  Http& http_;
  std::string graphUrl_;
  SocialLoginDialog& dialog_;
  Listener listener_;
  std::string appId_;
  std::vector<std::string> asked_;
  bool loggingIn_ = false;
  std::string token_;
  std::int64_t expiration_ = 0;
  std::set<std::string> granted_;
  SocialCallId lastCall_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
