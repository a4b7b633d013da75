/*
 * Answers the calls of an A/B testing service from memory backed by JSON files. A device first
 * posts to the token route, which stores it under the digest of a new token; later calls carry
 * that token and are matched to the device. Variants are computed from device id and experiment
 * name rather than stored, so a device keeps its variant from call to call. Answers run under one
 * mutex; devices and their active flags are written to disk after a change, while event counts
 * stay in memory.
 */
#include "abtesting/ab_testing_service.hpp"

#include <fstream>
#include <sstream>

#include "util/random_ids.hpp"

namespace backend::abtesting {

namespace {

// A missing file, broken JSON and a plain null all give nullopt, so callers have one case to
// handle.
std::optional<Value> readJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  Value value = parseClientJson(text.str());
  if (value.is_discarded() || value.is_null()) return std::nullopt;
  return value;
}

void writeJson(const std::filesystem::path& path, const Value& value) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const auto temporary = path.string() + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the rename puts the finished
    // file in place of the old one.
    std::ofstream out(temporary, std::ios::trunc);
    out << dumpValue(value);
  }
  std::filesystem::rename(temporary, path, ec);
}

// FNV-1a: a stable spread of devices over variants.
std::uint32_t spread(const std::string& text) {
  std::uint32_t h = 2166136261U;
  // Unsigned arithmetic wraps at 2^32, which the hash relies on.
  for (unsigned char c : text) h = (h ^ c) * 16777619U;
  return h;
}

bool isHexKey(const std::string& key) {
  if (key.size() != 40) return false;
  for (char c : key) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

AbReply error(int status, const char* message) { return {status, Value{{"error", message}}}; }

}  // namespace

Value AbTestingService::defaultExperiments() {
  const auto attribute = [](const char* name, const char* value, const char* type) {
    return Value{{"name", name}, {"value", value}, {"type", type}};
  };
  return Value::array(
      {{{"name", "vtl-newgame-order"},
        {"goals", {"vtl-tdc-confrontation"}},
        {"variants", Value::array({Value::array({attribute("newgame_buttons_order", "A", "string")}),
                                   Value::array({attribute("newgame_buttons_order", "B", "string")})})}},
       {{"name", "vtl-playlist-price"},
        {"goals", {"vtl-maximize-coins-spent", "maximize-sessions-length"}},
        {"variants", Value::array({Value::array({attribute("playlists_price_multiplicator", "1", "number")}),
                                   Value::array({attribute("playlists_price_multiplicator", "0.8", "number")})})}}});
}

AbTestingService::AbTestingService(std::filesystem::path dataDir) : folder_(std::move(dataDir) / "abtesting") {
  const auto file = folder_ / "experiments.json";
  // Valid JSON that isn't an array is treated like a missing file: the defaults are used and
  // written over it.
  if (auto loaded = readJson(file); loaded && loaded->is_array()) {
    experiments_ = std::move(*loaded);
  } else {
    experiments_ = defaultExperiments();
    writeJson(file, experiments_);
  }
  if (auto kept = readJson(folder_ / "devices.json"); kept && kept->is_object()) {
    for (const auto& [digest, record] : kept->items()) {
      Device device{record.value("device_id", ""), record.value("country", ""), {}};
      for (const auto& [name, on] : record.value("active", Value::object()).items()) device.active[name] = on == true;
      devices_.emplace(digest, std::move(device));
    }
  }
}

void AbTestingService::saveDevices() const {
  Value all = Value::object();
  for (const auto& [digest, device] : devices_) {
    all[digest] = {{"device_id", device.deviceId}, {"country", device.country}, {"active", device.active}};
  }
  writeJson(folder_ / "devices.json", all);
}

