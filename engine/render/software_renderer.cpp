/*
 * Provides two renderers that need no window: one draws nothing and only answers layout questions,
 * the other rasterises into a surface in memory. The drawing one hands the stage to its DrawPath,
 * which works through an SDL renderer bound to that surface, and pixels are read back by the same
 * path. Both get their viewport from letterbox with a fixed output size.
 */
#include <SDL.h>

#include "draw_path.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

namespace {

// Its viewport is a real one, so coordinates can still be worked out, but both picture calls
// answer null and callers must expect that.
class NullRenderer final : public Renderer {
 public:
  NullRenderer(int w, int h) : width_(w), height_(h) {}
  void render(const Group&, const DisplaySettings&) override {}
  Viewport viewport(const DisplaySettings& settings) const override { return letterbox(settings, width_, height_); }
  std::shared_ptr<Bitmap> readPixels() override { return nullptr; }
  std::shared_ptr<Bitmap> captureObject(const DisplayObject&, const DisplaySettings&) override { return nullptr; }

 private:
  int width_, height_;
};

// SDL's software renderer on a memory surface; needs no video subsystem.
class SoftwareRenderer final : public Renderer {
 public:
  // Takes ownership of both handles.
  SoftwareRenderer(SDL_Surface* surface, SDL_Renderer* renderer)
      : surface_(surface), renderer_(renderer), path_(std::make_unique<DrawPath>(renderer)) {}
  // Teardown runs from the dependent to what it depends on: the path, the renderer that draws into
  // the surface, then the surface.
  ~SoftwareRenderer() override {
    path_.reset();  // its textures belong to the renderer
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  void render(const Group& stage, const DisplaySettings& settings) override {
    path_->frame(stage, viewport(settings));
    // SDL may queue draw commands; the flush carries them out on the surface, as there is no
    // present step here to do it.
    SDL_RenderFlush(renderer_);
  }
  Viewport viewport(const DisplaySettings& settings) const override {
    return letterbox(settings, surface_->w, surface_->h);
  }
  std::shared_ptr<Bitmap> readPixels() override { return path_->readOutput(surface_->w, surface_->h); }
  std::shared_ptr<Bitmap> captureObject(const DisplayObject& object, const DisplaySettings& settings) override {
    return path_->capture(object, viewport(settings).scale);
  }

 private:
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  std::unique_ptr<DrawPath> path_;
};

}  // namespace

std::unique_ptr<Renderer> makeNullRenderer(int outputWidth, int outputHeight) {
  return std::make_unique<NullRenderer>(outputWidth, outputHeight);
}

std::unique_ptr<Renderer> makeSoftwareRenderer(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return nullptr;
  // An opaque frame, like a window's surface: blending skips the destination alpha.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, outputWidth, outputHeight, 32, SDL_PIXELFORMAT_RGB888);
  if (!surface) return nullptr;
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    // Nothing owns the surface yet at this point, so it has to be freed by hand.
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return std::make_unique<SoftwareRenderer>(surface, renderer);
}

}  // namespace engine
