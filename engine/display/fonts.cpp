/*
 * Maps font names to files and opens each combination of path and pixel size once, keeping it
 * until the registry is destroyed. The registry closes the fonts itself, so callers must not close
 * the handles they receive.
 */
#include "engine/display/fonts.hpp"

#include <filesystem>

#include <SDL_ttf.h>

namespace engine {

namespace {
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

FontRegistry::FontRegistry() : defaultFont_(kDefaultFont) {
  if (!TTF_WasInit()) TTF_Init();
}

FontRegistry::~FontRegistry() {
  for (auto& [key, font] : open_) {
    if (font) TTF_CloseFont(font);
  }
}

void FontRegistry::registerFont(const std::string& name, const std::string& path) { names_[name] = path; }

std::string FontRegistry::resolve(const std::string& name) const {
  // A registered name comes first, then a name that is itself a path to a regular file, then the
  // default font.
  if (auto it = names_.find(name); it != names_.end()) return it->second;
  std::error_code ec;
  if (!name.empty() && std::filesystem::is_regular_file(name, ec)) return name;
  return defaultFont_;
}

TTF_Font* FontRegistry::open(const std::string& name, int pixelSize) {
  if (pixelSize < 1) pixelSize = 1;
  const std::string path = resolve(name);
  const auto key = std::make_pair(path, pixelSize);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font && path != defaultFont_) font = TTF_OpenFont(defaultFont_.c_str(), pixelSize);
  // Light hinting keeps glyph widths close to proportional across sizes.
  if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // A failed open is stored as null too, so it is not tried again for this path and size.
  open_[key] = font;
  return font;
}

}  // namespace engine
