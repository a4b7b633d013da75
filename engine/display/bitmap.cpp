/*
 * Owns an SDL surface and offers its size, single pixels and PNG output. Both adopt and blank
 * deliver surfaces in RGBA32, and pixel depends on that format when it steps four bytes per pixel.
 * Each bitmap takes its id from a shared atomic counter.
 */
#include "engine/display/bitmap.hpp"

#include <atomic>
#include <filesystem>

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

namespace {
std::atomic<std::uint64_t> nextBitmapId{1};
}

Bitmap::Bitmap(SDL_Surface* surface) : surface_(surface), id_(nextBitmapId++) {}

Bitmap::~Bitmap() { SDL_FreeSurface(surface_); }

// Takes ownership of the surface in every case: when conversion is needed, the original is freed
// whether or not it succeeds. Null gives null, so the result of a failed load can be passed
// straight in.
std::shared_ptr<Bitmap> Bitmap::adopt(SDL_Surface* surface) {
  if (!surface) return nullptr;
  if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!converted) return nullptr;
    surface = converted;
  }
  return std::shared_ptr<Bitmap>(new Bitmap(surface));
}

std::shared_ptr<Bitmap> Bitmap::blank(int width, int height) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, 0);
  return std::shared_ptr<Bitmap>(new Bitmap(s));
}

int Bitmap::width() const { return surface_->w; }
int Bitmap::height() const { return surface_->h; }

std::uint32_t Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  // The pitch is the row length in bytes and may include padding, so rows cannot be stepped by
  // width times four.
  const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
  const std::uint8_t* p = row + x * 4;
  // RGBA32 is byte order R, G, B, A; answer 0xRRGGBBAA.
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool Bitmap::savePng(const std::string& path) const {
  // Written beside the target and renamed, so a reader never sees half a file.
  const std::string partial = path + ".partial";
  std::error_code error;
  if (IMG_SavePNG(surface_, partial.c_str()) != 0) {
    std::filesystem::remove(partial, error);
    return false;
  }
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial, error);
    return false;
  }
  return true;
}

}  // namespace engine
