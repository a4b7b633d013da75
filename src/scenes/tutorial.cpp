#include "scenes/tutorial.hpp"

#include <algorithm>

#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/anim/transitions.hpp"
#include "engine/app.hpp"
#include "engine/io/files.hpp"
#include "engine/plugins/analytics.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

namespace {

std::string pageLayout(int page) { return "tutorial_" + std::to_string(page); }

// Nothing reads it: start-up only asks whether it exists.
constexpr const char* kMarkerText =
    "Vantrel\n"
    "The first-run tutorial has been seen.\n"
    "Start-up opens the menu while this file exists.\n"
    "Delete it to see the tutorial again.\n";

std::optional<int> stepOf(const Value& params) {
  const Value& step = field(params, "stepTuto");
  if (!step.is_number()) return std::nullopt;
  return std::clamp(static_cast<int>(step.get<double>()), 1, Tutorial::kPages);
}

}  // namespace

Tutorial::Tutorial(Context context) : context_(context) {}

Tutorial::~Tutorial() {
  destroySceneFiller();
  context_.ui.app.loop().cancel(menuRetry_);
}

void Tutorial::create(const engine::SceneEvent& event) {
  if (auto step = stepOf(event.params)) page_ = *step;
}

void Tutorial::show(const engine::SceneEvent& event) {
  if (event.phase != "did") return;
  if (auto step = stepOf(event.params)) page_ = *step;
  createSceneFiller();
}

void Tutorial::hide(const engine::SceneEvent& event) {
  if (event.phase == "will") destroySceneFiller();
}

void Tutorial::createSceneFiller() {
  destroySceneFiller();
  if (page_ < 1 || page_ > kPages) return;
  const std::string layout = pageLayout(page_);
  Value* frames = context_.ui.screens.getFrameGroup(layout);
  if (!frames) {
    context_.ui.log.write("TUTORIAL", "The layout " + layout + " is missing", 4);
    return;
  }
  filler_ = std::make_unique<SceneFiller>(context_.ui, frames, view.get());
  if (page_ == 1) context_.analytics.designEvent("Tutorial:Begin");
  registerControls();
  filler_->createElements();
  if (page_ == 1) animateBtnBegin();
}

void Tutorial::registerControls() {
  // Each step is taken first, then its event is sent, then the button is let go
  // (it is gone by then: letting go of it does nothing).
  if (page_ == 1) {
    filler_->registerEvent("begin_btn", "onClick", [this](const UiEvent& e) {
      switchEcranTuto(2);
      context_.analytics.designEvent("Tutorial:Step 1");
      if (e.release) e.release();
    });
    filler_->registerEvent("pass_touchzone", "onClick", [this](const UiEvent&) {
      switchEcranTuto(kEnded);
      context_.analytics.designEvent("Tutorial:Skip");
    });
    return;
  }
  // A tap on page n opens page n + 1 and names it ("Tutorial:Step 3" from page 2).
  const EventHandler next = [this](const UiEvent& e) {
    switchEcranTuto();
    context_.analytics.designEvent(page_ <= kPages ? "Tutorial:Step " + std::to_string(page_) : "Tutorial:End");
    if (e.release) e.release();
  };
  filler_->registerEvent("screen", "onClick", next);
  filler_->registerEvent("bulle", "onClick", next);
}

void Tutorial::destroySceneFiller() {
  context_.ui.app.loop().cancel(pulseRest_);
  pulseRest_ = 0;
  if (!filler_) return;
  // The pulse stops with its group; the page's own tweens go with the filler.
  if (engine::Group* group = filler_->getGroup(kPulseGroup)) context_.ui.app.transitions().cancel(group);
  filler_->destroy();
  filler_.reset();
}

bool Tutorial::pulseMayRun() const {
  return filler_ && filler_->getGroup(kPulseGroup) && context_.ui.screens.findFrame(kPulseGroup, pageLayout(1));
}

void Tutorial::animateBtnBegin() {
  if (!pulseMayRun()) return;
  auto group = filler_->getGroup(kPulseGroup)->shared_from_this();
  auto scaleTo = [](double scale, engine::EasingFunction easing, std::function<void()> then) {
    engine::TransitionParams p;
    p.time = kPulseMs;
    p.easing = easing;
    p.properties = {{"xScale", scale}, {"yScale", scale}};
    p.onComplete = std::move(then);
    return p;
  };
  // Every stage asks again whether page 1 is still up; tearing it down also cancels
  // the running transition and the waiting rest.
  auto rest = [this] {
    if (!pulseMayRun()) return;
    pulseRest_ = context_.ui.app.loop().performWithDelay(kPulseRestMs, [this] {
      pulseRest_ = 0;
      animateBtnBegin();
    });
  };
  std::weak_ptr<engine::DisplayObject> weak = group;
  context_.ui.app.transitions().to(group, scaleTo(kPulseScale, engine::easing::inSine, [this, weak, scaleTo, rest] {
                                     auto target = weak.lock();
                                     if (!target || !pulseMayRun()) return;
                                     context_.ui.app.transitions().to(target,
                                                                      scaleTo(1, engine::easing::outSine, rest));
                                   }));
}

void Tutorial::switchEcranTuto(std::optional<int> page) {
  destroySceneFiller();
  page_ = std::clamp(page.value_or(page_ + 1), 1, kEnded);
  if (page_ <= kPages)
    createSceneFiller();
  else
    endTutorial();
}

bool Tutorial::createTutoFile() {
  if (context_.files.write(kMarkerFile, kMarkerText, engine::Folder::Documents)) return true;
  context_.ui.log.write(
      "TUTORIAL", std::string("The marker file ") + kMarkerFile + " could not be written: the tutorial shows again", 3);
  return false;
}

void Tutorial::endTutorial() {
  if (!truthy(field(context_.ui.config, "alwaysTuto"))) createTutoFile();
  context_.settings.setKey("tutoFirstTime", false);
  openMenu();
}

void Tutorial::openMenu() {
  if (context_.scenes.switchScene("menu", 0, Value{{"tuto", true}})) return;
  // A switch is still settling (a skip right after the tutorial opened): without
  // a retry the player would be left on an empty screen.
  menuRetry_ = context_.ui.app.loop().performWithDelay(Scenes::kGuardExtraMs, [this] {
    menuRetry_ = 0;
    openMenu();
  });
}

}  // namespace vantrel
