/*
 * Shows an animated picture made from the frames of an image sheet or from a single bitmap. The
 * factory inserts the new object into its parent first and then builds the sprites as its
 * children. Starting it sets a loop timer whose ticks show the next sprite, or turn the sprite
 * when there is just one. Stopping cancels the timer and leaves the current frame showing.
 */
#include "engine/widgets/spinner.hpp"

#include <cmath>

#include "engine/display/display.hpp"
#include "widget_support.hpp"

namespace engine {

Spinner::Spinner(const WidgetContext& context, const SpinnerOptions& options)
    : loop_(context.loop), display_(context.display), options_(options) {
  name = options.name;
  x = options.x;
  y = options.y;
}

std::shared_ptr<Spinner> Spinner::create(const WidgetContext& context, Group* parent, const SpinnerOptions& options) {
  std::shared_ptr<Spinner> spinner(new Spinner(context, options));
  (parent ? *parent : context.display.stage()).insert(spinner);
  spinner->build();
  return spinner;
}

void Spinner::build() {
  Display& display = display_;
  std::shared_ptr<ImageSheet> sheet = options_.sheet;
  if (!sheet && !options_.path.empty()) {
    if (auto bitmap = display.loadBitmap(options_.path, options_.folder)) {
      sheet =
          std::make_shared<ImageSheet>(bitmap, std::vector<PixelRect>{{0, 0, bitmap->width(), bitmap->height()}}, 1.0);
    }
  }
  if (!sheet || options_.startFrame >= sheet->frames().size()) return;  // nothing to draw: an empty spinner
  const std::size_t available = sheet->frames().size() - options_.startFrame;
  // A count of 0 means all frames from startFrame on. With 12 frames and startFrame 4, 8 are
  // available, so a count of 20 is cut to 8.
  const std::size_t count = options_.count == 0 ? available : std::min(options_.count, available);
  const double w = options_.width > 0 ? options_.width : -1;
  const double h = options_.height > 0 ? options_.height : -1;
  // Every frame is made once; stepping only shows another one.
  for (std::size_t i = 0; i < count; ++i) {
    auto image = display.newSprite(this, *sheet, options_.startFrame + i, w, h);
    if (!image) continue;
    image->isVisible = i == 0;
    frames_.push_back(image);
  }
}

DisplayObject* Spinner::picture() const { return frames_.empty() ? nullptr : frames_[current_].get(); }

void Spinner::start() {
  if (timer_ || frames_.empty()) return;
  const double every = options_.incrementEvery > 0 ? options_.incrementEvery : Loop::kFrameMs;
  // The timer holds a weak pointer, so it doesn't keep the spinner alive; the loop is captured
  // separately because the cancel must work once the spinner is gone.
  timer_ = loop_.performWithDelay(
      every,
      [weak = widgets::weakOf(*this), &loop = loop_](const TimerEvent& e) {
        auto self = widgets::liveOrNull(weak);
        if (!self) {
          loop.cancel(e.id);  // the spinner went with its screen
          return;
        }
        self->advance();
      },
      0);
}

void Spinner::stop() {
  if (!timer_) return;
  loop_.cancel(timer_);
  timer_ = 0;
}

void Spinner::advance() {
  if (frames_.size() == 1) {
    // 350 plus a step of 30 becomes 20, so the angle stays small however long it turns.
    frames_[0]->rotation = std::fmod(frames_[0]->rotation + options_.deltaAngle, 360.0);
    return;
  }
  frames_[current_]->isVisible = false;
  current_ = (current_ + 1) % frames_.size();
  frames_[current_]->isVisible = true;
}

}  // namespace engine
