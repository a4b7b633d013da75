#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

class Game;
class LocalStorage;

// What the result cards (round summary, end-of-match and level-up cards) use
// beyond the popup context: the player, the settings store, the stories, and for
// the summary the previews and the outside links. Made by the popups' composition
// root at every opening.
struct ResultCardContext {
  LocalStorage& settings;
  std::function<std::int64_t()> now;  // seconds since the epoch
  std::function<bool()> isFacebookConnected;
  std::function<void()> savePlayer;
  std::function<std::shared_ptr<Game>(const std::string& objectId)> findGame;
  std::function<std::string()> currentScene;

  // The open-graph stories for the local player.
  std::function<void(const std::string& gameId, bool won)> winMatch;
  std::function<void()> levelUp;
  std::function<void(const std::string& roundId)> launchPlaylist;

  // A preview into the temporary folder (kept when there): done(true) once it is there.
  std::function<void(const std::string& url, const std::string& file, std::function<void(bool ok)> done)> loadPreview;
  std::function<void(const std::string& file)> playPreview;  // from the temporary folder
  std::function<void()> stopPreview;
  std::function<void(const std::string& url)> openUrl;
  // The music store's page of a song, looked up in the player's country.
  std::function<void(const std::string& term, std::function<void(std::optional<std::string> link)> found)> storeLink;
  std::string embedPlayerUrl;  // the streaming service's player of a set of tracks
};

}  // namespace vantrel
