/*
 * Builds the set of functions through which the result cards reach the player, the network and the
 * device. Each opening of a card calls cardContextOf(), which captures the player weakly and the
 * services by reference, so the services must outlive the cards. When a service or the player is
 * gone, the functions fall back to an empty answer, a failure or doing nothing, which lets the
 * cards call them without checking for it.
 */
#include "popups/result_card_factories.hpp"

#include <memory>

#include "app/services.hpp"
#include "core/download_promises.hpp"
#include "core/local_storage.hpp"
#include "core/preview_playback.hpp"
#include "core/scenes.hpp"
#include "engine/app.hpp"
#include "engine/core/wall_clock.hpp"
#include "engine/io/files.hpp"
#include "engine/media/audio.hpp"
#include "engine/native/native.hpp"
#include "model/player.hpp"
#include "online/itunes_url.hpp"
#include "online/socializer.hpp"
#include "popups/end_match_popup.hpp"
#include "popups/level_up_popup.hpp"
#include "popups/resume_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

constexpr const char* kEmbedPlayer = "https://open.spotify.com/embed";

// The first non-empty source wins: the player's own country, then the profile's, then
// defaultCountry from the configuration, then "US".
std::string countryOf(const Player& player, const Value& config) {
  if (!player.country.empty()) return player.country;
  if (player.profile && player.profile->country && !player.profile->country->empty()) return *player.profile->country;
  const Value& fallback = field(config, "defaultCountry");
  return fallback.is_string() ? fallback.get<std::string>() : "US";
}

ResultCardContext cardContextOf(Services& s) {
  auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
  // Cards and pending requests must not keep a replaced player alive, so the closures lock this
  // pointer at each call.
  std::weak_ptr<Player> weak = player;
  std::shared_ptr<Socializer> stories;
  // Without a player or a social client there is no story sender, and the three story functions
  // below do nothing.
  if (player && player->social().client()) {
    stories = std::make_shared<Socializer>(
        *s.loop, *player->social().client(), s.config, *s.log,
        [weak] { return weak.lock() && weak.lock()->isFacebookConnected(); },
        [weak]() -> Executor {
          if (auto p = weak.lock()) return p->facebookLogin();
          // The player is gone, so the login fails at once and whoever waits on it gets an answer.
          return [](Deferred d, const Values&) { d.fail(Value()); };
        });
  }
  // Read at each call rather than once, so an id that the player receives after the card opened is
  // still used.
  auto myId = [weak] {
    auto p = weak.lock();
    return p && p->objectId ? *p->objectId : std::string();
  };
  const PreviewPlayback preview = previewPlayback(s);
  const Value& embed = field(field(s.config, "spotify"), "embedPlayerUrl");
  return ResultCardContext{
      .settings = *s.localStorage,
      .now = [&s] { return s.wallClock ? s.wallClock->now() : 0; },
      .isFacebookConnected = [weak] { return weak.lock() && weak.lock()->isFacebookConnected(); },
      .savePlayer =
          [weak] {
            if (auto p = weak.lock()) p->save();
          },
      .findGame = [weak](const std::string& id) -> std::shared_ptr<Game> {
        if (auto p = weak.lock())
          for (const auto& game : p->games)
            if (game && game->objectId == id) return game;
        return nullptr;
      },
      .currentScene = [&s] { return s.scenes ? s.scenes->currentScene() : std::string(); },
      .winMatch =
          [stories, myId](const std::string& gameId, bool won) {
            if (stories) stories->winMatch(gameId, myId(), won);
          },
      .levelUp =
          [stories, myId] {
            if (stories) stories->levelUp(myId());
          },
      .launchPlaylist =
          [stories, myId](const std::string& roundId) {
            if (stories) stories->launchPlaylist(roundId, myId());
          },
      .loadPreview =
          [&s](const std::string& url, const std::string& file, std::function<void(bool)> done) {
            // Here done runs before loadPreview returns, so a caller must have its own state ready
            // before the call.
            if (!s.downloads) return done(false);
            Promise(*s.loop, loadPromise(*s.downloads, url, file, engine::Folder::Temporary))
                .and_then([done](Deferred, const Values&) { done(true); },
                          [done](Deferred, const Values&) { done(false); });
          },
      .playPreview = preview.play,
      .stopPreview = preview.stop,
      .openUrl =
          [&s](const std::string& url) {
            if (s.native) s.native->openUrl(url);
          },
      .storeLink =
          [&s, weak](const std::string& term, std::function<void(std::optional<std::string>)> found) {
            auto p = weak.lock();
            // Answers with no link instead of staying silent; like the failure in loadPreview,
            // this answer comes before the function returns.
            if (!p || !s.http) return found(std::nullopt);
            getItunesUrl(*s.http, s.config, *s.log, term, countryOf(*p, s.config), "song", std::move(found));
          },
      .embedPlayerUrl = embed.is_string() ? embed.get<std::string>() : kEmbedPlayer,
  };
}

}  // namespace

// installPopups calls this after registerPopupClasses, which has registered the same three names
// with makers that return no popup.
void registerResultCards(Services& s) {
  PopupManager::registerClass(
      "ResumePopup", [&s](const PopupContext& c) { return std::make_shared<ResumePopup>(c, cardContextOf(s)); });
  PopupManager::registerClass(
      "EndMatchPopup", [&s](const PopupContext& c) { return std::make_shared<EndMatchPopup>(c, cardContextOf(s)); });
  PopupManager::registerClass(
      "LevelUpPopup", [&s](const PopupContext& c) { return std::make_shared<LevelUpPopup>(c, cardContextOf(s)); });
}

}  // namespace vantrel
