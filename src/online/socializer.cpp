/*
 * Publishes match, level and round events as stories, sends turn requests, reads the taggable
 * friends and uploads screenshots. The event methods go through publish(), which builds the page
 * address, and createStory(), which posts at once for a linked account or runs the connection step
 * first. Uploads go through that step too, and need setPictures() to have been called. Outcomes
 * mostly end in the log.
 */
#include "online/socializer.hpp"

#include "core/log.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "SOCIALIZER";

std::string text(const Value& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

}  // namespace

Socializer::Socializer(engine::Loop& loop, FBManager& social, const Value& config, Log& log,
                       std::function<bool()> isConnected, std::function<Executor()> connectStep)
    : loop_(loop),
      social_(social),
      log_(log),
      isConnected_(std::move(isConnected)),
      connectStep_(std::move(connectStep)) {
  // Only the exact value "dev" picks the dev pages; another value, or none, reads the prod ones.
  const bool dev = field(config, "parseServer") == "dev";
  const Value& settings = field(field(config, "facebook"), dev ? "dev" : "prod");
  ogRoot_ = text(field(settings, "og_root"));
  ogFile_ = text(field(settings, "og_file"));
}

std::string Socializer::storyAddress(const std::string& type,
                                     const std::vector<std::pair<std::string, std::string>>& ids) const {
  // For type "reachedlevel" and userId "u1" the address ends in "?type=reachedlevel&userId=u1".
  // Ids keep the order given and are joined as they stand, so they must already be fit for a URL.
  std::string address = ogRoot_ + ogFile_ + "?type=" + type;
  for (const auto& [key, value] : ids) address += "&" + key + "=" + value;
  return address;
}

void Socializer::publish(const std::string& type, const std::vector<std::pair<std::string, std::string>>& ids,
                         const std::string& action, const std::string& objectKey) {
  const std::string page = storyAddress(type, ids);
  // A reached level, for example, sends {"level": page, "url": page}.
  createStory(action, {{objectKey, page}, {"url", page}}, [this](bool isError, const Value& answer) {
    log_.write(kTag, std::string(isError ? "Story failed: " : "Story answer: ") + answer.dump());
  });
}

void Socializer::winMatch(const std::string& gameId, const std::string& userId, bool won) {
  publish(won ? "wongame" : "playedgame", {{"gameId", gameId}, {"userId", userId}}, won ? "win" : "play", "game");
}

void Socializer::levelUp(const std::string& userId) { publish("reachedlevel", {{"userId", userId}}, "reach", "level"); }

void Socializer::launchPlaylist(const std::string& roundId, const std::string& userId) {
  publish("playedround", {{"roundId", roundId}, {"userId", userId}}, "play", "playlist");
}

void Socializer::createStory(const std::string& storyName, Value object, FBManager::StoryCallback callback,
                             const std::string& friendName) {
  log_.write(kTag, "Create story");
  // Setting a key below needs an object, so any other kind of value is replaced by an empty one.
  if (!object.is_object()) object = Value::object();
  // The name serves the log line only; tags meant for the story must already be in the object.
  if (!friendName.empty()) log_.write(kTag, "Friend: " + friendName + " tags: " + field(object, "tags").dump());
  object["fb:explicitly_shared"] = "true";
  if (isConnected_ && isConnected_()) {
    social_.customStory(storyName, object, std::move(callback));
    return;
  }
  // Without a connection step the story is dropped and the callback is not called.
  if (!connectStep_) return;
  // A player who declines to link the account publishes nothing, and hears nothing.
  Promise(loop_, connectStep_())
      .and_then([this, storyName, object, callback = std::move(callback)](Deferred deferred, const Values&) {
        social_.customStory(storyName, object, callback);
        deferred.success();
      });
}

void Socializer::yourTurn(const std::string& socialId) {
  // Unlike a story, this does not start the connection step: for an account that is not linked
  // nothing is sent.
  if (!isConnected_ || !isConnected_()) return;
  social_.inviteFriends(Value::array({socialId}),
                        {{"title", "send_lives"}, {"message", "fb_send_live_message"}, {"action_type", "turn"}},
                        [this](const engine::SocialEvent& event, const Value& ids) {
                          log_.write(kTag, "Your turn sent to " + ids.dump() + (event.isError ? " (failed)" : ""));
                        });
}

