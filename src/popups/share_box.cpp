/*
 * Ticks, unticks and places a check box found in the layout, and stores the player's last choice
 * with its time; until setUp has found the box, flip does nothing and checked answers false.
 */
#include "popups/share_box.hpp"

#include "core/enums.hpp"
#include "core/local_storage.hpp"
#include "engine/display/text.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/checkbox.hpp"

namespace vantrel {

namespace {

std::int64_t secondsOf(const Value& v, std::int64_t fallback) {
  return v.is_number() ? static_cast<std::int64_t>(v.get<double>()) : fallback;
}

}  // namespace

ShareBox::ShareBox(LocalStorage& settings, std::string keyPrefix, std::int64_t autoCheckSeconds)
    : settings_(settings),
      checkedKey_(keyPrefix + "_checked"),
      timeKey_(keyPrefix + "_lastcheck"),
      autoCheckSeconds_(autoCheckSeconds) {}

void ShareBox::setUp(SceneFiller& filler, bool linked, bool alreadyShared, std::int64_t now) {
  Element* element = filler.getElementClass("share_fb_checkbox");
  box_ = element ? dynamic_cast<Checkbox*>(element->widget.get()) : nullptr;
  if (!box_) return;
  if (linked) box_->refresh(box_->state() == toInt(Status::NONE) ? toInt(Status::SUCCESS) : toInt(Status::NONE));
  const bool unticked = settings_.getKey(checkedKey_) == false;
  // A missing time reads as 1: with now at 1000 and a window of 600, 999 is past the window and
  // the stored choice is ignored.
  const bool recent = now - secondsOf(settings_.getKey(timeKey_), 1) <= autoCheckSeconds_;
  if ((unticked && recent) || alreadyShared) box_->refresh(toInt(Status::NONE));
  const engine::DisplayObject* text = filler.getElement("share_fb_text");
  engine::DisplayObject* box = box_->element();
  if (text && box) {
    const engine::Bounds t = text->contentBounds(), own = box->contentBounds();
    // The text's x is taken as its centre: at 200, with a text 80 wide and a box 30 wide, the box
    // goes to 130.
    box->x = text->x - (t.xMax - t.xMin) / 2 - (own.xMax - own.xMin);
  }
}

void ShareBox::flip(std::int64_t now) {
  if (!box_) return;
  box_->refresh(checked() ? toInt(Status::NONE) : toInt(Status::SUCCESS));
  // Both keys are written after the refresh, so checked() gives the new state here.
  settings_.setKey(checkedKey_, checked());
  settings_.setKey(timeKey_, now);
}

bool ShareBox::checked() const { return box_ && box_->state() == toInt(Status::SUCCESS); }

}  // namespace vantrel
