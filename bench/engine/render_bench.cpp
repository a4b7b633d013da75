// Median time per frame of a 300-object tree through the software renderer
// and through an SDL window: a background, two masked groups of 4 images, then
// objects cycling through images (4 in 10), texts (2 in 10), rounded
// rectangles, stroked circles, stars and polylines; every 7th turned, every
// 5th at 70% alpha. Targets: 8 ms software, 2 ms for a window on a GPU.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/display/fonts.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/window_renderer.hpp"

using namespace engine;

namespace {

std::shared_ptr<Bitmap> picture(int size, std::uint32_t seed) {
  auto b = Bitmap::blank(size, size);
  SDL_Surface* s = b->surface();
  for (int y = 0; y < size; y += 8) {
    for (int x = 0; x < size; x += 8) {
      const std::uint32_t v = (x * 7 + y * 13 + seed * 31) & 0xff;
      SDL_Rect r{x, y, 8, 8};
      SDL_FillRect(s, &r, SDL_MapRGBA(s->format, v, 255 - v, (v * 3) & 0xff, 255));
    }
  }
  return b;
}

std::shared_ptr<Mask> discMask(int size) {
  auto b = Bitmap::blank(size, size);
  SDL_Surface* s = b->surface();
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool in = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) < size / 2.0 - 1;
      SDL_Rect r{x, y, 1, 1};
      SDL_FillRect(s, &r, in ? SDL_MapRGBA(s->format, 255, 255, 255, 255) : SDL_MapRGBA(s->format, 0, 0, 0, 255));
    }
  }
  return std::make_shared<Mask>(b);
}

// A screenful of a phone game: 300 objects on a 320 x 568 content area.
struct MixedTree {
  FontRegistry fonts;
  std::shared_ptr<Group> stage = Group::createStage();
  DisplaySettings settings;
  int objects = 0;

  MixedTree() {
    std::vector<std::shared_ptr<Bitmap>> pictures;
    for (std::uint32_t i = 0; i < 6; ++i) pictures.push_back(picture(64, i));
    auto background = Rect::create(320, 568);
    background->anchorX = background->anchorY = 0;
    background->setFillColor(0.1, 0.12, 0.18);
    add(*stage, background);

    // Two masked groups (round avatars, a gauge) with a few children each.
    for (int m = 0; m < 2; ++m) {
      auto group = Group::create();
      group->x = 80 + 160 * m;
      group->y = 90;
      add(*stage, group);
      for (int i = 0; i < 4; ++i) {
        auto image = Image::create(pictures[i], {0, 0, 64, 64}, 70 - 10 * i, 70 - 10 * i);
        image->rotation = 15 * i;
        add(*group, image);
      }
      group->setMask(discMask(64));
      group->maskScaleX = group->maskScaleY = 1.1;
    }

    std::uint32_t seed = 1;
    auto rnd = [&seed](double lo, double hi) {
      seed = seed * 1664525u + 1013904223u;
      return lo + (hi - lo) * ((seed >> 8) & 0xffff) / 65535.0;
    };
    while (objects < 300) {
      const int k = objects % 10;
      std::shared_ptr<DisplayObject> o;
      if (k < 4) {
        o = Image::create(pictures[objects % pictures.size()], {0, 0, 64, 64}, rnd(16, 40), rnd(16, 40));
      } else if (k < 6) {
        auto t = Text::create(fonts, {"Score " + std::to_string(objects * 37), "", rnd(10, 16)});
        o = t;
      } else if (k == 6) {
        o = Rect::create(rnd(20, 60), rnd(12, 30), rnd(0, 8));
      } else if (k == 7) {
        o = Circle::create(rnd(5, 15));
        o->strokeWidth = 2;
        o->setStrokeColor(1, 1, 1);
      } else if (k == 8) {
        std::vector<Point> star;
        for (int i = 0; i < 10; ++i) {
          const double r = i % 2 ? 6 : 14, a = i * M_PI / 5;
          star.push_back({r * std::cos(a), r * std::sin(a)});
        }
        o = Polygon::create(star);
      } else {
        o = Line::create({{0, 0}, {rnd(10, 40), rnd(-20, 20)}, {rnd(20, 60), rnd(-20, 20)}});
        o->strokeWidth = 2;
      }
      o->x = rnd(10, 310);
      o->y = rnd(180, 560);
      if (k != 9) o->setFillColor(rnd(0.3, 1), rnd(0.3, 1), rnd(0.3, 1));
      if (objects % 7 == 0) o->rotation = rnd(0, 360);
      if (objects % 5 == 0) o->alpha = 0.7;
      add(*stage, o);
    }
  }

  void add(Group& parent, const std::shared_ptr<DisplayObject>& o) {
    parent.insert(o);
    ++objects;
  }
};

void runFrames(benchmark::State& state, Renderer& renderer) {
  MixedTree tree;
  renderer.render(*tree.stage, tree.settings);  // textures and text rasters made once
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    renderer.render(*tree.stage, tree.settings);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["objects"] = tree.objects;
}

void softwareFrame(benchmark::State& state) {
  auto renderer = makeSoftwareRenderer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  runFrames(state, *renderer);
}

// The window under whatever video driver the machine gives (x11, wayland,
// offscreen or dummy); the label says which and which SDL renderer draws.
void windowFrame(benchmark::State& state, const char* driver) {
  if (driver) setenv("SDL_VIDEODRIVER", driver, 1);
  auto window = WindowRenderer::open("bench", static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!window) {
    state.SkipWithError("no window can be made");
    return;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(SDL_GetRenderer(window->window()), &info);
  state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name);
  runFrames(state, *window);
}

}  // namespace

BENCHMARK(softwareFrame)->Args({320, 568})->Args({640, 1136})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(windowFrame, default_driver, nullptr)->Args({640, 1136})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(windowFrame, dummy, "dummy")->Args({640, 1136})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(windowFrame, offscreen, "offscreen")->Args({640, 1136})->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
