#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/value.hpp"
#include "ui/ui_context.hpp"

namespace engine {
class Analytics;
class Files;
}  // namespace engine

namespace vantrel {

class KeysManager;
class Log;
class Player;
class PopupManager;
class Scenes;
class ServerAPI;
struct Services;

// What the start menu and the sign-in forms use, handed in by their factories.
// Every piece outlives the scenes.
struct MenuContext {
  UiContext ui;                // the layouts and fillers, the loop, the transitions, the keyboard focus
  const engine::Files& files;  // the session file
  Value& config;               // debug, simulator, player.cookiePath; the backend switch writes parseServer
  Scenes& scenes;
  KeysManager& keys;  // the back key
  Log& log;           // tagged lines (never a password or a token)
  engine::Analytics& analytics;
  Player& player;        // sign-in steps, social log-in and log-out, country and picture
  ServerAPI& backend;    // the password reset, the social requests, the key pair
  PopupManager& popups;  // error messages, the backend switch's note and the loading overlays
  std::function<void(const std::string& name)> playSound;
  // The back key of the menu: the exit prompt.
  std::function<void()> exitGame;
};

// The factories' half: takes the context out of the services once the player, the
// backend client, the popup manager and the keys exist (throws when one is missing).
MenuContext menuContextOf(Services& services, engine::Analytics& analytics);

}  // namespace vantrel
