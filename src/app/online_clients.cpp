/*
 * Builds the outside services' clients from the app-wide set, wires them together and publishes
 * itself in that set. Details that can change later, such as the player's data and the chat's
 * session token, are fetched by lambdas at each call instead of being copied at construction. With
 * a backend client present, its identity hook points here, and the user id it reports starts the
 * chat. The destructor takes back both the slot and the hook.
 */
#include "app/online_clients.hpp"

#include "app/services.hpp"
#include "core/ids.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "model/player.hpp"
#include "online/fb_manager.hpp"
#include "online/server_api.hpp"

namespace vantrel {

namespace {

std::string text(const Value& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

std::string parseUrl(const Value& config) { return text(field(field(config, "parse"), "serverUrl")); }

Player* playerOf(Services& s) { return dynamic_cast<Player*>(s.shell.player.get()); }

// Who asks, as the maker's service reads it; read at each call (the player signs in later).
BrelkaDevice deviceOf(Services& s) {
  // Without a player the device is returned with its default fields, so a request made before
  // sign-in still has something to send.
  const Player* player = playerOf(s);
  if (!player) return {};
  return {player->country, player->langCode, player->uid, player->device};
}

// A capture of the object, drawn alone, saved as a documents file.
bool captureToDocuments(engine::App* app, const engine::DisplayObject& object, const std::string& name) {
  if (!app) return false;
  const auto target = app->files().pathFor(name, engine::Folder::Documents);
  auto bitmap = target ? app->renderer().captureObject(object, app->display().settings()) : nullptr;
  return bitmap && bitmap->savePng(target->string());
}

}  // namespace

std::string OnlineClients::originOf(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto path = url.find('/', scheme + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

OnlineClients::OnlineClients(Services& s)
    // Any answer of the local backend means the network is up; its status is not read.
    : webService(*s.http, *s.files, *s.log, parseUrl(s.config) + "/health"),
      brelka(s.config, webService, *s.log, [&s] { return deviceOf(s); }),
      crossPromo(*s.files, *s.log, &brelka),
      chatLink(*s.http),
      chat(*s.loop, chatLink, *s.log, originOf(parseUrl(s.config)), kChatAppId,
           [&s] { return s.serverAPI ? s.serverAPI->rest().sessionToken() : std::string(); }),
      connectionUi(s.shell, *s.loop),
      s_(s) {
  if (s.serverAPI) {
    queryCache = std::make_unique<QueryCache>(*s.files, s.config, *s.serverAPI, *s.loop);
    s.serverAPI->hooks.identity = this;
  }
  // The stories need the player's social client, so both are tested here; social_ then shares
  // ownership of the client that the socializer gets by reference.
  if (Player* player = playerOf(s); player && (social_ = player->social().client())) {
    socializer = std::make_unique<Socializer>(
        *s.loop, *social_, s.config, *s.log, [player] { return player->isFacebookConnected(); },
        [this, player, &s] {
          return facebookConnect([player] { return player->isFacebookConnected(); }, connectionUi, *s.log);
        });
    socializer->setPictures(
        {.http = *s.http,
         .files = *s.files,
         .capture = [app = s.app](const engine::DisplayObject& object,
                                  const std::string& name) { return captureToDocuments(app, object, name); },
         .freshId = [&s] { return guid(s.random, s.wallClock ? s.wallClock->now() : 0); },
         .stagingUrl = FBManager::graphUrl(s.config) + "me/staging_resources"});
  }
  s.onlineClients = this;
}

OnlineClients::~OnlineClients() {
  // Each pointer is cleared only if it still points here, so destroying this object does not
  // disconnect another one that has since taken its place.
  if (s_.onlineClients == this) s_.onlineClients = nullptr;
  if (s_.serverAPI && s_.serverAPI->hooks.identity == this) s_.serverAPI->hooks.identity = nullptr;
}

void OnlineClients::playerIdentified(const std::string& userId) {
  // Logged only while the chat has no user id; init itself runs on every call.
  if (chat.getUserId().empty()) s_.log->write("CHAT", "Connecting as " + userId, 1);
  chat.init(userId);
}

}  // namespace vantrel
