/*
 * Shows a list of items, optionally split by category headers, in the engine's table view. init()
 * inserts the rows with little more than numbers and flags in their params, and the view's render
 * event later leads to render(), which fills a row from a private copy of the template. Touches
 * come back through touch(), which limits their rate and reports the row's id. Items and headers
 * are both numbered from 1, so their renderings are kept in separate maps.
 */
#include "ui/widgets/table_list.hpp"

#include "engine/app.hpp"
#include "ui/layout/screens.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

namespace {

// The position (from 1) of the category starting at item id, or 0.
int categoryAt(const Value& categories, int id) {
  // Each category's "id" is the number of its first item: with ids 1 and 4, item 4 gives 2 and
  // item 3 gives 0. If two categories share an id, the first wins.
  if (!categories.is_array()) return 0;
  for (std::size_t c = 0; c < categories.size(); ++c) {
    if (widgetValues::number(categories[c], "id") == static_cast<double>(id)) return static_cast<int>(c) + 1;
  }
  return 0;
}

}  // namespace

std::shared_ptr<TableList> TableList::create(const UiContext& ui, const Value& frame, const Value& frames,
                                             engine::Group* group) {
  std::shared_ptr<TableList> self(new TableList(ui));
  self->frame_ = frame.is_object() ? frame : Value::object();
  self->frames_ = frames.is_array() ? frames : Value::array();
  if (group) self->group_ = std::static_pointer_cast<engine::Group>(group->shared_from_this());
  self->lastClick_ = ui.app.loop().now();
  return self;
}

TableList::~TableList() { destroy(); }

engine::TableView* TableList::init(const Value& info, const Value& categories) {
  info_ = info.is_array() ? info : Value::array();
  categories_ = categories.is_array() ? categories : Value();
  // This runs before the options are read, so they are taken from the processed frame.
  processFrame(ui_, frame_, info_, frames_);
  const Value& f = frame_;
  const double rowHeight = widgetValues::number(f, "rowHeight").value_or(40);
  const std::size_t nCategories = categories_.is_array() ? categories_.size() : 0;
  double height = widgetValues::number(f, "h").value_or(0);
  if (presentAndNotFalse(f, "fullHeight")) {
    // Six items of 40 with two headers of categories_h 30 come to 240 + 20 + 60 = 320.
    height = rowHeight * static_cast<double>(info_.size()) + 20;
    if (nCategories > 0)
      height += widgetValues::number(f, "categories_h").value_or(0) * static_cast<double>(nCategories);
  }
  engine::TableViewOptions o;
  o.name = widgetValues::text(f, "_name");
  o.x = widgetValues::number(f, "x").value_or(0);
  o.y = widgetValues::number(f, "y").value_or(0);
  o.height = height;
  // A placement replaces both y and height, overriding even fullHeight, so it has to come after
  // them.
  if (placement_) o.y = placement_->first, o.height = placement_->second;
  if (auto w = widgetValues::number(f, "w")) o.width = *w;
  if (auto v = widgetValues::number(f, "anchorX")) o.anchorX = *v;
  if (auto v = widgetValues::number(f, "anchorY")) o.anchorY = *v;
  o.isLocked = presentAndNotFalse(f, "isLocked");
  // Only an explicit false shows the background or the scroll bar; a missing key hides them.
  o.hideBackground = !(field(f, "hideBackground") == false);
  o.hideScrollBar = !(field(f, "hideScrollBar") == false);
  o.topPadding = widgetValues::number(f, "topPadding").value_or(0);
  o.bottomPadding = widgetValues::number(f, "bottomPadding").value_or(0);
  o.maxVelocity = widgetValues::number(f, "maxVelocity").value_or(1);
  if (field(f, "isBounceEnabled").is_boolean()) o.isBounceEnabled = f["isBounceEnabled"].get<bool>();
  o.rowTouchDelay = widgetValues::number(f, "rowTouchDelay").value_or(1);
  std::weak_ptr<TableList> weak = weak_from_this();
  o.onRowRender = [weak](const engine::RowRenderEvent& e) {
    if (auto s = weak.lock()) s->render(e);
  };
  o.onRowTouch = [weak](const engine::RowTouchEvent& e) {
    if (auto s = weak.lock()) s->touch(e);
  };
  o.listener = [weak](const engine::ScrollEvent& e) {
    auto s = weak.lock();
    if (!s) return;
    // A locked table hands its drags to the enclosing group if that can take focus. The scroll
    // callback below is called either way.
    if (e.phase == "moved" && presentAndNotFalse(s->frame_, "isLocked")) {
      if (auto* g = s->group_.get(); g && g->takeFocus) g->takeFocus(e.touch);
    }
    if (s->onScrollCallback_) s->onScrollCallback_(e);
  };
  auto view = engine::TableView::create(ui_.app, group_.get(), o);
  // RichButton::takeFocus() looks for this mark on its parent before passing a touch on.
  view->fields["_type"] = "tableview";
  tableView_ = view;

  const double headerHeight = widgetValues::number(f, "categories_h").value_or(40);
  int category = 0;
  const int n = static_cast<int>(info_.size());
  // A header goes in just before the item that opens its category. Six items with categories at 1
  // and 4 make eight rows, and items 3 and 6 are marked isEnd.
  for (int id = 1; id <= n; ++id) {
    const int opens = categoryAt(categories_, id);
    if (opens) {
      category = opens;
      engine::RowOptions header;
      header.rowHeight = headerHeight;
      header.rowColorDefault = header.rowColorOver = {1, 1, 1, 0};
      header.lineColor = {0, 0, 0, 0};
      header.params = {{"id", opens}, {"isCategory", true}};
      view->insertRow(header);
    }
    const bool isEnd = id == n || categoryAt(categories_, id + 1) != 0;
    insertItem(id, category, opens != 0, isEnd, rowHeight);
  }
  lastCategory_ = category;
  return view.get();
}

