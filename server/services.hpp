#pragma once

#include "auth/password_hasher.hpp"
#include "auth/social_verifier.hpp"
#include "functions/function_registry.hpp"
#include "store/store.hpp"
#include "util/clock.hpp"
#include "util/outbox.hpp"
#include "util/rate_limiter.hpp"
#include "util/settings.hpp"

namespace backend {

// Everything a handler may reach; owned by the Server.
struct Services {
  const Settings& settings;
  Store& store;
  const Clock& clock;
  const FunctionRegistry& functions;
  const SocialVerifier& social;
  PasswordHasher& hasher;
  const Outbox& outbox;
  // Password reset mails: per address asked for, and per client address.
  RateLimiter& resetsPerAddress;
  RateLimiter& resetsPerClient;
};

}  // namespace backend
