#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "engine/widgets/table_view.hpp"
#include "ui/layout/scene_filler.hpp"

namespace vantrel {

// A lazily rendered list of rows built from one template, with optional
// category header rows. Releases closer than 500 ms to the last accepted one
// (or to creation) are dropped. Positions and category numbers count from 1.
class TableList : public std::enable_shared_from_this<TableList> {
 public:
  static constexpr double kClickTimer = 500;
  using ClickCallback = std::function<void(int id, const engine::RowTouchEvent&)>;

  // frames: the row template (frames marked `_isCategory` draw header rows).
  static std::shared_ptr<TableList> create(const UiContext& ui, const Value& frame, const Value& frames,
                                           engine::Group* group);
  ~TableList();
  TableList(const TableList&) = delete;
  TableList& operator=(const TableList&) = delete;

  // Before init: a placement that wins over the frame's.
  void place(double y, double height) { placement_ = std::make_pair(y, height); }
  engine::TableView* init(const Value& info, const Value& categories = Value());
  void addRow(const Value& data, std::optional<double> rowHeight = std::nullopt);
  void onScroll(std::function<void(const engine::ScrollEvent&)> callback) { onScrollCallback_ = std::move(callback); }
  void onClick(ClickCallback callback) { clickCallback_ = std::move(callback); }
  void destroy();

  engine::TableView* tableView() const { return tableView_.get(); }
  const Value& frame() const { return frame_; }
  // The filler of an item row's (or a header row's) latest rendering.
  SceneFiller* itemFiller(int id) const;
  SceneFiller* headerFiller(int category) const;

 private:
  struct Rendered {
    std::unique_ptr<Value> frames;  // the filler holds a pointer to it
    std::unique_ptr<SceneFiller> filler;
  };
  explicit TableList(const UiContext& ui) : ui_(ui) {}
  void render(const engine::RowRenderEvent& event);
  void touch(const engine::RowTouchEvent& event);
  void insertItem(int id, int category, bool isStart, bool isEnd, double height);

  UiContext ui_;
  Value frame_, frames_;
  engine::Handle<engine::Group> group_;
  Value info_ = Value::array(), categories_;
  engine::Handle<engine::TableView> tableView_;
  std::optional<std::pair<double, double>> placement_;
  // Kept apart: header number n and item n must not replace each other's filler.
  std::map<int, Rendered> items_, headers_;
  int lastCategory_ = 0;
  double lastClick_ = 0;
  ClickCallback clickCallback_;
  std::function<void(const engine::ScrollEvent&)> onScrollCallback_;
};

}  // namespace vantrel
