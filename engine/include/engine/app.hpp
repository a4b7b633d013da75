#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/anim/transitions.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/loop.hpp"
#include "engine/core/wall_clock.hpp"
#include "engine/display/display.hpp"
#include "engine/input/touch_input.hpp"
#include "engine/io/files.hpp"
#include "engine/io/http.hpp"
#include "engine/media/audio.hpp"
#include "engine/native/native.hpp"
#include "engine/render/renderer.hpp"
#include "engine/widgets/text_input.hpp"
#include "engine/widgets/widget_context.hpp"

namespace engine {

enum class RendererKind { Window, Software, Null };

struct AppOptions {
  std::string title = "Vantrel";
  DeviceProfile device;
  DisplaySettings settings;
  ResourceFolders resourceFolders;  // in lookup order
  std::filesystem::path documentsDir;
  std::filesystem::path temporaryDir;
  RendererKind renderer = RendererKind::Window;
  // Headless output size; 0 takes the device's pixel size.
  int outputWidth = 0;
  int outputHeight = 0;
  bool virtualClock = false;
  // Headless tests render only when asked (screenshots), not every frame.
  bool renderEveryFrame = true;
  // The platform's outside pieces, for tests to hand in recording stand-ins.
  // Each one left empty is the real one: libcurl, SDL_mixer (or silence when
  // no audio device opens), the desktop's dialogs.
  std::function<std::unique_ptr<Http>(Loop&)> makeHttp;
  std::function<std::unique_ptr<Audio>(Loop&)> makeAudio;
  std::function<std::unique_ptr<Native>(Loop&)> makeNative;
  // Epoch seconds of the wall clock at start on a virtual clock.
  std::int64_t virtualEpoch = 1767225600;  // 2026-01-01T00:00:00Z
};

// The engine as one running program: clock, loop, files, display, input,
// transitions and a renderer. The game holds a reference to it.
class App {
 public:
  explicit App(const AppOptions& options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Loop& loop() { return loop_; }
  WallClock& wallClock() { return wallClock_; }
  const Files& files() const { return files_; }
  Display& display() { return display_; }
  TouchInput& input() { return input_; }
  Transitions& transitions() { return transitions_; }
  // What the engine's widgets are made with: PushButton::create(app, ...).
  operator WidgetContext() { return {loop_, display_, input_}; }
  // Keyboard focus and typed text of the engine's text fields.
  TextInput& textInput() { return textInput_; }
  Renderer& renderer() { return *renderer_; }
  Http& http() { return *http_; }
  Audio& audio() { return *audio_; }
  Native& native() { return *native_; }
  // Waits at most maxMs of real time for network activity, so that loops on
  // a virtual clock do not spin while answers are on their way.
  void waitForIo(int maxMs);
  const AppOptions& options() const { return options_; }
  // Null on a real clock.
  VirtualClock* virtualClock() { return virtualClock_.get(); }

  // Real clock: runs frames until quit (window closed or requestQuit). Sends
  // applicationStart first and applicationExit last.
  int run();
  // One frame now: events, loop, transitions, render.
  void frame();

  // Content coordinates of an output pixel.
  Point toContent(double outputX, double outputY) const;

 private:
  void pollEvents();

  AppOptions options_;
  std::unique_ptr<Clock> realClock_;
  std::unique_ptr<VirtualClock> virtualClock_;
  Loop loop_;
  WallClock wallClock_;
  Files files_;
  Display display_;
  TouchInput input_;
  Transitions transitions_;
  TextInput textInput_;
  std::unique_ptr<Renderer> renderer_;
  // After the loop and the renderer: each needs them while it goes.
  std::unique_ptr<Http> http_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<Native> native_;
  bool mouseDown_ = false;
};

}  // namespace engine
