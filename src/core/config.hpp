#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "engine/display/device.hpp"

namespace engine {
class Files;
}

namespace vantrel {

// The layout device class of a device: "ipad", "iphone5", "iphone", "android_long"
// or "android_large", with its configured content size. Same tests, in the same
// order, as applicationSettings().
struct DeviceClass {
  std::string buffer;
  double width = 0;
  double height = 0;
};
DeviceClass deviceClassOf(const engine::DeviceProfile& device);

// The built-in defaults with the keys derived from the device and the app version.
// Service keys and secrets are settings: empty here, filled per build by "build.json".
Value makeConfig(const engine::DeviceProfile& device, const std::string& version);

// Deep-merges the resource file "build.json" into config when it exists and decodes
// (5 bytes at least). Answers whether anything was merged.
bool mergeBuildFile(Value& config, const engine::Files& files);

// The backend's origin "http://HOST:PORT" (or https) as given on the command line
// or as config `server`, with no path; nullopt for any other form.
std::optional<std::string> serverOrigin(const std::string& text);

// Points the backend, its file store and the category icons at one origin (config
// `server` when no origin is given). False, and nothing changed, when there is none
// or it is not of the form above.
bool applyServerAddress(Value& config, const std::string& origin = {});

// The secret values config currently holds (backend keys, analytics secrets, the
// A/B key, the simulator account's password), so that logs can keep them out.
std::vector<std::string> configSecrets(const Value& config);

}  // namespace vantrel
