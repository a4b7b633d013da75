/*
 * Switches the banner on or off and moves the matches list between two heights read once from the
 * layout. update() picks the state after a rebuild; close() also sets closed, which update()
 * tests, so a later rebuild keeps the banner away. Elements are looked up by name on each call,
 * and a missing one is skipped.
 */
#include "scenes/home/fb_banner.hpp"

#include "engine/anim/transitions.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

namespace {

constexpr const char* kLayout = "home";
constexpr const char* kList = "games_scrollview";

// A missing frame or a value that is not a number counts as 0.
double number(const Value* frame, const char* key) {
  const Value& v = frame ? field(*frame, key) : Value();
  return v.is_number() ? v.get<double>() : 0;
}

}  // namespace

FbBanner::FbBanner(Screens& screens, engine::Transitions& transitions, bool appear)
    : shouldAppear(appear), transitions_(transitions) {
  loweredY_ = number(screens.findFrame("newGameGroup", kLayout), "y");
  listY_ = number(screens.findFrame(kList, kLayout), "y");
  bannerHeight_ = number(screens.findFrame("data", kLayout), "fb_banner_height");
}

void FbBanner::update(SceneFiller& filler) {
  if (shouldAppear && !closed)
    appear(filler);
  else
    forceClose(filler);
}

void FbBanner::appear(SceneFiller& filler) {
  if (engine::DisplayObject* banner = filler.getElement("facebook_banner")) banner->alpha = 1;
  if (engine::Group* group = filler.getGroup("facebook_group")) group->alpha = 1;
  lowerGamesList(filler);
}

void FbBanner::lowerGamesList(SceneFiller& filler) {
  engine::Group* list = filler.getGroup(kList);
  if (!list) return;
  // A move still running would go on writing y and undo the value set next.
  transitions_.cancel(list);
  // With newGameGroup at 100 and a banner 60 high the list goes to 160, and a view height of 400
  // shrinks to 340, never below 0.
  list->y = loweredY();
  if (auto* scroll = dynamic_cast<engine::ScrollView*>(list))
    scroll->setProperty("height", std::max(0.0, scroll->viewHeight() - bannerHeight_));
}

void FbBanner::disappear(SceneFiller& filler) {
  if (engine::Group* group = filler.getGroup("facebook_group")) group->alpha = 0;
}

void FbBanner::close(SceneFiller& filler, bool immediate) {
  disappear(filler);
  putGamesListBackUp(filler, immediate);
  closed = true;
}

void FbBanner::putGamesListBackUp(SceneFiller& filler, bool immediate) {
  engine::Group* list = filler.getGroup(kList);
  if (!list) return;
  transitions_.cancel(list);
  // A rebuilt screen gets the list in place at once; otherwise it glides there in kMoveMs.
  if (immediate) {
    list->y = listY_;
    return;
  }
  engine::TransitionParams p;
  p.time = kMoveMs;
  p.easing = engine::easing::outBack;
  p.properties = {{"y", listY_}};
  transitions_.to(list->shared_from_this(), p);
}

}  // namespace vantrel
