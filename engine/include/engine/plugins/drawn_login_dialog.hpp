#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/plugins/graph_social_network.hpp"

namespace engine {

class App;
class Group;
class Text;
class TextField;

// The social network's log-in dialog, drawn by the engine above everything: the
// account's name and password, "Log in" and "Cancel", and the network's message
// after a refused try. Its elements are named "social_login_*" for scripts and tests.
class DrawnLoginDialog final : public SocialLoginDialog {
 public:
  explicit DrawnLoginDialog(App& app) : app_(app) {}
  ~DrawnLoginDialog() override;

  void ask(const std::string& message, std::function<void(std::optional<SocialCredentials>)> done) override;
  void close() override;
  bool isOpen() const { return group_ != nullptr; }

 private:
  void build();
  void finish(bool submitted);

  App& app_;
  std::shared_ptr<Group> group_;
  std::shared_ptr<Text> message_;
  std::shared_ptr<TextField> name_;
  std::shared_ptr<TextField> password_;
  std::function<void(std::optional<SocialCredentials>)> done_;
};

}  // namespace engine
