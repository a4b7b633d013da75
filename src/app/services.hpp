#pragma once

#include <memory>

#include "core/core_services.hpp"

namespace vantrel {

class ABTester;
class AdsManager;
class AvatarPictures;
class OnlineClients;
class RoundEndAds;
class ImageSizeCache;
class NotificationsManager;
class Screens;
class ServerAPI;
class WidgetTypes;

// The app-wide set: the shell's slots plus those of the layers above it. It names
// every layer's types, so it sits above the layers. Composition roots (main, the
// start-up's steps, the scene factories, test fixtures) fill and read it; the
// objects they build are handed what they use.
struct Services : CoreServices {
  Services() = default;
  ~Services() {
    // The shell's hooks (the player holds the backend client) before the backend
    // client, and both before the shell's own services and its log.
    shell = ShellHooks{};
    serverAPI.reset();
  }

  // The backend client (online/).
  std::shared_ptr<ServerAPI> serverAPI;
  // The layout store, tablet picture sizes, the widget builders and the avatar
  // pictures the avatar widget draws (ui/, the pictures filled by avatar/).
  std::shared_ptr<Screens> screens;
  std::shared_ptr<ImageSizeCache> imageSizeCache;
  std::shared_ptr<WidgetTypes> widgetTypes;
  std::shared_ptr<AvatarPictures> avatarPictures;

  // The outside services' clients the screens are handed (online/), owned by the
  // composition root, which outlives the scenes; null where a set did not make them.
  AdsManager* adsManager = nullptr;               // home allows ads after each refresh
  RoundEndAds* roundEndAds = nullptr;             // the quiz's ad after a round
  OnlineClients* onlineClients = nullptr;         // promotions, request queue, chat, stories
  ABTester* abTester = nullptr;                   // home starts it once a run
  NotificationsManager* notifications = nullptr;  // home registers the device after each refresh
};

}  // namespace vantrel
