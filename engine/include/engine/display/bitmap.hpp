#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

namespace engine {

// Pixels in memory (RGBA), shared by every object that draws them. Renderers
// keep their own textures keyed by `id`.
class Bitmap {
 public:
  // Takes ownership of the surface and converts it to RGBA32.
  static std::shared_ptr<Bitmap> adopt(SDL_Surface* surface);
  static std::shared_ptr<Bitmap> blank(int width, int height);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  SDL_Surface* surface() const { return surface_; }
  int width() const;
  int height() const;
  std::uint64_t id() const { return id_; }
  // Straight RGBA at (x, y); 0 outside.
  std::uint32_t pixel(int x, int y) const;
  // Atomic: the file is whole or untouched.
  bool savePng(const std::string& path) const;

 private:
  explicit Bitmap(SDL_Surface* surface);
  SDL_Surface* surface_;
  std::uint64_t id_;
};

}  // namespace engine
