/*
 * Keeps a scrolling list in which rows own display objects only while they are inside the
 * viewport. Adding or deleting a row stacks the rows again and posts one deferred update, while
 * scrolling updates at once; both end in updateRows, which renders rows that came into view and
 * releases those that left. A released row keeps its options and is drawn again, with the
 * onRowRender callback, when it returns. Row touches pass through the shared touch_ state, which
 * follows one touch on one row from its start to its end.
 */
#include "engine/widgets/table_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/input/touch_input.hpp"
#include "widget_support.hpp"

namespace engine {

TableView::TableView(const WidgetContext& context, const TableViewOptions& options)
    : ScrollView(context, options), tableOptions_(options) {}

std::shared_ptr<TableView> TableView::create(const WidgetContext& context, Group* parent,
                                             const TableViewOptions& options) {
  std::shared_ptr<TableView> table(new TableView(context, options));
  (parent ? *parent : context.display.stage()).insert(table);
  table->build();
  return table;
}

void TableView::insertRow(const RowOptions& options) {
  auto row = std::make_unique<TableRow>();
  row->index = rows_.size();
  row->options = options;
  if (row->options.params.is_null()) row->options.params = Json::object();
  rows_.push_back(std::move(row));
  relayout();
  scheduleUpdate();
}

bool TableView::deleteRow(std::size_t index) {
  if (index >= rows_.size()) return false;
  // The view and a touch on the row must go before erase frees the TableRow, since touch_ and the
  // press timer hold raw pointers to it.
  release(*rows_[index]);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  relayout();
  scheduleUpdate();
  return true;
}

void TableView::deleteAllRows() {
  for (auto& row : rows_) release(*row);
  rows_.clear();
  relayout();
}

Group* TableView::getRowAtIndex(std::size_t index) const {
  return index < rows_.size() ? rows_[index]->view.get() : nullptr;
}

void TableView::scrollToIndex(std::size_t index, double timeMs, std::function<void()> onComplete) {
  if (index >= rows_.size()) return;
  // The content's y runs from topPadding down to lowest. With no padding, a view of 400 and
  // content of 1000, lowest is -600, so a row at 800 stops at -600 rather than leaving blank space
  // below. Content of 300 gives min(0, 100) = 0 and stays at the top.
  const double lowest = std::min(topPadding(), viewHeight() - bottomPadding() - scrollHeight());
  const double target = std::clamp(topPadding() - rows_[index]->y, lowest, topPadding());
  scrollToPosition(std::nullopt, target, timeMs, easing::outQuad, std::move(onComplete));
}

void TableView::reloadData() {
  for (auto& row : rows_) release(*row);
  updateRows();
}

void TableView::relayout() {
  double y = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    TableRow& row = *rows_[i];
    row.index = i;
    row.y = y;
    if (Group* view = row.view.get()) view->y = y;
    y += row.options.rowHeight;
  }
  // An empty table must not fall back to measuring its content.
  setScrollHeight(std::max(y, 1e-9));
}

void TableView::scheduleUpdate() {
  // Inserting 100 rows in a loop posts one update; the flag is cleared just before that update
  // runs, so a callback that inserts rows can post another.
  if (updateScheduled_) return;
  updateScheduled_ = true;
  context().loop.post([weak = widgets::weakOf(*this)] {
    auto self = std::static_pointer_cast<TableView>(widgets::liveOrNull(weak));
    if (!self) return;
    self->updateScheduled_ = false;
    self->updateRows();
  });
}

void TableView::contentMoved() { updateRows(); }

bool TableView::inView(const TableRow& row) const {
  const double top = contentPosition().y + row.y;
  const double bottom = top + row.options.rowHeight;
  // Both tests are strict: a row whose bottom is exactly at 0 or whose top is exactly at
  // viewHeight() counts as out.
  return bottom > 0 && top < viewHeight();
}

void TableView::updateRows() {
  // Rows may be deleted by a render callback: walk by index and re-check.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    TableRow& row = *rows_[i];
    const bool shown = static_cast<bool>(row.view);
    if (inView(row) && !shown)
      render(row);
    else if (!inView(row) && shown)
      release(row);
  }
}

