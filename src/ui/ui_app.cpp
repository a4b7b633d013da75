/*
 * Hands out the engine app of the installed services, or throws std::logic_error when they hold
 * none.
 */
#include "ui/ui_app.hpp"

#include <stdexcept>

#include "core/services.hpp"

namespace vantrel {

engine::App& uiApp() {
  if (!services().app) throw std::logic_error("no engine app installed in the services");
  return *services().app;
}

}  // namespace vantrel
