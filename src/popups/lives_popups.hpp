#pragma once

#include <functional>
#include <optional>

#include "core/promise.hpp"

namespace vantrel {

class FBManager;
class Player;
class PopupManager;
class ServerAPI;
struct Services;

// What the lives popups use of the game besides their popup context.
struct LivesContext {
  Player& player;
  ServerAPI* backend = nullptr;  // "facebook_link" and "manageGifts"; none: nothing is sent
  FBManager* social = nullptr;   // the app requests to friends; none: no request goes out
  PopupManager* popups = nullptr;
  // Succeeds once the player's account is linked to the social network.
  std::function<Executor()> facebookConnect;
};

// The lives context over the run's services; none without the game's player.
std::optional<LivesContext> livesContextOf(Services& s);

// Makes the classes of "get_lives", "unlimited_lives_popup", "connection" and
// "accept_lives" known to the popup manager. Each popup reads the run's player when
// it opens; without one it does not open.
void registerLivesPopups(Services& s);
// The same classes without a set: the unlimited-lives card opens, the others do not.
void registerLivesPopupsWithoutSet();

}  // namespace vantrel
