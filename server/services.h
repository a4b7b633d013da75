#pragma once

#include "clock.h"
#include "function_registry.h"
#include "outbox.h"
#include "password_hasher.h"
#include "settings.h"
#include "social_verifier.h"
#include "store.h"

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
};

}  // namespace backend
