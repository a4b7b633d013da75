#pragma once

#include <memory>

#include "core/value.hpp"
#include "engine/io/files.hpp"

namespace vantrel {

class BrelkaAPI;
class Log;

// The list of the maker's other apps that the options screen shows, read from
// "data/qpromo.json" of the resource folder: {promotions [{appIcon, appURL,
// appName, appDescription, appID}]}.
class KXCrossPromoKitDelegate {
 public:
  static constexpr const char* kPromoFile = "data/qpromo.json";

  // Reads the list at once. brelka, when given, serves fetchPromotions.
  KXCrossPromoKitDelegate(const engine::Files& files, Log& log, BrelkaAPI* brelka = nullptr);
  ~KXCrossPromoKitDelegate() { *alive_ = false; }
  KXCrossPromoKitDelegate(const KXCrossPromoKitDelegate&) = delete;
  KXCrossPromoKitDelegate& operator=(const KXCrossPromoKitDelegate&) = delete;

  // True when the list was read and decoded; with fetch, first asks the service.
  bool init(bool fetch);
  // Asks the service for its list, then reads the resource list again.
  void fetchPromotions();

  Value promoData = Value::object();
  bool hasData = false;

 private:
  const engine::Files& files_;
  Log& log_;
  BrelkaAPI* brelka_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
