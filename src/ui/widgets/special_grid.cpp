/*
 * Lays out one group per list entry in a grid and fills it from a shared template. init() creates
 * the cells and their fillers, after which refresh() and the getters reach them by cell number,
 * counted from 1. Taps pass through tapped(), which limits their rate before calling the owner.
 * destroy() takes everything down and also runs from the destructor.
 */
#include "ui/widgets/special_grid.hpp"

#include <cmath>

#include "engine/app.hpp"
#include "ui/layout/screens.hpp"
#include "ui/layout/ui_kit.hpp"
#include "ui/widgets/widget_values.hpp"

namespace vantrel {

std::shared_ptr<SpecialGrid> SpecialGrid::create(const UiContext& ui, const Value& frame, Value* frames,
                                                 engine::Group* group) {
  std::shared_ptr<SpecialGrid> self(new SpecialGrid(ui));
  self->frame_ = frame.is_object() ? frame : Value::object();
  self->frames_ = frames;
  if (group) self->masterGroup_ = std::static_pointer_cast<engine::Group>(group->shared_from_this());
  self->lastClick_ = ui.app.loop().now();
  return self;
}

SpecialGrid::~SpecialGrid() { destroy(); }

SpecialGrid::Position SpecialGrid::getElementPosition(int i) const {
  const int lineSize = std::max(1, static_cast<int>(widgetValues::number(frame_, "line_size").value_or(1)));
  const double w = widgetValues::number(frame_, "line_w").value_or(0);
  const double h = widgetValues::number(frame_, "line_h").value_or(0);
  // The integer division gives the row and the remainder the column. With line_size 3, line_w 100
  // and line_h 80, cell 5 has column 1 and row 1, so it sits at (100, 80).
  return {((i - 1) % lineSize) * w, std::floor((i - 1) / lineSize) * h};
}

void SpecialGrid::init(const Value& list) {
  processFrame(ui_, frame_, list, frames_ ? *frames_ : Value::array());
  auto group = uiKit::createGroup(ui_, frame_, masterGroup_.get());
  group_ = group;
  if (!list.is_array()) return;
  // Cells hold the grid weakly, so a listener neither keeps it alive nor calls into it once it is
  // gone.
  std::weak_ptr<SpecialGrid> weak = weak_from_this();
  for (std::size_t k = 0; k < list.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    auto cell = engine::Group::create();
    const Position p = getElementPosition(i);
    cell->x = p.x;
    cell->y = p.y;
    group->insert(cell);
    cell->addTapListener([weak, i](const engine::TapEvent& event) {
      if (auto s = weak.lock()) s->tapped(i, event);
      return false;  // what lies beneath hears it too
    });
    auto filler = std::make_unique<SceneFiller>(ui_, frames_, cell.get());
    filler->createElements(list[k]);
    elements_[i] = std::move(filler);
    groups_[i] = cell;
  }
}

void SpecialGrid::tapped(int i, const engine::TapEvent& event) {
  const double now = ui_.app.loop().now();
  // A dropped tap leaves lastClick_ alone and so does not lengthen the wait: after one accepted at
  // 1000, a tap at 1500 is dropped and one at 1501 passes.
  if (now - lastClick_ <= kClickTimer || !clickCallback_) return;
  lastClick_ = now;
  // The copy keeps the running function alive if it calls onClick() to replace itself.
  auto callback = clickCallback_;
  callback(i, event);
}

double SpecialGrid::getBottom() const {
  const int n = getNumberElements();
  const double groupY = group_ ? group_->y : 0;
  // This is the origin of the last cell's row, not its lower edge: five cells in rows of three
  // with line_h 80 give the group's y plus 80.
  return n > 0 ? getElementPosition(n).y + groupY : groupY;
}

engine::Group* SpecialGrid::getRow(int i) const {
  auto it = groups_.find(i);
  return it != groups_.end() ? it->second.get() : nullptr;
}

engine::DisplayObject* SpecialGrid::getElement(int i, const std::string& name) const {
  auto it = elements_.find(i);
  return it != elements_.end() ? it->second->getElement(name) : nullptr;
}

Element* SpecialGrid::getElementClass(int i, const std::string& name) const {
  auto it = elements_.find(i);
  return it != elements_.end() ? it->second->getElementClass(name) : nullptr;
}

void SpecialGrid::refresh(const Value& list) {
  if (!list.is_array()) return;
  for (auto& [i, filler] : elements_) {
    // Cells past the end of a shorter list keep what they show, and surplus entries create no new
    // cells.
    if (static_cast<std::size_t>(i - 1) < list.size()) filler->refresh(list[i - 1]);
  }
}

bool SpecialGrid::destroy() {
  if (destroyed_) return false;
  destroyed_ = true;
  for (auto& [i, filler] : elements_) filler->destroy();
  elements_.clear();
  for (auto& [i, g] : groups_) {
    if (auto* cell = g.get()) cell->removeSelf();
  }
  groups_.clear();
  if (auto* g = group_.get()) g->removeSelf();
  return true;
}

}  // namespace vantrel
