#include "core/core_services.hpp"

#include "core/dictionary.hpp"
#include "core/downloads.hpp"
#include "core/event_manager.hpp"
#include "core/font_distributor.hpp"
#include "core/keys_manager.hpp"
#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "core/sounds.hpp"
#include "core/utils.hpp"

namespace vantrel {

CoreServices::CoreServices() = default;

CoreServices::~CoreServices() {
  // The shell's services (the player above all) use the rest: they go first. Everything
  // may hold the log and loop listeners or timers: the log leaves last, before the loop.
  shell = ShellHooks{};
  keysManager.reset();
  fd.reset();
  words.reset();
  eventManager.reset();
  scenes.reset();
  localStorage.reset();
  sounds.reset();
  downloads.reset();
  utils.reset();
  log.reset();
}

}  // namespace vantrel
