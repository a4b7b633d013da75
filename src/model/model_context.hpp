#pragma once

#include <functional>
#include <random>
#include <string>

#include "core/value.hpp"

namespace engine {
class Files;
class Loop;
class WallClock;
}  // namespace engine

namespace vantrel {

class Downloads;
class Log;
class PlaylistsManager;
class ServerAPI;
class TextSource;

// The app pieces the model uses. Its composition root owns all of them and keeps
// them for longer than any model object lives.
struct ModelServices {
  engine::Loop& loop;
  const engine::Files& files;
  const engine::WallClock& wallClock;
  const Value& config;  // read at every use
  Log& log;
  std::mt19937_64& random;
  ServerAPI& serverAPI;
  Downloads& downloads;
  // The app's texts slot: the dictionary is built after the player, so it is read at every use.
  const TextSource* const& texts;
};

// What the model records reach beyond their own data: the app pieces, the category
// catalogue and the avatar model's random free avatar. The player owns it for the
// whole run; records keep a pointer to it, so it must outlive them.
struct ModelContext {
  const ModelServices* app = nullptr;
  const PlaylistsManager* playlists = nullptr;
  // An avatar code made of free items and colours; empty text when missing.
  std::function<std::string()> randomAvatar;
};

}  // namespace vantrel
