#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/promise.hpp"
#include "core/value.hpp"
#include "online/fb_manager.hpp"

namespace vantrel {

class Log;

// The game's open-graph stories: a played or won match, a reached level and a played
// round. Each points at a story page whose address carries the story type and the
// ids; a player whose account is not linked links it first. The answer is only logged.
// The model's records are handed in by their ids (online code does not see the model).
class Socializer {
 public:
  // isConnected: whether the player's account is linked; connectStep: the facebookConnect step.
  // The story pages' settings are taken from config facebook.dev (parseServer "dev") or .prod, now.
  Socializer(engine::Loop& loop, FBManager& social, const Value& config, Log& log, std::function<bool()> isConnected,
             std::function<Executor()> connectStep);

  // "wongame" and the action "win" for a won match, else "playedgame" and "play".
  void winMatch(const std::string& gameId, const std::string& userId, bool won);
  // "reachedlevel", the action "reach".
  void levelUp(const std::string& userId);
  // "playedround", the action "play" on a playlist.
  void launchPlaylist(const std::string& roundId, const std::string& userId);

  // storyName: the action; object: the story object (marked explicitly shared here).
  void createStory(const std::string& storyName, Value object, FBManager::StoryCallback callback,
                   const std::string& friendName = "");
  void winGame() {}
  // One app request to a friend whose turn it is, when the player's account is linked.
  void yourTurn(const std::string& socialId);
  // Reads the friends the player can tag, into taggableFriends(); succeeds also when the read failed.
  Executor fetchTaggableFriends();

  // The story page: og_root + og_file + "?type=" + type + "&" + the id parameters.
  std::string storyAddress(const std::string& type, const std::vector<std::pair<std::string, std::string>>& ids) const;
  bool fetchedTaggableFriends() const { return fetchedTaggableFriends_; }
  const std::map<std::string, std::string>& taggableFriends() const { return taggableFriends_; }

 private:
  // One story of the table: its page, its action and the key the page goes under.
  void publish(const std::string& type, const std::vector<std::pair<std::string, std::string>>& ids,
               const std::string& action, const std::string& objectKey);

  engine::Loop& loop_;
  FBManager& social_;
  Log& log_;
  std::function<bool()> isConnected_;
  std::function<Executor()> connectStep_;
  std::string ogRoot_;
  std::string ogFile_;
  bool fetchedTaggableFriends_ = false;
  std::map<std::string, std::string> taggableFriends_;
};

}  // namespace vantrel
