#pragma once

#include "http/router.hpp"

namespace backend {

// Sign-up, log-in, /users/me, log-out and password reset.
void addSignInRoutes(Router& router);
// Reading, querying and updating users.
void addUserRoutes(Router& router);
// /classes/<Class>[/<id>].
void addClassRoutes(Router& router);
// /installations[/<id>].
void addInstallationRoutes(Router& router);
// /functions/<name>.
void addFunctionRoutes(Router& router);

inline void addAllRoutes(Router& router) {
  addSignInRoutes(router);
  addUserRoutes(router);
  addClassRoutes(router);
  addInstallationRoutes(router);
  addFunctionRoutes(router);
}

}  // namespace backend
