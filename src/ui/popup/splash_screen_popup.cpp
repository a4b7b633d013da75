#include "ui/popup/splash_screen_popup.hpp"

#include "core/log.hpp"
#include "core/services.hpp"
#include "engine/app.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

SplashScreenPopup::SplashScreenPopup(const UiContext& ui, engine::Group* parentGroup) : ui_(ui) { create(parentGroup); }

SplashScreenPopup::~SplashScreenPopup() {
  sceneFiller.reset();
  if (group && !group->isRemoved()) group->removeSelf();
}

void SplashScreenPopup::create(engine::Group* parentGroup) {
  group = ui_.app.display().newGroup(parentGroup);
  group->alpha = 0;
  Value* frames = ui_.screens.getFrameGroup("splashscreen");
  if (!frames) {
    log("SPLASH", "No layout for the splash screen", 3);
    return;
  }
  sceneFiller = std::make_unique<SceneFiller>(ui_, frames, group.get());
  const Value& appName = field(ui_.config, "appName");
  sceneFiller->createElements({{"app_name", appName.is_string() ? appName : Value("")}});
  if (engine::DisplayObject* backdrop = sceneFiller->getElement("dark_bg")) {
    backdrop->addTouchListener([](const engine::TouchEvent&) { return true; });
    backdrop->addTapListener([](const engine::TapEvent&) { return true; });
  }
}

bool SplashScreenPopup::show() {
  group->toFront();
  if (active) return false;
  active = true;
  ui_.app.transitions().cancel(group.get());
  group->alpha = 1;
  return true;
}

bool SplashScreenPopup::hide() {
  if (!active) return false;
  active = false;
  engine::TransitionParams fade;
  fade.time = kFadeMs;
  fade.properties["alpha"] = 0;
  ui_.app.transitions().to(group, std::move(fade));
  return true;
}

void installSplashScreen(Services& s) {
  // Without layouts start-up keeps its own splash.
  if (!s.screens || !s.app) return;
  s.shell.splash = std::make_shared<SplashScreenHooks>(std::make_shared<SplashScreenPopup>(uiContextOf(s)));
}

}  // namespace vantrel
