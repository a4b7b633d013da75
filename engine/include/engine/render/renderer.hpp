#pragma once

#include <memory>
#include <string>

#include "engine/display/device.hpp"
#include "engine/display/display_object.hpp"

namespace engine {

// Draws the display tree. Every renderer but the null one shares one draw path
// over SDL_RenderGeometry, so a window and a headless run give the same pixels.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws one frame of the stage into the output, letterboxed.
  virtual void render(const Group& stage, const DisplaySettings& settings) = 0;
  virtual Viewport viewport(const DisplaySettings& settings) const = 0;
  // The last frame's pixels; null for the null renderer.
  virtual std::shared_ptr<Bitmap> readPixels() = 0;
  // One object (and its children) alone, at the viewport's scale, cropped to
  // its content bounds; null when there is nothing to draw.
  virtual std::shared_ptr<Bitmap> captureObject(const DisplayObject& object, const DisplaySettings& settings) = 0;
};

// Keeps nothing and draws nothing: pure logic tests.
std::unique_ptr<Renderer> makeNullRenderer(int outputWidth, int outputHeight);
// SDL's software renderer on a memory surface: works with no display.
std::unique_ptr<Renderer> makeSoftwareRenderer(int outputWidth, int outputHeight);

}  // namespace engine
