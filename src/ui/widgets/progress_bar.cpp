/*
 * Builds a gauge whose foreground picture slides inside a masked group, with optional icons
 * outside the mask. create() makes the groups and pictures, stores their handles and ends with a
 * refresh() for the first step. refresh() filters out non-numbers and repeats, then
 * setPercentage() turns the step into a position that the right icon follows. The limits are read
 * from the mask part of the stored frame each time.
 */
#include "ui/widgets/progress_bar.hpp"

#include "core/log.hpp"
#include "core/numbers.hpp"
#include "engine/app.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

namespace {

double maskValue(const Value& frame, const char* key) {
  return widgetValues::number(field(frame, "mask"), key).value_or(0);
}

}  // namespace

std::shared_ptr<ProgressBar> ProgressBar::create(const UiContext& ui, const Value& frame, engine::Group* parent) {
  auto self = std::make_shared<ProgressBar>();
  self->frame_ = frame.is_object() ? frame : Value::object();
  const Value& f = self->frame_;
  const Value& maskFrame = field(f, "mask");
  auto mask = uiKit::createMask(ui, widgetValues::text(maskFrame, "path"));
  ui.log.write("PROGRSS BAR ", f.dump(), 1);

  auto outer = uiKit::createGroup(ui, f, parent);
  auto bar = uiKit::createGroup(ui, Value::object(), outer.get());
  if (mask) bar->setMask(mask);
  bar->maskScaleX = widgetValues::number(maskFrame, "xScale").value_or(1);
  bar->maskScaleY = widgetValues::number(maskFrame, "yScale").value_or(1);
  auto picture = [&](const char* key) -> std::shared_ptr<engine::Image> {
    // A missing key gives an empty handle, which the later code checks for before use.
    if (!f.contains(key)) return nullptr;
    Value copy = f;
    copy["x"] = 0;
    copy["y"] = 0;
    copy["path"] = f[key];
    return uiKit::createImage(ui, copy, bar.get()).image;
  };
  self->background_ = picture("background");
  self->foreground_ = picture("foreground");
  self->shadow_ = picture("shadow");
  if (field(f, "left_icon").is_object()) {
    Value icon = f["left_icon"];
    auto left = uiKit::createImage(ui, icon, outer.get()).image;
    left->x -= maskValue(f, "maximum_x") / 2;
    self->leftIcon_ = left;
  }
  if (field(f, "right_icon").is_object()) {
    Value icon = f["right_icon"];
    self->rightIcon_ = uiKit::createImage(ui, icon, outer.get()).image;
  }
  self->globalGroup_ = outer;
  self->barGroup_ = bar;
  // This must come last, since setPercentage() works through the foreground and right icon handles
  // set above.
  self->refresh(f);
  return self;
}

void ProgressBar::refresh(const Value& data) {
  const Value& step = field(data, "step");
  if (!step.is_number()) return;  // a text is no step
  const double s = step.get<double>();
  if (step_ && *step_ == s) return;
  frame_["step"] = s;
  setPercentage(s);
}

void ProgressBar::setPercentage(double step) {
  auto* fg = foreground_.get();
  if (!fg) return;
  fg->toFront();
  // Without a foreground the step is not recorded, so the next refresh with the same value tries
  // again.
  step_ = step;
  // With x and minimum_x 0 and maximum_x 200, step 0 puts the foreground at -200, 0.25 at -150 and
  // 1 at 0. The right icon is half of maximum_x further on, so it runs from -100 to 100.
  fg->x = maskValue(frame_, "x") - lerp(maskValue(frame_, "maximum_x"), maskValue(frame_, "minimum_x"), step);
  if (auto* right = rightIcon_.get()) right->x = fg->x + maskValue(frame_, "maximum_x") / 2;
}

void ProgressBar::destroy() {
  for (auto* h : {&background_, &foreground_, &shadow_, &leftIcon_, &rightIcon_}) {
    if (auto* p = h->get()) p->removeSelf();
  }
  // The groups themselves are not removed here; the bar group just loses its mask.
  if (auto* bar = barGroup_.get()) bar->setMask(nullptr);
}

}  // namespace vantrel
