#include "core/force_update.hpp"

#include <string>

#include "core/file_utils.hpp"
#include "core/local_storage.hpp"
#include "core/services.hpp"
#include "core/text_source.hpp"
#include "engine/native/native.hpp"

namespace vantrel {

namespace {

std::string configText(const Value& record, const char* key, const char* fallback) {
  const Value& v = field(record, key);
  return v.is_string() ? v.get<std::string>() : fallback;
}

// The package name in the store link (".../details?id=com.example.app").
std::string androidPackage(const Value& config) {
  const std::string link = configText(config, "googleStoreLink", "");
  const auto at = link.find("id=");
  if (at == std::string::npos) return "";
  const auto end = link.find('&', at);
  return link.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
}

}  // namespace

void resetCache() {
  const Value& player = field(services().config, "player");
  removeFile(configText(player, "profilePath", "player_profile.json"));
  removeFile("playlists_list");
  removeFile("scores_to_upload.json");
  removeFile(configText(player, "cookiePath", "connection_cookie.json"));
}

void forceUpdate() {
  Services& s = services();
  const Value& version = field(s.config, "serverVersion");
  const long long next = (version.is_number() ? version.get<long long>() : 1) + 1;
  if (s.localStorage) s.localStorage->setKey("serverVersion", next);
  resetCache();
  if (s.shell.popups) s.shell.popups->closeLoadingOverlay();
  if (!s.native) return;

  engine::StoreOptions store;
  store.iOSAppId = configText(s.config, "iOSAppId", "");
  store.androidAppPackageName = androidPackage(s.config);
  store.supportedAndroidStores = {"google", "amazon"};
  engine::Native* native = s.native;
  native->showAlert("Update", textFor("force_update"), {textFor("update_button")},
                    [native, store](const engine::AlertAnswer& answer) {
                      if (!answer.cancelled && answer.index == 0) native->showStorePage(store);
                    });
}

}  // namespace vantrel
