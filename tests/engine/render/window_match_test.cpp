#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/window_renderer.hpp"
#include "sample_tree.hpp"

using namespace engine;
using namespace render_test;

namespace {

// A window on a headless machine: the dummy video driver, else the offscreen
// one (which brings up EGL, and its leaks, on some machines). SDL's software
// renderer draws into the window either way, as the renderer of a window with
// no accelerated driver does.
std::unique_ptr<WindowRenderer> headlessWindow(int w, int h) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  for (const char* driver : {"dummy", "offscreen"}) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    if (auto window = WindowRenderer::open("render test", w, h)) return window;
  }
  return nullptr;
}

}  // namespace

TEST(RenderWindow, WindowAndSoftwareRenderersGiveTheSamePixels) {
  auto window = headlessWindow(320, 240);
  if (!window) GTEST_SKIP() << "no window can be made here: " << SDL_GetError();
  auto software = makeSoftwareRenderer(320, 240);
  ASSERT_TRUE(software);

  FontRegistry fonts;
  auto stage = Group::createStage();
  buildSampleTree(*stage, fonts, makeTile(), std::make_shared<Mask>(makeDiscMask()));
  const DisplaySettings settings = contentOf(160, 120);

  const Viewport v = window->viewport(settings);
  ASSERT_EQ(v.outputWidth, 320);
  ASSERT_EQ(v.outputHeight, 240);
  window->render(*stage, settings);
  software->render(*stage, settings);
  auto fromWindow = window->readPixels();
  auto fromSoftware = software->readPixels();
  ASSERT_TRUE(fromWindow);
  ASSERT_TRUE(fromSoftware);
  ASSERT_EQ(fromWindow->width(), fromSoftware->width());
  ASSERT_EQ(fromWindow->height(), fromSoftware->height());

  int differing = 0, lit = 0;
  for (int y = 0; y < fromSoftware->height(); ++y) {
    for (int x = 0; x < fromSoftware->width(); ++x) {
      const Rgba a = at(*fromWindow, x, y), b = at(*fromSoftware, x, y);
      if (!b.black()) ++lit;
      if (!a.nearRgb(b, 2)) ++differing;
    }
  }
  EXPECT_GT(lit, 320 * 240 / 2);  // the tree was really drawn
  EXPECT_EQ(differing, 0);

  // The output follows the window's size.
  SDL_SetWindowSize(window->window(), 480, 240);
  SDL_PumpEvents();
  const Viewport wide = window->viewport(settings);
  EXPECT_EQ(wide.outputWidth, 480);
  EXPECT_DOUBLE_EQ(wide.offsetX, 80);
  window->render(*stage, settings);
  auto resized = window->readPixels();
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->width(), 480);
  EXPECT_TRUE(at(*resized, 40, 120).black());  // letterbox margin
  EXPECT_TRUE(at(*resized, 80 + 160, 120).nearRgb(at(*fromSoftware, 160, 120), 2));

  // Captures go through the same path too.
  auto circle = stage->childAt(3);
  auto capturedWindow = window->captureObject(*circle, settings);
  auto capturedSoftware = software->captureObject(*circle, settings);
  ASSERT_TRUE(capturedWindow);
  ASSERT_TRUE(capturedSoftware);
  ASSERT_EQ(capturedWindow->width(), capturedSoftware->width());
  int captureDiffering = 0;
  for (int y = 0; y < capturedSoftware->height(); ++y)
    for (int x = 0; x < capturedSoftware->width(); ++x)
      if (!at(*capturedWindow, x, y).near(at(*capturedSoftware, x, y), 2)) ++captureDiffering;
  EXPECT_EQ(captureDiffering, 0);
}
