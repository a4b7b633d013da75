/*
 * Registers a maker for the rating prompt that reads the settings store and the native layer from
 * the services at each opening, while the player is looked up only when the prompt is marked as
 * seen.
 */
#include "popups/rate_popup_factory.hpp"

#include "app/services.hpp"
#include "model/player.hpp"
#include "popups/rate_popup.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

void registerRatePopup(Services& s) {
  // The services are captured by reference, so they must outlive both this registration and the
  // prompts made from it.
  PopupManager::registerClass("RatePopup", [&s](const PopupContext& c) {
    return std::make_shared<RatePopup>(c, RatePopup::Services{
                                              .settings = s.localStorage.get(),
                                              .native = s.native,
                                              .markSeen =
                                                  [&s] {
                                                    // Read when shown: the player may have been rebuilt since.
                                                    auto* player = dynamic_cast<Player*>(s.shell.player.get());
                                                    // With no player, or one of another type, nothing is
                                                    // marked.
                                                    if (!player) return;
                                                    player->rateSeenOnce = true;
                                                    player->lastSeenRate = 0;
                                                  },
                                          });
  });
}

}  // namespace vantrel