void TableList::insertItem(int id, int category, bool isStart, bool isEnd, double height) {
  auto* view = tableView_.get();
  if (!view) return;
  engine::RowOptions row;
  row.rowHeight = height;
  row.rowColorDefault = row.rowColorOver = {1, 1, 1, 0};
  row.lineColor = {0.4, 0, 0, 0};
  // id must lie within 1 and the size of info_, which is why callers fill info_ before inserting.
  row.params = {{"info", info_[id - 1]}, {"id", id}, {"isStart", isStart}, {"isEnd", isEnd}, {"category", category}};
  view->insertRow(row);
}

void TableList::addRow(const Value& data, std::optional<double> rowHeight) {
  // The push comes first because the new item's id is the size after it.
  info_.push_back(data);
  const int id = static_cast<int>(info_.size());
  const int opens = categoryAt(categories_, id);
  if (opens) lastCategory_ = opens;
  insertItem(id, opens ? opens : 0, opens != 0, true,
             rowHeight.value_or(widgetValues::number(frame_, "rowHeight").value_or(40)));
}

void TableList::render(const engine::RowRenderEvent& event) {
  if (!event.row || !event.view) return;
  const Value& params = event.row->options.params;
  const bool header = presentAndNotFalse(params, "isCategory");
  const int id = static_cast<int>(widgetValues::number(params, "id").value_or(0));
  Value data = Value::object();
  if (header && categories_.is_array() && id >= 1 && static_cast<std::size_t>(id) <= categories_.size()) {
    data = categories_[id - 1];
  } else if (!header && id >= 1 && static_cast<std::size_t>(id) <= info_.size()) {
    data = info_[id - 1];
  }
  Rendered r;
  // The copy is needed because the `_ignore` marks differ between header and item rows and must
  // not reach frames_. It lives on the heap so the filler's pointer to it stays valid when r is
  // moved into its slot.
  r.frames = std::make_unique<Value>(frames_);
  for (auto& f : *r.frames) {
    if (f.is_object() && presentAndNotFalse(f, "_isCategory") != header) f["_ignore"] = true;
  }
  r.filler = std::make_unique<SceneFiller>(ui_, r.frames.get(), event.view);
  r.filler->createElements(data);
  auto& slot = (header ? headers_ : items_)[id];
  if (slot.filler) slot.filler->destroy();  // the earlier rendering's objects left with its row
  slot = std::move(r);
}

void TableList::touch(const engine::RowTouchEvent& event) {
  if (event.phase != "release" || !event.row) return;
  // Header rows are not filtered out here: their id is the category's number, and isCategory in
  // the row's params tells them apart from items.
  const int id = static_cast<int>(widgetValues::number(event.row->options.params, "id").value_or(0));
  const double now = ui_.app.loop().now();
  if (now - lastClick_ <= kClickTimer || !clickCallback_) return;
  lastClick_ = now;
  auto callback = clickCallback_;
  callback(id, event);
}

SceneFiller* TableList::itemFiller(int id) const {
  auto it = items_.find(id);
  return it != items_.end() ? it->second.filler.get() : nullptr;
}

SceneFiller* TableList::headerFiller(int category) const {
  auto it = headers_.find(category);
  return it != headers_.end() ? it->second.filler.get() : nullptr;
}

void TableList::destroy() {
  if (auto* view = tableView_.get()) view->removeSelf();
  // Clearing the handle and both maps makes a second call harmless, which matters because the
  // destructor calls this again.
  tableView_ = {};
  for (auto* m : {&items_, &headers_}) {
    for (auto& [id, r] : *m) {
      if (r.filler) r.filler->destroy();
    }
    m->clear();
  }
}

}  // namespace vantrel
