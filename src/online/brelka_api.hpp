#pragma once

#include <functional>
#include <string>

#include "core/value.hpp"
#include "online/web_service.hpp"

namespace vantrel {

class Log;

// Who asks, as the maker's service reads it from the address.
struct BrelkaDevice {
  std::string country;
  std::string lang;
  std::string uid;
  int device = 1;
};

// The maker's web services, each downloaded into its own documents file:
// "MMS" (qmms), "CROSSPROMO" (qpromo) and "INCENTIVE" (qincent).
class BrelkaAPI {
 public:
  using DeviceSource = std::function<BrelkaDevice()>;

  BrelkaAPI(const Value& config, WebService& web, Log& log, DeviceSource device);

  // Downloads the service into its file; an unknown service does nothing. Without
  // a callback the download's end is not heard.
  void call(const std::string& service, WebService::Callback callback = {});
  // app_id/country/lang/uid/device
  std::string getBrelkaUrl() const;
  // The service's address, or empty for an unknown service.
  std::string urlFor(const std::string& service) const;
  static std::string fileFor(const std::string& service);

 private:
  const Value& config_;
  WebService& web_;
  Log& log_;
  DeviceSource device_;
};

}  // namespace vantrel
