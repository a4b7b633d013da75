#pragma once

#include <memory>
#include <string>

#include "app/popup_connection_ui.hpp"
#include "engine/plugins/relay_chat_client.hpp"
#include "online/brelka_api.hpp"
#include "online/chat.hpp"
#include "online/kx_cross_promo_kit_delegate.hpp"
#include "online/query_cache.hpp"
#include "online/server_api_hooks.hpp"
#include "online/socializer.hpp"
#include "online/web_service.hpp"

namespace vantrel {

class FBManager;
struct Services;

// The outside services' clients the start-up's own steps do not make: the maker's
// web service with the promotions list, the request queue, the chat (connected as
// the player once the backend has answered the player's state) and the stories.
// Made by the composition root after the player step and held by it for the run;
// the set's onlineClients slot points here while it lives.
class OnlineClients final : public IdentityListener {
 public:
  static constexpr const char* kChatAppId = "0b6a3c1e-58d4-4f2a-9e7b-3d1f6a2c8e90";

  explicit OnlineClients(Services& s);
  ~OnlineClients() override;
  OnlineClients(const OnlineClients&) = delete;
  OnlineClients& operator=(const OnlineClients&) = delete;

  // The chat connects as that user (once a run).
  void playerIdentified(const std::string& userId) override;

  // "<scheme>://<host:port>" of an address; empty when it has none.
  static std::string originOf(const std::string& url);

  WebService webService;
  BrelkaAPI brelka;
  KXCrossPromoKitDelegate crossPromo;
  std::unique_ptr<QueryCache> queryCache;  // over the backend client; none without one
  engine::RelayChatClient chatLink;
  Chat chat;
  PopupConnectionUi connectionUi;
  std::unique_ptr<Socializer> socializer;  // with the player's social client; none without one

 private:
  Services& s_;
  std::shared_ptr<FBManager> social_;
};

}  // namespace vantrel
