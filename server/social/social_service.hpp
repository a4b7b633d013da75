#pragma once

#include <memory>

#include "auth/social_verifier.hpp"
#include "social/graph_api.hpp"

namespace backend::social {

// The social-network stand-in as the server runs it: the graph of accounts, its API
// and the check the backend's social sign-in asks of it.
class SocialService {
 public:
  SocialService(const Clock& clock, const std::vector<SocialAccount>& preIssued);
  SocialGraph& graph() { return graph_; }
  const SocialVerifier& verifier() const { return *verifier_; }
  // One call of the API below GraphApi::kRoot.
  GraphReply handle(const GraphCall& call) const { return api_.handle(call); }

 private:
  SocialGraph graph_;
  GraphApi api_{graph_};
  std::unique_ptr<SocialVerifier> verifier_;
};

}  // namespace backend::social
