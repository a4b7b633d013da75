/*
 * Turns a service name into an address and a file name, and has the web service download the one
 * into the other. A single table supplies both, and an unknown name yields empty strings, which is
 * how call knows to stop. The device record is requested afresh for each address.
 */
#include "online/brelka_api.hpp"

#include <map>

#include "core/log.hpp"

namespace vantrel {

namespace {

struct Service {
  const char* path;
  const char* file;
};

const std::map<std::string, Service>& services() {
  static const std::map<std::string, Service> table = {{"MMS", {"check_for_mms", "qmms"}},
                                                       {"CROSSPROMO", {"crosspromo", "qpromo"}},
                                                       {"INCENTIVE", {"rewarded_dl", "qincent"}}};
  return table;
}

// Non-text values are written as JSON, so a numeric app_id of 42 becomes "42"; null becomes empty.
std::string text(const Value& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.is_null() ? "" : v.dump();
}

}  // namespace

BrelkaAPI::BrelkaAPI(const Value& config, WebService& web, Log& log, DeviceSource device)
    : config_(config), web_(web), log_(log), device_(std::move(device)) {}

std::string BrelkaAPI::getBrelkaUrl() const {
  // Without a source the default record is used: app_id 42 then gives "42////1".
  const BrelkaDevice d = device_ ? device_() : BrelkaDevice{};
  return text(field(config_, "app_id")) + "/" + d.country + "/" + d.lang + "/" + d.uid + "/" + std::to_string(d.device);
}

std::string BrelkaAPI::urlFor(const std::string& service) const {
  const auto it = services().find(service);
  if (it == services().end()) return "";
  // Nothing is inserted between base and path, so the configured base must bring its own trailing
  // slash.
  return text(field(config_, "brelkaApi")) + it->second.path + "/" + getBrelkaUrl();
}

std::string BrelkaAPI::fileFor(const std::string& service) {
  const auto it = services().find(service);
  return it == services().end() ? "" : it->second.file;
}

void BrelkaAPI::call(const std::string& service, WebService::Callback callback) {
  const std::string url = urlFor(service);
  if (url.empty()) return;
  log_.write("BRELKA", "Url: " + url);
  web_.fetch(fileFor(service), std::move(callback), url);
}

}  // namespace vantrel
