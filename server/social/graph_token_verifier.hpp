#pragma once

#include "auth/social_verifier.hpp"
#include "social/social_graph.hpp"

namespace backend::social {

// Social sign-in is accepted only with an access token that the stand-in issued to
// the very account named, and that still holds: nobody signs in as someone else.
class GraphTokenVerifier final : public SocialVerifier {
 public:
  explicit GraphTokenVerifier(const SocialGraph& graph) : graph_(graph) {}
  bool verify(const std::string& provider, const Value& authData) const override;

 private:
  const SocialGraph& graph_;
};

}  // namespace backend::social
