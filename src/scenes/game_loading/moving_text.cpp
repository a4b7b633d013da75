/*
 * Keeps one tip on screen at a time by letting two methods call each other: appear() slides a
 * random tip in and arms a timer, and disappear() sends it out to the right and calls appear() for
 * the next. The incoming and the leaving text are held separately so that both can move at once.
 * The cycle runs until destroy(), which the destructor calls too.
 */
#include "scenes/game_loading/moving_text.hpp"

#include <random>

#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/display/text.hpp"
#include "ui/layout/screens.hpp"
#include "ui/layout/ui_kit.hpp"

namespace vantrel {

std::vector<std::string> MovingText::readTips(const TextSource* texts) {
  std::vector<std::string> tips;
  if (!texts) return tips;
  // The numbering must have no gap: with loading_1, loading_2 and loading_4 present, the list
  // holds two tips.
  for (int n = 1;; ++n) {
    const auto text = texts->find("loading_" + std::to_string(n));
    if (!text) break;
    tips.push_back(*text);
  }
  return tips;
}

MovingText::MovingText(const UiContext& ui, engine::Group* group, std::vector<std::string> tips,
                       std::function<void(const std::string&)> playSound)
    : ui_(ui), group_(group), tips_(std::move(tips)), playSound_(std::move(playSound)) {}

MovingText::~MovingText() { destroy(); }

double MovingText::distance() const { return truthy(field(ui_.config, "tablet")) ? kTabletDistance : kPhoneDistance; }

void MovingText::slide(const std::shared_ptr<engine::Text>& text, double x, bool removeAfter) {
  engine::TransitionParams p;
  p.time = kSlideMs;
  p.easing = engine::easing::outElastic;
  p.properties = {{"x", x}};
  if (removeAfter) {
    // Held weakly, so a slide does not keep alive a text that has been dropped in the meantime.
    std::weak_ptr<engine::Text> weak = text;
    p.onComplete = [weak] {
      if (auto t = weak.lock()) t->removeSelf();
    };
  }
  slides_.push_back(ui_.app.transitions().to(text, p));
}

void MovingText::appear() {
  const Value* frame = ui_.screens.findFrame(kFrame, kLayout);
  if (tips_.empty() || !frame || !group_) return;
  // Drawn again while it repeats the last one; a single tip cannot differ from itself.
  std::uniform_int_distribution<std::size_t> pick(0, tips_.size() - 1);
  std::string tip = tips_[pick(ui_.random)];
  while (tips_.size() > 1 && tip == lastText_) tip = tips_[pick(ui_.random)];
  lastText_ = tip;
  currentText_ = uiKit::createText(ui_, tip, *frame, nullptr, group_);
  if (!currentText_) return;
  const double x = currentText_->x;
  // The laid-out x is the resting place: on a phone a text laid out at 160 starts at -140 and
  // slides back to 160.
  currentText_->x = x - distance();
  slide(currentText_, x, false);
  if (tips_.size() > 1) timing_ = ui_.app.loop().performWithDelay(kStayMs, [this] { disappear(); });
}

void MovingText::disappear() {
  timing_ = 0;
  const Value* frame = ui_.screens.findFrame(kFrame, kLayout);
  oldText_ = std::move(currentText_);
  if (playSound_) playSound_("texteSims");
  if (oldText_ && frame) slide(oldText_, field(*frame, "x").get<double>() + distance(), true);
  appear();
}

void MovingText::destroy() {
  // The timer goes first: its callback holds a plain this and would otherwise run on a destroyed
  // object.
  ui_.app.loop().cancel(timing_);
  timing_ = 0;
  for (engine::TransitionId id : slides_) ui_.app.transitions().cancel(id);
  slides_.clear();
  for (auto* text : {&currentText_, &oldText_}) {
    if (*text) (*text)->removeSelf();
    text->reset();
  }
}

}  // namespace vantrel
