/*
 * Chooses one ad provider from the config, or none, and passes show and readiness requests on to
 * it. Both providers install a handler on the shared ad service, count its Loaded events, and
 * start the next load right after a show. The mediation provider starts its service while being
 * constructed, whereas the network provider waits for init, which the facade runs once. Shows
 * through the facade are refused until allowAds has run, and after a round the readiness question
 * comes before the show.
 */
#include "online/ads_manager.hpp"

#include "core/log.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "ADS";

const char* phaseName(engine::AdPhase phase) {
  switch (phase) {
    case engine::AdPhase::Loaded:
      return "loaded";
    case engine::AdPhase::Failed:
      return "failed";
    case engine::AdPhase::NoAds:
      return "no ads";
    case engine::AdPhase::ShowingEmpty:
      return "showing empty";
    case engine::AdPhase::Shown:
      return "shown";
    case engine::AdPhase::Closed:
      return "closed";
    case engine::AdPhase::PausedForAd:
      return "pause for ad";
    case engine::AdPhase::ResumedAfterAd:
      // Leaves the switch so that the return below also covers a value outside the enum.
      break;
  }
  return "resume after ad";
}

void print(Log& log, const engine::AdEvent& event) {
  log.write(kTag, std::string("Event ") + phaseName(event.phase) + " " + event.placement +
                      (event.message.empty() ? "" : ": " + event.message));
}

}  // namespace

MediationAdsManager::MediationAdsManager(engine::Ads& ads, const Value& config, Log& log) : ads_(ads), log_(log) {
  // When unavailable, the service is neither started nor given a handler, and the later methods
  // test the same flag.
  available_ = !truthy(field(config, "simulator")) && !truthy(field(config, "android"));
  if (!available_) return;
  // Installed before init and load so that events raised during either call already reach onEvent.
  ads_.onEvent = [this](const engine::AdEvent& event) { onEvent(event); };
  const bool debug = truthy(field(config, "debug"));
  engine::AdsSettings settings;
  settings.testMode = debug;
  settings.testId = debug ? kTestId : "";
  settings.debug = truthy(field(config, "debugAds"));
  ads_.init(settings);
  for (const char* placement : {kFullscreen}) {
    log_.write(kTag, std::string("Placement ") + placement);
    ads_.createPlacement(placement);
    // The entry has to exist before the load: onEvent ignores placements missing from the map, and
    // showAd refuses them.
    cachedAds_[placement] = 0;
    ads_.load(placement);
  }
}

MediationAdsManager::~MediationAdsManager() {
  // The handler captures this, so it must not outlive the object; the flag keeps the destructor
  // from clearing a handler it never installed.
  if (available_) ads_.onEvent = nullptr;
}

void MediationAdsManager::onEvent(const engine::AdEvent& event) {
  print(log_, event);
  if (event.phase == engine::AdPhase::Loaded && cachedAds_.count(event.placement)) ++cachedAds_[event.placement];
}

bool MediationAdsManager::showAd(const std::string& placement) {
  // This canSeeAd belongs to the provider and starts true; it is separate from the facade's flag
  // of the same name.
  if (!available_ || !canSeeAd || !cachedAds_.count(placement)) return false;
  // Shown even with none announced: the service tells of an empty show itself.
  --cachedAds_[placement];
  ads_.show(placement);
  ads_.load(placement);
  return true;
}

bool MediationAdsManager::haveAdReady(const std::string& placement) {
  if (!available_) return false;
  // Uses find, not the index operator, which would add an entry for an unknown placement and make
  // showAd accept it.
  const auto it = cachedAds_.find(placement);
  return it != cachedAds_.end() && it->second > 0;
}

NetworkAdsManager::NetworkAdsManager(engine::Ads& ads, const Value& config, Log& log)
    : ads_(ads), config_(config), log_(log) {}

NetworkAdsManager::~NetworkAdsManager() { ads_.onEvent = nullptr; }

void NetworkAdsManager::init() {
  engine::AdsSettings settings;
  const Value& unit = field(field(config_, "ads"), "networkUnitId");
  // A unit id that is absent or not text becomes an empty string.
  settings.unitId = unit.is_string() ? unit.get<std::string>() : "";
  ads_.onEvent = [this](const engine::AdEvent& event) {
    print(log_, event);
    onEvent(event);
  };
  ads_.init(settings);
  ads_.load(kKind);
}

void NetworkAdsManager::onEvent(const engine::AdEvent& event) {
  // Error events have been logged by now but must not raise the count, whatever their phase.
  if (event.isError) return;
  if (event.phase == engine::AdPhase::Loaded) ++loaded_;
}

bool NetworkAdsManager::showAd(const std::string&) {
  ads_.show(kKind);
  ads_.load(kKind);
  return true;
}

bool NetworkAdsManager::haveAdReady(const std::string&) {
  if (loaded_ <= 0) return false;
  // Asking uses up the count: after one Loaded event the first call returns true and the second
  // false, until another ad loads. showAd leaves the count alone.
  --loaded_;
  return true;
}

AdsManager::AdsManager(engine::Ads& ads, const Value& config, Log& log) : log_(log) {
  // Tested first, so it wins over the android flag. The provider then stays null, and the methods
  // below check for that before using it.
  if (truthy(field(config, "buildForFacebook"))) return;
  if (truthy(field(config, "android")))
    provider_ = std::make_unique<NetworkAdsManager>(ads, config, log);
  else
    provider_ = std::make_unique<MediationAdsManager>(ads, config, log);
}

AdsManager::~AdsManager() = default;

bool AdsManager::init() {
  if (!provider_) return false;
  // Guards against repeated calls, since allowAds comes here each time and a second provider init
  // would start another load.
  if (!initialized) {
    provider_->init();
    initialized = true;
  }
  return true;
}

bool AdsManager::showAd(const std::string& placement) {
  if (!provider_) return false;
  // Written before the permission check, so the log also shows requests that are then refused.
  log_.write(kTag, "Ads manager show ad");
  if (!canSeeAd) return false;
  return provider_->showAd(placement);
}

bool AdsManager::haveAdReady(const std::string& placement) {
  if (!provider_) return false;
  // The provider's count matters only if it declares a ready check; otherwise having a provider is
  // enough.
  return provider_->hasReadyCheck() ? provider_->haveAdReady(placement) : true;
}

void AdsManager::allowAds() {
  init();
  canSeeAd = true;
}

void AdsManager::afterRound() {
  if (haveAdReady(kReadyPlacement)) showAd(kShownPlacement);
}

}  // namespace vantrel
