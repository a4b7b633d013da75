#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "engine/core/loop.hpp"
#include "engine/plugins/social_network.hpp"

namespace vantrel {

// The game's client of the social network: log-in, the player's own profile and
// the lists of friends who play and who could be invited ({id, name, picture
// {data {url}}} records). The network hands every answer to the listener of the
// last log-in without saying which request it answers, so requests go out one at
// a time, each bounded by a time-out.
class FBManager {
 public:
  static constexpr double kRequestTimeoutMs = 20000;

  // isError false on success; the event carries the access token (never logged) and its expiry.
  using LoginListener = std::function<void(bool isError, const engine::SocialEvent& event)>;
  using ProfileCallback = std::function<void(const Value& profile)>;
  // (false, list) or (true, the answer's text).
  using FriendsCallback = std::function<void(bool isError, const Value& result)>;

  // network and loop must outlive the client.
  FBManager(engine::SocialNetwork& network, engine::Loop& loop);
  ~FBManager();
  FBManager(const FBManager&) = delete;
  FBManager& operator=(const FBManager&) = delete;

  // Asks for "public_profile" and "user_friends" and the extras.
  void login(LoginListener listener, const std::vector<std::string>& extraPermissions = {});
  // Also forgets the friend lists, which belonged to the account that leaves.
  void logout();
  // The profile "me"; nothing is called when it cannot be had.
  void getProfile(ProfileCallback callback);
  // Each list is asked once and kept for the run.
  void getPlayingFriends(FriendsCallback callback);
  void getInvitableFriends(FriendsCallback callback);

  const std::optional<Value>& playingFriends() const { return playing_.list; }
  const std::optional<Value>& invitableFriends() const { return invitable_.list; }

  // The app id of config facebook.<parseServer>.id.
  static std::string appId();
  // A friend record of the graph in the shape the screens read; nothing for a record without id.
  static std::optional<Value> socialFriend(const Value& record);

 private:
  struct Request {
    std::string path;
    Value params;
    bool (*fits)(const Value& answer);
    // ok with the decoded answer, or the answer's text.
    std::function<void(bool ok, const Value& answer, const std::string& text)> done;
  };
  struct FriendList {
    std::optional<Value> list;
    std::vector<FriendsCallback> waiting;
  };

  void onEvent(const engine::SocialEvent& event);
  void enqueue(Request request);
  void sendNext();
  void finish(bool ok, const Value& answer, const std::string& text);
  void getFriends(FriendList& target, const std::string& path, FriendsCallback callback);

  engine::SocialNetwork& network_;
  engine::Loop& loop_;
  std::deque<LoginListener> logins_;
  std::deque<Request> requests_;
  bool inFlight_ = false;
  engine::TimerId timeout_ = 0;
  FriendList playing_;
  FriendList invitable_;
  int session_ = 0;  // counts log-outs, so a late list is not kept for the next account
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
