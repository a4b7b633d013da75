/*
 * Accepts a social login when provider, id and access token all match one configured account.
 */
#include "auth/social_verifier.hpp"

#include "util/random_ids.hpp"

namespace backend {

bool TestAccountVerifier::verify(const std::string& provider, const Value& authData) const {
  // The null default makes an absent key fail is_string() just as a wrongly typed one does, so the
  // get_ref calls below cannot throw.
  if (!authData.is_object() || !authData.value("id", Value()).is_string() ||
      !authData.value("access_token", Value()).is_string())
    return false;
  const auto& id = authData["id"].get_ref<const std::string&>();
  const auto& token = authData["access_token"].get_ref<const std::string&>();
  bool accepted = false;
  for (const auto& account : accounts_)
    if (account.provider == provider && account.id == id && secretsEqual(account.accessToken, token)) accepted = true;
  return accepted;
}

}  // namespace backend
