#pragma once

#include "http/router.hpp"

namespace backend {

// Sign-up, log-in, /users/me, log-out and password reset.
void addSignInRoutes(Router& router);
// Reading, querying and updating users (also as /classes/_User/<id>, as the SDK writes them).
void addUserRoutes(Router& router);
// /classes/<Class>[/<id>].
void addClassRoutes(Router& router);
// /installations[/<id>] and /classes/_Installation[/<id>].
void addInstallationRoutes(Router& router);
// /functions/<name>.
void addFunctionRoutes(Router& router);
// /batch (sub-requests through the same router) and /config.
void addBatchRoutes(Router& router);

// The routes of system classes come before the class routes, which refuse those classes.
inline void addAllRoutes(Router& router) {
  addSignInRoutes(router);
  addUserRoutes(router);
  addInstallationRoutes(router);
  addClassRoutes(router);
  addFunctionRoutes(router);
  addBatchRoutes(router);
}

}  // namespace backend
