#include "core/services.hpp"

#include <stdexcept>

#include "core/log.hpp"
#include "core/text_source.hpp"
#include "core/utils.hpp"

namespace vantrel {

namespace {
Services* installed = nullptr;  // the one app-wide pointer
}  // namespace

Services::Services() = default;

Services::~Services() {
  // The shell's services (the player above all) use the backend client: they go first.
  shell = ShellHooks{};
  // These hold loop listeners and timers: leave before the loop goes.
  serverAPI.reset();
  utils.reset();
  log.reset();
}

Services& services() {
  if (!installed) throw std::logic_error("no services installed");
  return *installed;
}

bool hasServices() { return installed != nullptr; }

ScopedServices::ScopedServices(Services& s) : previous_(installed) { installed = &s; }

ScopedServices::~ScopedServices() { installed = previous_; }

std::string textFor(const std::string& key) {
  if (installed && installed->texts) {
    if (auto text = installed->texts->find(key)) return *text;
  }
  return key;
}

}  // namespace vantrel
