#include "scenes/categories/categories_factory.hpp"

#include <memory>

#include "app/services.hpp"
#include "core/downloads.hpp"
#include "core/file_utils.hpp"
#include "core/scenes.hpp"
#include "core/startup_views.hpp"
#include "engine/app.hpp"
#include "engine/plugins/analytics.hpp"
#include "model/player.hpp"
#include "online/ab_tester.hpp"
#include "popups/buy_playlist_popup.hpp"
#include "scenes/categories/choose_category.hpp"
#include "scenes/categories/playlist_list.hpp"
#include "scenes/categories/premium_playlists.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

// The stand-in for a run without the game's player (a test of another screen).
std::unique_ptr<engine::Scene> standIn(Services& s, const char* name) {
  // A fallback registered with the scenes wins; otherwise a NameScene is built, which needs s.app,
  // so callers must rule out a null app first.
  if (auto scene = s.scenes->fallbackScene(name)) return scene;
  return std::make_unique<NameScene>(name, s.app->display());
}

}  // namespace

// What the price popup reaches: the player's coins and match, the A/B goals, the
// downloads of the previews, the scenes and the other popups.
BuyPlaylistPopup::Outside buyOutside(Services& s, engine::Analytics& analytics) {
  BuyPlaylistPopup::Outside outside;
  auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
  if (player) {
    // The callbacks hold the player weakly: once he is gone, coins answers 0 and adding coins does
    // nothing. Without a player at this point, the three player callbacks keep their defaults.
    std::weak_ptr<Player> weak = player;
    outside.coins = [weak] {
      auto p = weak.lock();
      return p ? p->getCoins() : 0;
    };
    outside.addCoins = [weak](long long n) {
      if (auto p = weak.lock()) p->addCoins(n);
    };
    outside.playlistChosen = [&s, weak](const std::string& gameId, const std::string& playlistId) {
      // Emptying tempCats ends the current choice, so settleFreeCategories does not reuse this
      // draw for the next one. The scene switch below happens even if the player or match is not
      // found.
      if (auto p = weak.lock())
        for (const auto& game : p->games)
          if (game && game->objectId == gameId) game->tempCats.clear();
      s.scenes->switchScene("game_loading", nullptr, Value{{"game", gameId}, {"playlistId", playlistId}});
    };
  }
  outside.openPopup = [&s](const std::string& name, const Value& data) {
    // The manager is looked up at each call, and a request made while there is none is dropped.
    if (PopupManager* popups = popupManager(s.shell)) popups->show(name, data);
  };
  outside.designEvent = [&analytics](const std::string& id) { analytics.designEvent(id); };
  outside.increaseSessionCount = [&s](const std::string& goal, double amount) {
    if (s.abTester) s.abTester->increaseSessionCount(goal, amount);
  };
  // A plain pointer: the services keep ownership, and it is null when there are no downloads.
  outside.downloads = s.downloads.get();
  return outside;
}

void installCategories(Services& s, engine::Analytics& analytics) {
  // The callbacks are built when the popup class asks for them, not now, so they pick up the
  // player of that moment.
  registerBuyPlaylistPopup([&s, &analytics] { return buyOutside(s, analytics); });
  // Read once, when the first category screen is made.
  auto countries = std::make_shared<std::shared_ptr<const Value>>();
  s.scenes->setFactory(ChooseCategory::kName, [&s, &analytics, countries]() -> std::unique_ptr<engine::Scene> {
    auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
    if (!s.app) return nullptr;
    if (!player || !s.screens || !s.localStorage) return standIn(s, ChooseCategory::kName);
    // The outer pointer is shared by every copy of this factory, so they fill one cache. A file
    // that can't be read leaves an empty table there, which is not read again; the screen then
    // shows the country code as the name.
    if (!*countries)
      *countries = std::make_shared<const Value>(
          loadJSON(*s.files, "data/countries.json", engine::Folder::Resource).value_or(Value::object()));
    // The context takes the player, scenes and settings by reference, hence the tests above. The
    // local shared pointer ends with this call, so the shell has to keep the player alive as long
    // as the scene.
    return std::make_unique<ChooseCategory>(ChooseCategory::Context{.ui = popupContextOf(s),
                                                                    .popups = popupManager(s.shell),
                                                                    .player = *player,
                                                                    .scenes = *s.scenes,
                                                                    .keys = s.keysManager.get(),
                                                                    .analytics = analytics,
                                                                    .abTester = s.abTester,
                                                                    .settings = *s.localStorage,
                                                                    .countries = *countries});
  });
  s.scenes->setFactory(PremiumPlaylists::kName, [&s]() -> std::unique_ptr<engine::Scene> {
    auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
    if (!s.app) return nullptr;
    // Local storage is not asked for here, since this context takes no settings.
    if (!player || !s.screens) return standIn(s, PremiumPlaylists::kName);
    return std::make_unique<PremiumPlaylists>(PremiumPlaylists::Context{.ui = popupContextOf(s),
                                                                        .popups = popupManager(s.shell),
                                                                        .player = *player,
                                                                        .scenes = *s.scenes,
                                                                        .keys = s.keysManager.get()});
  });
  s.scenes->setFactory(PlaylistList::kName, [&s]() -> std::unique_ptr<engine::Scene> {
    auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
    if (!s.app) return nullptr;
    if (!player || !s.screens) return standIn(s, PlaylistList::kName);
    return std::make_unique<PlaylistList>(PlaylistList::Context{.ui = popupContextOf(s),
                                                                .popups = popupManager(s.shell),
                                                                .player = *player,
                                                                .scenes = *s.scenes,
                                                                .keys = s.keysManager.get()});
  });
}

}  // namespace vantrel
