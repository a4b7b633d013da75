#pragma once

#include <string>
#include <vector>

#include "util/settings.hpp"
#include "util/value.hpp"

namespace backend {

// Checks that social-network auth data really belongs to the account it names.
class SocialVerifier {
 public:
  virtual ~SocialVerifier() = default;
  // `authData` is the provider's record, e.g. {"id": ..., "access_token": ...}.
  virtual bool verify(const std::string& provider, const Value& authData) const = 0;
};

// Until a social-network stand-in exists, only accounts listed in the settings are accepted.
class TestAccountVerifier : public SocialVerifier {
 public:
  explicit TestAccountVerifier(std::vector<SocialAccount> accounts) : accounts_(std::move(accounts)) {}
  bool verify(const std::string& provider, const Value& authData) const override;

 private:
  std::vector<SocialAccount> accounts_;
};

}  // namespace backend
