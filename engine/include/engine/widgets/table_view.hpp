#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/io/json.hpp"
#include "engine/widgets/scroll_view.hpp"

namespace engine {

class TableView;

struct RowOptions {
  double rowHeight = 40;
  bool isCategory = false;  // a header row: its own colours, otherwise a row like any other
  Color rowColorDefault{1, 1, 1, 1};
  Color rowColorOver{0.118, 0.565, 1, 1};
  Color lineColor{0.863, 0.863, 0.863, 1};
  Json params = Json::object();
};

struct TableRow {
  std::size_t index = 0;  // from 0, in table order
  double y = 0;           // top of the row in the content
  RowOptions options;
  // The row's group while it is in view; gone once it leaves.
  Handle<Group> view;
  int renderCount = 0;
};

struct RowRenderEvent {
  TableView* target = nullptr;
  TableRow* row = nullptr;
  Group* view = nullptr;  // draw the row's content here; (0, 0) is its top-left
};

// phase "press", "release" or "cancelled" (the touch turned into a drag or was taken away).
struct RowTouchEvent {
  std::string phase;
  TableView* target = nullptr;
  TableRow* row = nullptr;
  TouchEvent touch;
};

struct TableViewOptions : ScrollViewOptions {
  TableViewOptions() { horizontalScrollDisabled = true; }
  // ms a touched row waits before it shows as pressed.
  double rowTouchDelay = 110;
  // Finger travel (content units) after which a row touch becomes a scroll.
  double dragDistance = 10;
  bool noLines = false;
  std::function<void(const RowRenderEvent&)> onRowRender;
  std::function<void(const RowTouchEvent&)> onRowTouch;
};

// A vertical list of rows over a scroll view. Rows are rendered lazily: a
// row's group is built and onRowRender called when it comes into view
// (checked once a frame), and the group is removed when it leaves; a row that
// comes back is rendered again.
class TableView : public ScrollView {
 public:
  static std::shared_ptr<TableView> create(const WidgetContext& context, Group* parent,
                                           const TableViewOptions& options);

  void insertRow(const RowOptions& row);
  // Later rows move up; a rendered row's group goes.
  bool deleteRow(std::size_t index);
  void deleteAllRows();
  std::size_t getNumRows() const { return rows_.size(); }
  const TableRow* row(std::size_t index) const { return index < rows_.size() ? rows_[index].get() : nullptr; }
  // The row's group when it is rendered, else null.
  Group* getRowAtIndex(std::size_t index) const;
  // Brings row index to the top of the view (within the scroll limits).
  void scrollToIndex(std::size_t index, double timeMs = 400, std::function<void()> onComplete = {});
  // Renders every row in view again.
  void reloadData();

  const TableViewOptions& tableOptions() const { return tableOptions_; }

 protected:
  void contentMoved() override;

 private:
  TableView(const WidgetContext& context, const TableViewOptions& options);
  void relayout();
  void scheduleUpdate();
  void updateRows();
  void render(TableRow& row);
  void release(TableRow& row);
  bool onRowTouch(TableRow* row, const TouchEvent& touch);
  void paintRow(TableRow& row, bool pressed);
  bool inView(const TableRow& row) const;

  TableViewOptions tableOptions_;
  std::vector<std::unique_ptr<TableRow>> rows_;
  bool updateScheduled_ = false;

  struct RowTouch {
    TableRow* row = nullptr;
    int id = 0;
    bool pressed = false;
    double xStart = 0, yStart = 0;
    TimerId pressTimer = 0;
  };
  RowTouch touch_;
};

}  // namespace engine
