/*
 * Accepts only the provider "facebook" with an id and an access_token that are both strings, then
 * asks the graph whether that token names that id.
 */
#include "social/graph_token_verifier.hpp"

namespace backend::social {

bool GraphTokenVerifier::verify(const std::string& provider, const Value& authData) const {
  if (provider != "facebook" || !authData.is_object()) return false;
  const Value& id = authData.value("id", Value());
  const Value& token = authData.value("access_token", Value());
  return id.is_string() && token.is_string() && graph_.verify(id.get<std::string>(), token.get<std::string>());
}

}  // namespace backend::social
