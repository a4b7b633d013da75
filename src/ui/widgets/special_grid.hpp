#pragma once

#include <functional>
#include <map>
#include <memory>

#include "engine/display/display_object.hpp"
#include "ui/layout/scene_filler.hpp"

namespace vantrel {

// Cells from one template in rows of `line_size`, `line_w` by `line_h` apart;
// taps closer than 500 ms to the last accepted one (or to creation) are dropped.
class SpecialGrid : public std::enable_shared_from_this<SpecialGrid> {
 public:
  static constexpr double kClickTimer = 500;
  struct Position {
    double x = 0, y = 0;
  };
  using ClickCallback = std::function<void(int cell, const engine::TapEvent&)>;

  // frames: the cell template; it must outlive the grid.
  static std::shared_ptr<SpecialGrid> create(const UiContext& ui, const Value& frame, Value* frames,
                                             engine::Group* group);
  ~SpecialGrid();
  SpecialGrid(const SpecialGrid&) = delete;
  SpecialGrid& operator=(const SpecialGrid&) = delete;

  void init(const Value& list);
  double getBottom() const;
  int getNumberElements() const { return static_cast<int>(elements_.size()); }
  Position getElementPosition(int i) const;  // i from 1
  engine::Group* getRow(int i) const;
  engine::DisplayObject* getElement(int i, const std::string& name) const;
  Element* getElementClass(int i, const std::string& name) const;
  void refresh(const Value& list);
  bool destroy();
  void onClick(ClickCallback callback) { clickCallback_ = std::move(callback); }
  engine::Group* element() const { return group_.get(); }

 private:
  explicit SpecialGrid(const UiContext& ui) : ui_(ui) {}
  void tapped(int i, const engine::TapEvent& event);

  UiContext ui_;
  Value frame_;
  Value* frames_ = nullptr;
  engine::Handle<engine::Group> masterGroup_, group_;
  std::map<int, std::unique_ptr<SceneFiller>> elements_;
  std::map<int, engine::Handle<engine::Group>> groups_;
  double lastClick_ = 0;
  ClickCallback clickCallback_;
  bool destroyed_ = false;
};

}  // namespace vantrel