void TableView::render(TableRow& row) {
  Display& display = context().display;
  auto view = display.newGroup(&content());
  view->y = row.y;
  // Set before painting and before the callback: paintRow reads row.view, and a nested updateRows
  // must see the row as already shown.
  row.view = view;
  const double w = viewWidth(), h = row.options.rowHeight;
  // The background has to be the first child, because paintRow colours childAt(0).
  auto background = display.newRect(view.get(), 0, 0, w, h);
  background->anchorX = background->anchorY = 0;
  background->isHitTestable = true;  // a transparent row still takes touches
  background->name = "rowBackground";
  if (!tableOptions_.noLines) {
    auto line = display.newRect(view.get(), 0, h - 1, w, 1);
    line->anchorX = line->anchorY = 0;
    line->fill = row.options.lineColor;
    line->name = "rowLine";
  }
  paintRow(row, false);
  TableRow* const target = &row;
  view->addTouchListener([this, target](const TouchEvent& e) { return onRowTouch(target, e); });
  ++row.renderCount;
  if (tableOptions_.onRowRender) {
    const RowRenderEvent event{this, &row, view.get()};
    // Nothing here may use row after the callback, which can delete it.
    context().loop.guard([&] { tableOptions_.onRowRender(event); }, "onRowRender");
  }
}

void TableView::release(TableRow& row) {
  if (touch_.row == &row) {
    context().loop.cancel(touch_.pressTimer);
    touch_ = {};
  }
  if (auto view = row.view.lock()) view->removeSelf();
  row.view = {};
}

void TableView::paintRow(TableRow& row, bool pressed) {
  Group* view = row.view.get();
  if (!view || view->numChildren() == 0) return;
  view->childAt(0)->fill = pressed ? row.options.rowColorOver : row.options.rowColorDefault;
}

bool TableView::onRowTouch(TableRow* row, const TouchEvent& touch) {
  // The pointer may belong to a deleted row, so it is compared by address and dereferenced only
  // once it is found in rows_.
  if (std::none_of(rows_.begin(), rows_.end(), [&](const auto& r) { return r.get() == row; }) || !row->view)
    return true;
  const auto keep = shared_from_this();
  TouchInput& input = context().input;
  const auto tell = [&](const std::string& phase) {
    if (!tableOptions_.onRowTouch) return;
    RowTouchEvent event{phase, this, row, touch};
    tableOptions_.onRowTouch(event);
  };
  const auto press = [this, row, tell] {
    touch_.pressed = true;
    paintRow(*row, true);
    tell("press");
  };

  if (touch.phase == "began") {
    context().loop.cancel(touch_.pressTimer);
    touch_ = {row, touch.id, false, touch.x, touch.y, 0};
    input.setFocus(row->view.get(), touch.id);
    if (tableOptions_.rowTouchDelay <= 0) {
      press();
    } else {
      touch_.pressTimer =
          context().loop.performWithDelay(tableOptions_.rowTouchDelay, [weak = widgets::weakOf(*this), row] {
            auto self = std::static_pointer_cast<TableView>(widgets::liveOrNull(weak));
            if (!self || self->touch_.row != row || self->touch_.pressed) return;
            self->touch_.pressed = true;
            self->paintRow(*row, true);
            if (self->tableOptions_.onRowTouch) {
              RowTouchEvent event{"press", self.get(), row, {}};
              self->tableOptions_.onRowTouch(event);
            }
          });
    }
    return true;
  }
  if (touch_.row != row || touch_.id != touch.id) return true;

  if (touch.phase == "moved") {
    // Strictly more than the limit: with dragDistance 10, a move of 6 and 8 stays a row touch,
    // while 6 and 9 (about 10.8) hands the touch to the table.
    if (std::hypot(touch.x - touch_.xStart, touch.y - touch_.yStart) > tableOptions_.dragDistance) {
      input.takeFocus(*this, touch);  // the row hears "cancelled" next
    }
    return true;
  }
  const bool wasPressed = touch_.pressed;
  context().loop.cancel(touch_.pressTimer);
  // Cleared before the listeners run, so they can delete rows or reload without meeting a
  // half-finished touch; wasPressed keeps the one value still needed.
  touch_ = {};
  paintRow(*row, false);
  if (input.focus(touch.id) == row->view.get()) input.setFocus(nullptr, touch.id);
  if (touch.phase == "ended") {
    if (!wasPressed) tell("press");  // a quick tap still presses before it releases
    // The press listener may have deleted the row, so it is searched for again by address.
    const bool stillThere = std::any_of(rows_.begin(), rows_.end(), [&](const auto& r) { return r.get() == row; });
    if (stillThere) tell("release");
  } else if (wasPressed) {
    tell("cancelled");
  }
  return true;
}

}  // namespace engine