Executor Socializer::fetchTaggableFriends() {
  return [this](Deferred deferred, const Values&) {
    social_.request("me/taggable_friends", [this, deferred](const engine::SocialEvent& event) {
      // Set before the response is looked at, so it says that the read has been answered, not that
      // it brought any friends.
      fetchedTaggableFriends_ = true;
      if (event.response) {
        // Text that does not parse becomes null, and the loop then runs over an empty array.
        const Value answer = engine::parseJson(*event.response).value_or(Value());
        for (const Value& entry : field(answer, "data").is_array() ? answer["data"] : Value::array()) {
          const std::string name = text(field(entry, "name")), id = text(field(entry, "id"));
          // Keyed by name, so of two friends with the same name the later id stays. The map is not
          // cleared first: a repeated read adds to the earlier entries.
          if (!name.empty() && !id.empty()) taggableFriends_[name] = id;
        }
      }
      deferred.success();
    });
  };
}

void Socializer::uploadScreenshot(engine::Handle<engine::DisplayObject> object) {
  if (!pictures_) return;
  std::weak_ptr<bool> alive = alive_;
  loop_.performWithDelay(kScreenshotDelayMs, [this, alive, object] {
    // The alive test has to come first, because pictures_ is itself a member of the object that
    // may have gone.
    if (alive.expired() || !pictures_) return;
    // Looked up after the wait, since the object can disappear during it.
    engine::DisplayObject* shown = object.get();
    // Without a freshId function the name is "tmp_screenshot_.png" each time.
    const std::string fileName = kScreenshotPrefix + (pictures_->freshId ? pictures_->freshId() : "") + ".png";
    // The order matters: the capture call needs both the object and the function. A failure of any
    // of the three ends the upload here.
    if (!shown || !pictures_->capture || !pictures_->capture(*shown, fileName)) {
      log_.write(kTag, "No screenshot to upload", 2);
      return;
    }
    loop_.performWithDelay(kScreenshotDelayMs, [this, alive, fileName] {
      if (alive.expired()) return;
      uploadImage(fileName, [this, alive](const engine::HttpResponse& answer) {
        if (alive.expired()) return;
        log_.write(kTag, "Upload answer: " + std::to_string(answer.status) + " " + answer.body);
      });
    });
  });
}

void Socializer::uploadImage(const std::string& fileName, std::function<void(const engine::HttpResponse&)> callback) {
  // Returns without calling the callback, as do the early exits in the stage below.
  if (!pictures_ || !connectStep_) return;
  std::weak_ptr<bool> alive = alive_;
  Promise(loop_, connectStep_())
      .and_then([this, alive, fileName, callback = std::move(callback)](Deferred deferred, const Values&) {
        // Resolved first, so the stage ends whatever becomes of the upload; nothing chained here
        // waits for the server's answer.
        deferred.success();
        // Tested again because the connection step may take a while.
        if (alive.expired() || !pictures_) return;
        const auto bytes = pictures_->files.read(fileName, engine::Folder::Documents);
        if (!bytes) {
          log_.write(kTag, "No picture " + fileName + " to upload", 2);
          return;
        }
        engine::HttpRequest request;
        request.method = "POST";
        request.url = pictures_->stagingUrl;
        request.headers["Content-Type"] = "image/png";
        // Read only after the connection step has succeeded, so it is the token in force at that
        // moment.
        request.headers["Authorization"] = "Bearer " + social_.getToken();
        request.body = *bytes;
        log_.write(kTag, "Upload of " + fileName);
        // The answer reaches the callback only while this object still exists; the request itself
        // is not cancelled.
        pictures_->http.request(std::move(request), [alive, callback](const engine::HttpResponse& answer) {
          if (!alive.expired() && callback) callback(answer);
        });
      });
}

}  // namespace vantrel
