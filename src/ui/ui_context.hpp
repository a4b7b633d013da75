#pragma once

#include <random>

#include "core/value.hpp"

namespace engine {
class App;
class TextInput;
class WallClock;
}  // namespace engine

namespace vantrel {

class AvatarPictures;
class Downloads;
class FontDistributor;
class Log;
class ImageSizeCache;
class Screens;
class TextSource;
class WidgetTypes;
struct Services;

// What the objects built from layouts (scene filler, kit, widgets, animations,
// popups) are handed when they are made, as the server's handlers are handed
// their services. It refers into a service set, which outlives them.
struct UiContext {
  engine::App& app;  // display, transitions, loop and touch input
  const Value& config;
  Log& log;
  Screens& screens;  // the layout store
  ImageSizeCache& imageSizes;
  const WidgetTypes& widgets;
  std::mt19937_64& random;
  engine::TextInput* textInput = nullptr;  // none: text fields are not built
  const FontDistributor* fonts = nullptr;  // none: font keys are font names
  const TextSource* texts = nullptr;       // none: buttons keep their label keys
  const engine::WallClock* wallClock = nullptr;
  Downloads* downloads = nullptr;            // none: pictures from addresses stay placeholders
  AvatarPictures* avatarPictures = nullptr;  // none: avatar codes are not drawn
};

// For composition roots: the context over a set that has its app, layout store and
// log, with the picture sizes and widget builders made on first use.
UiContext uiContextOf(Services& services);

}  // namespace vantrel
