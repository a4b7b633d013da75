/*
 * Wires the verifier to the graph it consults; graph_ is declared first, so it exists before
 * anything refers to it.
 */
#include "social/social_service.hpp"

#include "social/graph_token_verifier.hpp"

namespace backend::social {

SocialService::SocialService(const Clock& clock, const std::vector<SocialAccount>& preIssued)
    : graph_(clock, preIssued), verifier_(std::make_unique<GraphTokenVerifier>(graph_)) {}

}  // namespace backend::social
