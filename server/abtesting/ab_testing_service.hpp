#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "standins/stand_in_call.hpp"
#include "util/value.hpp"

namespace backend::abtesting {

// One call of the A/B service, apart from the HTTP library.
struct AbCall {
  std::string method;
  std::string path;  // below kRoot, such as "token/" or "experiments/exp_order"
  std::optional<std::string> apiToken;
  std::optional<std::string> projectKey;
  Value body = Value::object();
};

using AbReply = standins::StandInReply;

// The A/B-testing stand-in, below "/abtesting/www/web/api/":
//   POST token/              X-Project-Key, {device_id, country}: {user {apiToken}, experiments}
//   GET  experiments/        ?api_token: {experiments}
//   POST experiments/<name>  ?api_token: the experiment becomes active for that device
//   POST events/             ?api_token, {events [{timestamp, name, value}]}: {received}
// Experiments come from "abtesting/experiments.json" of the data folder (written with
// the built-in set when missing): [{name, goals, countries?, variants [[{name, value, type}]]}].
// A device always gets the same variant of an experiment, chosen from its id. Tokens
// are kept by digest in "abtesting/devices.json", so they hold across restarts.
class AbTestingService {
 public:
  static constexpr const char* kRoot = "/abtesting/www/web/api/";

  explicit AbTestingService(std::filesystem::path dataDir);
  AbReply answer(const AbCall& call);
  // A call below kRoot from the HTTP front.
  AbReply handle(const standins::StandInCall& call);

  // The built-in experiment set.
  static Value defaultExperiments();
  // Goal events received per goal id, for a look at what clients sent.
  std::map<std::string, int> eventCounts() const;

 private:
  struct Device {
    std::string deviceId;
    std::string country;
    std::map<std::string, bool> active;
  };
  Value experimentsFor(const Device& device) const;
  Device* deviceOf(const AbCall& call);
  void saveDevices() const;

  std::filesystem::path folder_;
  Value experiments_ = Value::array();
  mutable std::mutex mutex_;
  std::map<std::string, Device> devices_;  // by token digest
  std::map<std::string, int> events_;
};

}  // namespace backend::abtesting
