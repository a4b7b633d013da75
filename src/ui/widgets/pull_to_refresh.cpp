/*
 * Starts a refresh when a scroll view is pulled past a threshold and settles the view once the
 * work is reported done. init() hooks the entry's scroll handler and fills its container with the
 * screen's elements. onScroll() decides when to call refresh(), which starts the spinners and
 * hands the callback a done function; that function or cancel() leads to postRefresh().
 * refreshing_ is mirrored into the optional appRefreshing flag, so it must be changed through
 * setRefreshing().
 */
#include "ui/widgets/pull_to_refresh.hpp"

#include "core/log.hpp"
#include "engine/app.hpp"
#include "ui/layout/screens.hpp"
#include "ui/widgets/spinner_widget.hpp"

namespace vantrel {

std::shared_ptr<PullToRefresh> PullToRefresh::create(const UiContext& ui, GroupEntry& entry, Options options,
                                                     Callback callback) {
  std::shared_ptr<PullToRefresh> self(new PullToRefresh(ui, entry, std::move(options), std::move(callback)));
  self->init();
  std::weak_ptr<PullToRefresh> weak = self;
  ui.app.loop().performWithDelay(100, [weak] {
    auto s = weak.lock();
    if (auto* v = s ? s->scrollview_.get() : nullptr)
      v->scrollToPosition(std::nullopt, 0, 0, s->options_.startTransition);
  });
  return self;
}

PullToRefresh::PullToRefresh(const UiContext& ui, GroupEntry& entry, Options options, Callback callback)
    : ui_(ui), entry_(entry), scrollview_(entry.scroll), options_(std::move(options)), callback_(std::move(callback)) {
  // Counts creation as a cancel, so pulls in the first kCancelIgnoreMs are ignored.
  lastCancel_ = ui_.app.loop().now();
}

PullToRefresh::~PullToRefresh() {
  // The flag behind appRefreshing lives outside this object and would otherwise stay on after it.
  if (refreshing_) setRefreshing(false);
}

void PullToRefresh::setRefreshing(bool on) {
  refreshing_ = on;
  if (options_.appRefreshing) *options_.appRefreshing = on;
}

void PullToRefresh::init() {
  canceled_ = false;
  setRefreshing(false);
  needToReload_ = false;
  std::weak_ptr<PullToRefresh> weak = weak_from_this();
  entry_.onScroll = [weak](const engine::ScrollEvent& event) {
    if (auto s = weak.lock()) s->onScroll(event);
  };
  engine::ScrollView* view = scrollview_.get();
  layout_ = ui_.screens.getFrameGroup(options_.screenName);
  // The scroll handler is already in place, so without a layout pulling still refreshes, just with
  // no elements to spin.
  if (!view || !layout_) return;
  sceneFiller_ = std::make_unique<SceneFiller>(ui_, layout_, entry_.container());
  sceneFiller_->createElements(Value::object());
}

void PullToRefresh::onScroll(const engine::ScrollEvent& event) {
  engine::ScrollView* view = scrollview_.get();
  if (!view || refreshing_) return;
  const double y = view->contentPosition().y;
  // This drops events while the content is pulled down; those at y 0 or less still pass, so a drag
  // can begin normally.
  if (y > 0 && (canceled_ || ui_.app.loop().now() - lastCancel_ < kCancelIgnoreMs)) return;
  if (event.phase == "began") {
    needToReload_ = false;
  } else if (event.phase == "moved") {
    // The mark stays until the next drag begins: with a threshold of 80, pulling to 90 and back to
    // 40 still refreshes on release.
    if (y > options_.refreshThreshold) needToReload_ = true;
  } else if (event.phase == "ended") {
    if (needToReload_) refresh();
  } else if (event.phase.empty() && event.direction == "down" && y > options_.refreshThreshold) {
    refresh();
  }
}

void PullToRefresh::spinners(bool start) {
  if (!sceneFiller_) return;
  for (auto& [name, element] : sceneFiller_->elements) {
    if (auto* s = dynamic_cast<SpinnerWidget*>(element.widget.get())) start ? s->start() : s->stop();
  }
}

void PullToRefresh::refresh() {
  spinners(true);
  // The state first: a callback that is done at once must find the refresh under way.
  scrollUp();
  const unsigned run = ++run_;
  std::weak_ptr<PullToRefresh> weak = weak_from_this();
  auto done = [weak, run] {
    auto s = weak.lock();
    // The run number rejects a done kept from an earlier refresh. A second call for the same run
    // finds refreshing_ off and does nothing.
    if (!s || s->canceled_ || s->run_ != run || !s->refreshing_) return;
    s->postRefresh();
  };
  if (callback_) {
    // The copy keeps the function alive while it runs, even if it leads to this object's end.
    auto callback = callback_;
    callback(done);
  }
}

// Sets the state of a running refresh and moves nothing on screen.
void PullToRefresh::scrollUp() {
  canceled_ = false;
  setRefreshing(true);
  needToReload_ = false;
}

void PullToRefresh::cancel() {
  // Set before postRefresh() so that it takes its cancel branch. That branch clears the mark
  // again, leaving lastCancel_ to hold off new pulls.
  canceled_ = true;
  lastCancel_ = ui_.app.loop().now();
  ui_.log.write("PULLTOREFRESH", "cancel", 1);
  postRefresh();
}

void PullToRefresh::keepUp() {
  engine::ScrollView* view = scrollview_.get();
  if (!view || !refreshing_ || canceled_) return;
  if (view->contentPosition().y < 0) {
    setRefreshing(false);
    return;
  }
  std::weak_ptr<PullToRefresh> weak = weak_from_this();
  // Each finished scroll calls keepUp() again, which holds the view at the refreshing position
  // until the refresh ends or the content is scrolled above 0.
  view->scrollToPosition(std::nullopt, options_.refreshingPosition, kScrollTime, options_.endTransition, [weak] {
    if (auto s = weak.lock()) s->keepUp();
  });
}

void PullToRefresh::goNeutral(std::function<void()> onDone, double time) {
  engine::ScrollView* view = scrollview_.get();
  if (!view) return;
  goingNeutral_ = true;
  std::weak_ptr<PullToRefresh> weak = weak_from_this();
  view->scrollToPosition(std::nullopt, options_.neutralPosition, time, options_.endTransition, [weak, onDone] {
    if (auto s = weak.lock()) s->goingNeutral_ = false;
    // onDone runs even if this object has gone by then, but not when there was no view to scroll.
    if (onDone) onDone();
  });
}

void PullToRefresh::destroyContent() {
  if (sceneFiller_) sceneFiller_->destroy();
  sceneFiller_.reset();
}

void PullToRefresh::postRefresh() {
  // A cancelled or idle end leaves the scroll position alone and drops the elements after 500 ms.
  // A normal end keeps them for the next pull, stops the spinners and scrolls back to neutral.
  if (!refreshing_ || canceled_) {
    canceled_ = false;
    setRefreshing(false);
    std::weak_ptr<PullToRefresh> weak = weak_from_this();
    ui_.app.loop().performWithDelay(500, [weak] {
      if (auto s = weak.lock()) s->destroyContent();
    });
    return;
  }
  setRefreshing(false);
  canceled_ = false;
  spinners(false);
  if (auto* view = scrollview_.get()) {
    view->setTopPadding(0);
    view->scrollToPosition(std::nullopt, options_.neutralPosition, kScrollTime, options_.endTransition);
  }
}

}  // namespace vantrel
