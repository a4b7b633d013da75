#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/promise.hpp"
#include "core/value.hpp"
#include "engine/display/display_object.hpp"
#include "engine/io/files.hpp"
#include "engine/io/http.hpp"
#include "online/fb_manager.hpp"

namespace vantrel {

class Log;

// The game's open-graph stories: a played or won match, a reached level and a played
// round. Each points at a story page whose address carries the story type and the
// ids; a player whose account is not linked links it first. The answer is only logged.
// The model's records are handed in by their ids (online code does not see the model).
class Socializer {
 public:
  static constexpr double kScreenshotDelayMs = 100;
  static constexpr const char* kScreenshotPrefix = "tmp_screenshot_";

  // How a story's picture is made and sent; without them the two uploads do nothing.
  struct Pictures {
    engine::Http& http;
    const engine::Files& files;
    // Saves a capture of the object as the documents file; false when it could not.
    std::function<bool(const engine::DisplayObject& object, const std::string& fileName)> capture;
    std::function<std::string()> freshId;
    std::string stagingUrl;  // the graph API's "me/staging_resources"
  };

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
  void setPictures(Pictures pictures) { pictures_.emplace(std::move(pictures)); }
  // 100 ms later saves a capture of the object (when it is still there) as
  // "tmp_screenshot_<id>.png" in the documents folder, and 100 ms after that uploads it;
  // the answer is only logged. The file stays.
  void uploadScreenshot(engine::Handle<engine::DisplayObject> object);
  // After the connection step: sends the documents file to the staging address with the
  // player's access token (a header: never in the address or a log line).
  void uploadImage(const std::string& fileName, std::function<void(const engine::HttpResponse&)> callback);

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
  std::optional<Pictures> pictures_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
