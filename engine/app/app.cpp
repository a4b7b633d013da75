/*
 * Builds the application from its options and drives it frame by frame. The constructor joins the
 * loop, display, input, transitions and renderer, then chooses the HTTP, audio and native parts,
 * where a factory in the options takes precedence over the built-in choice. run() repeats frame(),
 * which turns SDL events into loop events, text edits and touches and then lets the loop run its
 * stages. Those stages advance the transitions before drawing. With a virtual clock, SDL events
 * are not polled.
 */
#include "engine/app.hpp"

#include <cstdio>

#include <SDL.h>

#include "engine/io/curl_http.hpp"
#include "engine/media/recording_audio.hpp"
#include "engine/media/sdl_audio.hpp"
#include "engine/native/alert_view.hpp"
#include "engine/native/desktop_native.hpp"
#include "engine/render/window_renderer.hpp"

namespace engine {

namespace {

// Fills one of the two pointers and returns a reference into it, so that pointer must outlive the
// loop. Later code tests virtualClock_ to learn which kind was chosen.
const Clock& pickClock(std::unique_ptr<Clock>& real, std::unique_ptr<VirtualClock>& virt, bool useVirtual) {
  if (useVirtual) {
    virt = std::make_unique<VirtualClock>();
    return *virt;
  }
  real = std::make_unique<RealClock>();
  return *real;
}

// Each side falls back to the device size on its own: an output width of 640 with height 0 gives
// 640 by the device's pixel height.
std::unique_ptr<Renderer> makeRenderer(const AppOptions& o) {
  const int w = o.outputWidth > 0 ? o.outputWidth : o.device.pixelWidth;
  const int h = o.outputHeight > 0 ? o.outputHeight : o.device.pixelHeight;
  switch (o.renderer) {
    case RendererKind::Null:
      return makeNullRenderer(w, h);
    case RendererKind::Software:
      return makeSoftwareRenderer(w, h);
    case RendererKind::Window:
      break;
  }
  // When no window can be opened, the app goes on with the software renderer at the output size
  // instead of failing.
  if (auto window = WindowRenderer::open(o.title, o.device.windowWidth, o.device.windowHeight)) return window;
  std::fprintf(stderr, "no display: running without a window\n");
  return makeSoftwareRenderer(w, h);
}

}  // namespace

// The wall clock reads the pointers that pickClock fills while loop_ is being built, so both
// pointers must be initialised before loop_, and loop_ before wallClock_.
App::App(const AppOptions& options)
    : options_(options),
      loop_(pickClock(realClock_, virtualClock_, options.virtualClock)),
      wallClock_(virtualClock_ ? static_cast<const Clock&>(*virtualClock_) : *realClock_,
                 options.virtualClock ? std::optional<std::int64_t>(options.virtualEpoch) : std::nullopt),
      files_(options.resourceFolders, options.documentsDir, options.temporaryDir),
      display_(options.settings, options.device, files_),
      input_(loop_, display_.stage()),
      transitions_(loop_),
      textInput_(loop_, display_),
      renderer_(makeRenderer(options)) {
  // Typed text flows only while a text field has the keyboard focus.
  textInput_.setActiveHook([](bool on) {
    // Runs without a window may not have started SDL video, and the text input calls belong to
    // that subsystem.
    if (SDL_WasInit(SDL_INIT_VIDEO)) on ? SDL_StartTextInput() : SDL_StopTextInput();
  });
  // SDL 2 can have text input switched on as soon as video starts, so it is turned off until a
  // field takes the focus.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  http_ = options_.makeHttp ? options_.makeHttp(loop_) : std::make_unique<CurlHttp>(loop_);
  if (options_.makeAudio) {
    audio_ = options_.makeAudio(loop_);
  } else if (auto sdl = SdlAudio::open(loop_)) {
    audio_ = std::move(sdl);
  } else {
    audio_ = std::make_unique<RecordingAudio>(loop_);
  }
  if (options_.makeNative) {
    native_ = options_.makeNative(loop_);
  } else {
    // Null for the other renderers, in which case the native part gets no window.
    auto* window = dynamic_cast<WindowRenderer*>(renderer_.get());
    native_ = std::make_unique<DesktopNative>(
        loop_, window ? window->window() : nullptr, nullptr,
        [this](const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
               std::function<void(const AlertAnswer&)> onAnswer) {
          showAlertView(display_, textInput_.overlay(), loop_, title, message, buttons, std::move(onAnswer));
        });
  }
  // Transitions come first, so a drawn frame shows the values of its own time and not those of the
  // frame before.
  loop_.setFrameStages([this](double now) { transitions_.update(now); },
                       [this](double) {
                         if (options_.renderEveryFrame) renderer_->render(display_.stage(), display_.settings());
                       });
}

App::~App() {
  // Dialogs and transfers go before the window and the loop they use.
  native_.reset();
  audio_.reset();
  http_.reset();
}

void App::waitForIo(int maxMs) {
  // Does nothing when a factory supplied another HTTP implementation.
  if (auto* curl = dynamic_cast<CurlHttp*>(http_.get())) curl->waitForActivity(maxMs);
}

// Undoes the viewport's shift and scale: with an offset of 40 and a scale of 2, output x 240
// becomes content x 100.
Point App::toContent(double outputX, double outputY) const {
  const Viewport v = renderer_->viewport(display_.settings());
  return {(outputX - v.offsetX) / v.scale, (outputY - v.offsetY) / v.scale};
}

void App::pollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        loop_.requestQuit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) loop_.emitSystem("applicationSuspend");
        if (e.window.event == SDL_WINDOWEVENT_RESTORED) loop_.emitSystem("applicationResume");
        break;
      case SDL_TEXTINPUT:
        textInput_.insertText(e.text.text);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // While a text field has the focus, Backspace and Return edit it instead.
        if (textInput_.hasFocus() && (e.key.keysym.sym == SDLK_BACKSPACE || e.key.keysym.sym == SDLK_RETURN ||
                                      e.key.keysym.sym == SDLK_KP_ENTER)) {
          // A held Backspace goes on deleting, while a held Return submits once. The key releases
          // are swallowed here too, so editing does not send "back" events.
          if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKSPACE) textInput_.backspace();
          if (e.type == SDL_KEYDOWN && e.key.keysym.sym != SDLK_BACKSPACE && !e.key.repeat) textInput_.submit();
          break;
        }
        // Escape, the Android back key and Backspace all count as "back". Repeats are dropped, so
        // holding the key gives one "down" and one "up".
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK ||
                              e.key.keysym.sym == SDLK_BACKSPACE)) {
          loop_.emitKey("back", e.type == SDL_KEYDOWN ? "down" : "up");
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION: {
        // The mouse acts as a finger: movement matters while the left button is down. This test
        // comes first because a motion event has no valid button field to read in the next line.
        if (e.type == SDL_MOUSEMOTION && !mouseDown_) break;
        if ((e.type != SDL_MOUSEMOTION) && e.button.button != SDL_BUTTON_LEFT) break;
        // Window coordinates -> drawable pixels (high-density screens) -> content.
        int ww = 1, wh = 1;
        SDL_Window* window = SDL_GetWindowFromID(e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID);
        // If the window is no longer found, the size stays 1 by 1, which keeps the divisions below
        // from dividing by zero.
        if (window) SDL_GetWindowSize(window, &ww, &wh);
        const Viewport v = renderer_->viewport(display_.settings());
        // On a high-density screen a window 800 wide with 1600 output pixels gives a factor of 2,
        // so mouse x 100 becomes pixel 200.
        const double sx = static_cast<double>(v.outputWidth) / ww, sy = static_cast<double>(v.outputHeight) / wh;
        const double px = (e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x) * sx;
        const double py = (e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y) * sy;
        const Point p = toContent(px, py);
        const char* phase = e.type == SDL_MOUSEBUTTONDOWN ? "began" : e.type == SDL_MOUSEBUTTONUP ? "ended" : "moved";
        if (e.type == SDL_MOUSEBUTTONDOWN) mouseDown_ = true;
        if (e.type == SDL_MOUSEBUTTONUP) mouseDown_ = false;
        input_.touch(phase, p.x, p.y, 0);
        break;
      }
      default:
        break;
    }
  }
}

void App::frame() {
  if (!virtualClock_) pollEvents();
  loop_.runFrame();
}

int App::run() {
  loop_.emitSystem("applicationStart");
  // The time the next frame is due. It grows by a fixed step instead of being set from the clock,
  // so small delays are made up by shorter waits.
  double next = loop_.now();
  while (!loop_.quitRequested()) {
    frame();
    next += Loop::kFrameMs;
    const double wait = next - loop_.now();
    if (wait > 0) {
      // The cast drops the fraction of a millisecond. The error does not build up, because the
      // next wait is again measured against the schedule.
      SDL_Delay(static_cast<Uint32>(wait));
    } else if (wait < -100) {
      // A lag of up to 100 ms is caught up by running frames without a wait. Beyond that the
      // schedule restarts from now, so a long pause does not cause a burst of frames.
      next = loop_.now();  // fell far behind: do not try to catch up
    }
  }
  loop_.emitSystem("applicationExit");
  return 0;
}

}  // namespace engine
