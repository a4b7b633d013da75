/*
 * Opens a resizable SDL window and draws stages into it, presenting each frame. Drawing and
 * capturing go through one DrawPath on the window's renderer. Each render call also remembers the
 * stage and settings, because readPixels has to repeat that frame to read it. The open window
 * object holds one use of SDL's video subsystem and gives it back when destroyed.
 */
#include "engine/render/window_renderer.hpp"

#include <SDL.h>

#include "draw_path.hpp"

namespace engine {

namespace {

class SdlWindowRenderer final : public WindowRenderer {
 public:
  SdlWindowRenderer(SDL_Window* window, SDL_Renderer* renderer)
      : window_(window), renderer_(renderer), path_(std::make_unique<DrawPath>(renderer)) {}
  // Undoes open in reverse order. SDL counts subsystem users, so the quit here matches the one
  // init made in open.
  ~SdlWindowRenderer() override {
    path_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  SDL_Window* window() const override { return window_; }
  std::uint32_t windowId() const override { return SDL_GetWindowID(window_); }

  void render(const Group& stage, const DisplaySettings& settings) override {
    path_->frame(stage, viewport(settings));
    SDL_RenderPresent(renderer_);
    // Held weakly, so remembering the stage does not keep it alive after its owner lets go.
    lastStage_ = stage.weak_from_this();
    lastSettings_ = settings;
  }

  Viewport viewport(const DisplaySettings& settings) const override {
    int w = 0, h = 0;
    // The drawable size, which follows resizes and high-density screens.
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
    return letterbox(settings, w, h);
  }

  // A presented back buffer is undefined on most drivers, so the last stage is
  // drawn again (not presented) and read.
  std::shared_ptr<Bitmap> readPixels() override {
    // Null before the first render and once the stage is gone.
    const auto stage = lastStage_.lock();
    if (!stage) return nullptr;
    // Worked out afresh, so a resize since the last frame is reflected in the picture's size.
    const Viewport v = viewport(lastSettings_);
    path_->frame(*stage, v);
    return path_->readOutput(v.outputWidth, v.outputHeight);
  }

  std::shared_ptr<Bitmap> captureObject(const DisplayObject& object, const DisplaySettings& settings) override {
    return path_->capture(object, viewport(settings).scale);
  }

 private:
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  std::unique_ptr<DrawPath> path_;
  std::weak_ptr<const DisplayObject> lastStage_;
  DisplaySettings lastSettings_;
};

}  // namespace

std::unique_ptr<WindowRenderer> WindowRenderer::open(const std::string& title, int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // From here on each failure releases what the earlier steps acquired, as no object owns it yet.
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Masks need render targets; without an accelerated renderer that has them,
  // SDL's software renderer on the window surface does.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The new object now owns the window, the renderer and the video init.
  return std::make_unique<SdlWindowRenderer>(window, renderer);
}

}  // namespace engine
