#pragma once

#include <memory>
#include <string>

#include "engine/render/renderer.hpp"

struct SDL_Window;

namespace engine {

// A desktop window. Its output size follows the window's drawable size.
class WindowRenderer : public Renderer {
 public:
  // Null when no window can be opened (no display).
  static std::unique_ptr<WindowRenderer> open(const std::string& title, int width, int height);
  virtual SDL_Window* window() const = 0;
  virtual std::uint32_t windowId() const = 0;
};

}  // namespace engine
