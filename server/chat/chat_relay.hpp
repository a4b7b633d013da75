#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "standins/stand_in_call.hpp"
#include "store/store.hpp"
#include "util/value.hpp"

namespace backend::chat {

// A relay of private chat messages between signed-in users, below "/chat/". Every
// call carries X-Chat-User (the user's objectId) and X-Chat-Token (a session token
// of that user), checked against the store's sessions:
//   POST connect                     {appId, appVersion, region}: {connected}
//   POST send {target, content}      queued for the target, echoed to the sender
//   GET  poll?after=SEQ              {messages [{seq, channel, sender, content}]}
// A message's channel is the other party's id. Each inbox keeps its last kInboxSize
// messages, in memory.
class ChatRelay {
 public:
  static constexpr const char* kRoot = "/chat/";
  static constexpr std::size_t kInboxSize = 200;
  static constexpr std::size_t kMaxContent = 4000;

  using Reply = standins::StandInReply;

  explicit ChatRelay(Store& store) : store_(store) {}
  Reply handle(const std::string& method, const std::string& path, const std::string& user, const std::string& token,
               const Value& body, long long after);
  // A call below kRoot from the HTTP front.
  Reply handle(const standins::StandInCall& call);

 private:
  struct Message {
    long long seq;
    std::string channel;
    std::string sender;
    std::string content;
  };
  bool signedIn(const std::string& user, const std::string& token);
  void deliver(const std::string& to, const std::string& channel, const std::string& sender,
               const std::string& content);

  Store& store_;
  std::mutex mutex_;
  long long seq_ = 0;
  std::map<std::string, std::deque<Message>> inboxes_;
};

}  // namespace backend::chat
