/*
 * Refuses every connection at once and leaves the error for the next service() call to hand to
 * onError.
 */
#include "engine/plugins/chat.hpp"

namespace engine {

bool UnavailableChatClient::connect(const ChatSettings&, const std::string& userId) {
  userId_ = userId;
  failurePending_ = true;
  return false;
}

void UnavailableChatClient::service() {
  if (!failurePending_) return;
  failurePending_ = false;
  if (onError) onError(kNotAvailable, "chat service not available");
}

}  // namespace engine