Value AbTestingService::experimentsFor(const Device& device) const {
  Value out = Value::array();
  for (const auto& experiment : experiments_) {
    const std::string name = experiment.value("name", "");
    const Value countries = experiment.value("countries", Value::array());
    // An empty country list means the experiment runs everywhere; otherwise the device's country
    // must match an entry exactly.
    if (!countries.empty() && std::find(countries.begin(), countries.end(), device.country) == countries.end()) {
      continue;
    }
    const Value variants = experiment.value("variants", Value::array());
    // Also keeps the modulo below from dividing by zero.
    if (variants.empty()) continue;
    // The remainder picks the variant: a hash of 7 with 2 variants gives index 1. Adding or
    // removing a variant changes the divisor and can move devices to another one. The name is part
    // of the hash, so a device can land on different positions in different experiments.
    const auto chosen = spread(device.deviceId + "/" + name) % variants.size();
    const auto active = device.active.find(name);
    out.push_back({{"name", name},
                   {"active", active != device.active.end() && active->second},
                   {"goals", experiment.value("goals", Value::array())},
                   {"attributes", variants[chosen]}});
  }
  return out;
}

AbTestingService::Device* AbTestingService::deviceOf(const AbCall& call) {
  if (!call.apiToken) return nullptr;
  const auto it = devices_.find(tokenDigest(*call.apiToken));
  return it == devices_.end() ? nullptr : &it->second;
}

AbReply AbTestingService::handle(const standins::StandInCall& in) {
  AbCall call;
  call.method = in.method;
  call.path = in.path;
  call.apiToken = in.param("api_token");
  call.projectKey = in.header("x-project-key");
  call.body = in.body;
  return answer(call);
}

AbReply AbTestingService::answer(const AbCall& call) {
  std::lock_guard lock(mutex_);
  // Handled before the device lookup, because the caller has no token yet.
  if (call.method == "POST" && call.path == "token/") {
    if (!call.projectKey || !isHexKey(*call.projectKey)) return error(403, "unknown project");
    const Value& id = call.body.contains("device_id") ? call.body["device_id"] : Value();
    if (id.is_null() || id == 0 || id == "") return error(400, "device_id required");
    // A numeric id becomes its JSON text, so 42 and "42" name the same device and draw the same
    // variants.
    Device device{id.is_string() ? id.get<std::string>() : id.dump(), call.body.value("country", ""), {}};
    const std::string token = newSessionToken().substr(2);
    // Must come before the move below, which takes the contents out of device.
    const Value experiments = experimentsFor(device);
    devices_[tokenDigest(token)] = std::move(device);
    saveDevices();
    return {200, Value{{"user", {{"apiToken", token}}}, {"experiments", experiments}}};
  }
  Device* device = deviceOf(call);
  if (!device) return error(401, "unknown api_token");
  if (call.method == "GET" && call.path == "experiments/")
    return {200, Value{{"experiments", experimentsFor(*device)}}};
  // rfind with position 0 tests for the prefix only; what follows it is the experiment name.
  if (call.method == "POST" && call.path.rfind("experiments/", 0) == 0) {
    const std::string name = call.path.substr(std::string("experiments/").size());
    const bool known = std::any_of(experiments_.begin(), experiments_.end(),
                                   [&](const Value& e) { return e.value("name", "") == name; });
    if (!known) return error(404, "unknown experiment");
    device->active[name] = true;
    saveDevices();
    return {200, Value{{"name", name}, {"active", true}}};
  }
  if (call.method == "POST" && call.path == "events/") {
    const Value events = call.body.value("events", Value::array());
    int received = 0;
    for (const auto& event : events) {
      // An event without name or timestamp is skipped, not refused: of 3 events with one lacking a
      // timestamp, the reply says 2.
      if (!event.is_object() || !event.contains("name") || !event.contains("timestamp")) continue;
      ++events_[event.value("name", "")];
      ++received;
    }
    return {201, Value{{"received", received}}};
  }
  return error(404, "unknown route");
}

std::map<std::string, int> AbTestingService::eventCounts() const {
  // The map is returned as a copy made under the lock, so the caller can read it without holding
  // the mutex.
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace backend::abtesting
