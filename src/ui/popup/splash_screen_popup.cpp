/*
 * Puts a layout-built splash above everything else and fades it out once start-up has let it go
 * and there is something to see behind it. The group is created at alpha 0, so show and hide only
 * change its alpha and the group is kept between showings. Start-up's hide reaches hideWhenReady,
 * which just sets a flag; a frame listener started by show reads that flag, the time since the
 * first frame and sceneReady, and then calls hide itself.
 */
#include "ui/popup/splash_screen_popup.hpp"

#include "app/services.hpp"
#include "core/log.hpp"
#include "engine/app.hpp"
#include "engine/scene/scene_library.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

SplashScreenPopup::SplashScreenPopup(const UiContext& ui, engine::Group* parentGroup) : ui_(ui) { create(parentGroup); }

// The frame listener holds a plain this pointer, so it has to go before the members it reads.
SplashScreenPopup::~SplashScreenPopup() {
  stopWatching();
  sceneFiller.reset();
  if (group && !group->isRemoved()) group->removeSelf();
}

void SplashScreenPopup::create(engine::Group* parentGroup) {
  group = ui_.app.display().newGroup(parentGroup);
  group->alpha = 0;
  Value* frames = ui_.screens.getFrameGroup("splashscreen");
  // Without a layout the group stays empty and sceneFiller null, yet show and hide still work on
  // the group.
  if (!frames) {
    ui_.log.write("SPLASH", "No layout for the splash screen", 3);
    return;
  }
  sceneFiller = std::make_unique<SceneFiller>(ui_, frames, group.get());
  const Value& appName = field(ui_.config, "appName");
  sceneFiller->createElements({{"app_name", appName.is_string() ? appName : Value("")}});
  if (engine::DisplayObject* backdrop = sceneFiller->getElement("dark_bg")) {
    // Answering true keeps touches and taps from reaching what lies beneath the splash.
    backdrop->addTouchListener([](const engine::TouchEvent&) { return true; });
    backdrop->addTapListener([](const engine::TapEvent&) { return true; });
  }
}

bool SplashScreenPopup::show() {
  group->toFront();
  if (active) return false;
  active = true;
  // A fade from an earlier hide may still be running and would go on pulling alpha down to 0 after
  // it is set to 1.
  ui_.app.transitions().cancel(group.get());
  group->alpha = 1;
  drawnAt_.reset();
  leaving_ = false;
  watchFrames();
  return true;
}

bool SplashScreenPopup::hide() {
  if (!active) return false;
  // Cleared when the fade starts, not when it ends, so a show during the fade counts as a new
  // showing.
  active = false;
  leaving_ = false;
  stopWatching();
  engine::TransitionParams fade;
  fade.time = kFadeMs;
  fade.properties["alpha"] = 0;
  ui_.app.transitions().to(group, std::move(fade));
  return true;
}

bool SplashScreenPopup::hideWhenReady() {
  if (!active || leaving_) return false;
  leaving_ = true;
  return true;
}

// Start-up asks the splash to go as soon as the first scene is chosen, before
// that scene (or even the splash) has reached the screen; the frames tell when
// both have.
void SplashScreenPopup::watchFrames() {
  if (frames_) return;
  frames_ = ui_.app.loop().addFrameListener([this](const engine::FrameEvent&) {
    const double now = ui_.app.loop().now();
    if (!drawnAt_) drawnAt_ = now;  // this frame draws it
    // If the first frame comes at 1000, the request at 1050 and the scene is ready at 1120, the
    // splash hides on the first frame at or after 1200.
    if (!leaving_ || now - *drawnAt_ < kMinimumMs || (sceneReady && !sceneReady())) return;
    hide();
  });
}

void SplashScreenPopup::stopWatching() {
  // An id of 0 means no listener, which makes repeated calls harmless and lets watchFrames start a
  // new one.
  if (!frames_) return;
  ui_.app.loop().removeFrameListener(frames_);
  frames_ = 0;
}

void installSplashScreen(Services& s) {
  // Without layouts start-up keeps its own splash.
  if (!s.screens || !s.app) return;
  auto splash = std::make_shared<SplashScreenPopup>(uiContextOf(s));
  if (engine::SceneLibrary* library = s.sceneLibrary) {
    // Holds the library by plain pointer, so the library must outlive the splash. The name is
    // empty until a first scene is chosen, and a scene still transitioning does not count as on
    // screen.
    splash->sceneReady = [library] { return !library->currentSceneName().empty() && !library->isTransitioning(); };
  }
  s.shell.splash = std::make_shared<SplashScreenHooks>(std::move(splash));
}

}  // namespace vantrel
