/*
 * Handles a build that the server no longer accepts. forceUpdate first does the local work
 * (version mark, cache removal, closing the overlay) and only then shows the alert, so the state
 * is cleared even when no dialog is available or the player dismisses it. The context borrows
 * everything it points to and owns nothing.
 */
#include "core/force_update.hpp"

#include <string>

#include "core/core_services.hpp"
#include "core/file_utils.hpp"
#include "core/local_storage.hpp"
#include "core/shell_hooks.hpp"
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
  // In "details?id=com.example.app&hl=en" the name starts 3 characters after the match and ends
  // before the "&"; without "&" it runs to the end.
  const std::string link = configText(config, "googleStoreLink", "");
  const auto at = link.find("id=");
  if (at == std::string::npos) return "";
  const auto end = link.find('&', at);
  return link.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
}

}  // namespace

// The two configured paths fall back to fixed names, so a config without a player record still
// clears the default files.
void resetCache(const engine::Files& files, const Value& config) {
  const Value& player = field(config, "player");
  removeFile(files, configText(player, "profilePath", "player_profile.json"));
  removeFile(files, "playlists_list");
  removeFile(files, "scores_to_upload.json");
  removeFile(files, configText(player, "cookiePath", "connection_cookie.json"));
}

ForceUpdateContext forceUpdateContextOf(const CoreServices& s) {
  return ForceUpdateContext{*s.files, s.config, s.localStorage.get(), s.shell.popups.get(), s.native, s.texts};
}

void forceUpdate(const ForceUpdateContext& s) {
  const Value& version = field(s.config, "serverVersion");
  // Counted from the config, not from the stored value, so a repeated call with the same config
  // writes the same number. A missing version counts as 1 and stores 2.
  const long long next = (version.is_number() ? version.get<long long>() : 1) + 1;
  if (s.settings) s.settings->setKey("serverVersion", next);
  resetCache(s.files, s.config);
  if (s.popups) s.popups->closeLoadingOverlay();
  if (!s.native) return;

  engine::StoreOptions store;
  store.iOSAppId = configText(s.config, "iOSAppId", "");
  store.androidAppPackageName = androidPackage(s.config);
  store.supportedAndroidStores = {"google", "amazon"};
  // The callback may run after the context is gone, so it captures this pointer and a copy of the
  // store options instead of s.
  engine::Native* native = s.native;
  native->showAlert("Update", textFor(s.texts, "force_update"), {textFor(s.texts, "update_button")},
                    [native, store](const engine::AlertAnswer& answer) {
                      if (!answer.cancelled && answer.index == 0) native->showStorePage(store);
                    });
}

}  // namespace vantrel
