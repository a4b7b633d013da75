/*
 * Builds row lists on a headless display and checks which rows get drawn, where they lie and what
 * touches they report. The render and touch callbacks write into two logs, and the tests advance
 * the virtual clock before reading the first, because rows are drawn by the loop and not during
 * insertion. A row's record lives as long as the row is in the table, while its display group
 * exists only while the row is in view, so the tests look at both separately.
 */
#include "engine/widgets/table_view.hpp"

#include <gmock/gmock.h>

#include "engine/display/shapes.hpp"
#include "widget_fixture.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;

class TableViewTest : public WidgetTest {
 protected:
  // A 320 x 200 list at the top of the screen: five 40-unit rows in view.
  std::shared_ptr<TableView> make(std::size_t rows, double rowTouchDelay = 0) {
    TableViewOptions o;
    o.anchorX = o.anchorY = 0;
    o.width = 320;
    o.height = 200;
    o.rowTouchDelay = rowTouchDelay;
    o.onRowRender = [this](const RowRenderEvent& e) {
      rendered.push_back(e.row->index);
      // Rows draw into their own group; it starts with the background and the line.
      auto mark = harness.display().newRect(e.view, 10, 10, 5, 5);
      mark->name = "mark" + std::to_string(e.row->index);
    };
    // Phase and index are joined into one word, such as press1, so that a single list shows both
    // the order of events and their rows.
    o.onRowTouch = [this](const RowTouchEvent& e) { touches.push_back(e.phase + std::to_string(e.row->index)); };
    auto table = TableView::create(app(), nullptr, o);
    for (std::size_t i = 0; i < rows; ++i) {
      RowOptions row;
      row.params = {{"id", i}};
      table->insertRow(row);
    }
    return table;
  }
  // Empties the log as it returns it, so each check sees just the rows drawn since the previous
  // one.
  std::vector<std::size_t> takeRendered() {
    std::vector<std::size_t> out;
    out.swap(rendered);
    return out;
  }

  std::vector<std::size_t> rendered;
  std::vector<std::string> touches;
};

TEST_F(TableViewTest, RowsRenderWhenTheyComeIntoViewAndAgainWhenTheyComeBack) {
  auto table = make(100);
  EXPECT_TRUE(rendered.empty());  // not from inside insertRow
  harness.advance(20);
  EXPECT_THAT(takeRendered(), ElementsAre(0, 1, 2, 3, 4));
  EXPECT_EQ(table->getNumRows(), 100u);
  // 100 rows of the default 40 units make 4000, counted for undrawn rows too.
  EXPECT_EQ(table->scrollHeight(), 4000);
  EXPECT_NE(table->getRowAtIndex(4), nullptr);
  EXPECT_EQ(table->getRowAtIndex(5), nullptr);

  // The handle does not own the group, so it turns false when the table lets the group go.
  const Handle<Group> first = table->row(0)->view;
  // Row 50 starts at 50 * 40 = 2000, so the 200-unit view then holds rows 50 to 54.
  table->scrollToIndex(50, 0);
  harness.advance(20);
  EXPECT_THAT(takeRendered(), ElementsAre(50, 51, 52, 53, 54));
  EXPECT_FALSE(first);  // its group went when it left
  EXPECT_EQ(harness.find("mark0"), nullptr);
  EXPECT_EQ(table->getRowAtIndex(0), nullptr);

  table->scrollToIndex(0, 300);
  // The clock runs past the 300 ms scroll. Rows passed on the way may be drawn as well, so just
  // the last one, row 0 at the top, is certain.
  harness.advance(400);
  const auto back = takeRendered();
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.back(), 0u);
  EXPECT_EQ(table->row(0)->renderCount, 2);
  EXPECT_EQ(table->row(0)->options.params["id"], 0);
  EXPECT_EQ(table->row(50)->renderCount, 1);
  EXPECT_EQ(table->row(99)->renderCount, 0);  // never seen
}

TEST_F(TableViewTest, RowHeightsAndDeletionMoveTheRowsBelow) {
  TableViewOptions o;
  o.anchorX = o.anchorY = 0;
  o.width = 320;
  o.height = 200;
  auto table = TableView::create(app(), nullptr, o);
  for (double h : {30.0, 50.0, 70.0}) {
    RowOptions row;
    row.rowHeight = h;
    row.isCategory = h == 50;
    table->insertRow(row);
  }
  // The heights above it add up: 30 + 50 = 80.
  EXPECT_DOUBLE_EQ(table->row(2)->y, 80);
  EXPECT_TRUE(table->row(1)->options.isCategory);
  EXPECT_TRUE(table->deleteRow(1));
  EXPECT_FALSE(table->deleteRow(7));
  EXPECT_EQ(table->getNumRows(), 2u);
  // With the 50-unit row gone the last row moves up to 30 and takes index 1, and the total falls
  // to 30 + 70 = 100.
  EXPECT_DOUBLE_EQ(table->row(1)->y, 30);
  EXPECT_EQ(table->row(1)->index, 1u);
  EXPECT_DOUBLE_EQ(table->scrollHeight(), 100);
  harness.advance(20);
  ASSERT_NE(table->getRowAtIndex(1), nullptr);
  EXPECT_DOUBLE_EQ(table->getRowAtIndex(1)->y, 30);
}

TEST_F(TableViewTest, TouchPressesAndReleasesTheRow) {
  auto table = make(10);
  harness.advance(20);
  harness.tap(100, 60);  // row 1 (40 to 80)
  EXPECT_THAT(touches, ElementsAre("press1", "release1"));
}

TEST_F(TableViewTest, PressWaitsForTheDelayAndQuickTapsStillPress) {
  auto table = make(10, 100);
  harness.advance(20);
  harness.touch("began", 100, 20);
  EXPECT_TRUE(touches.empty());
  harness.advance(120);
  EXPECT_THAT(touches, ElementsAre("press0"));
  const Color over = table->getRowAtIndex(0)->childAt(0)->fill;
  EXPECT_EQ(over, table->row(0)->options.rowColorOver);
  harness.touch("ended", 100, 20);
  EXPECT_EQ(table->getRowAtIndex(0)->childAt(0)->fill, table->row(0)->options.rowColorDefault);
  touches.clear();
  harness.tap(100, 100);  // ends before the delay
  // The press held back by the delay is sent at the release, so a listener still gets the pair.
  EXPECT_THAT(touches, ElementsAre("press2", "release2"));
}

TEST_F(TableViewTest, DragCancelsTheRowAndScrollsTheTable) {
  auto table = make(50);
  harness.advance(20);
  harness.touch("began", 100, 150);
  harness.touch("moved", 100, 145);  // within the drag distance: still the row's
  EXPECT_THAT(touches, ElementsAre("press3"));
  // 30 units from the start is a drag: the row gets cancelled, and no release follows later.
  harness.touch("moved", 100, 120);
  EXPECT_THAT(touches, ElementsAre("press3", "cancelled3"));
  harness.touch("moved", 100, 60);
  // Scrolling counts from 120, where the drag took over, and not from the first touch at 150: 60 -
  // 120 = -60.
  EXPECT_NEAR(table->contentPosition().y, -60, 1e-9);
  harness.touch("ended", 100, 60);
  EXPECT_THAT(touches, ElementsAre("press3", "cancelled3"));
}

TEST_F(TableViewTest, RowsDeletedWhileShownLoseTheirGroups) {
  auto table = make(8);
  harness.advance(20);
  const Handle<Group> second = table->row(1)->view;
  table->deleteAllRows();
  EXPECT_FALSE(second);
  EXPECT_EQ(table->getNumRows(), 0u);
  // This is where row 1 was; a deleted row must not answer touches.
  harness.tap(100, 60);
  EXPECT_TRUE(touches.empty());
}

}  // namespace
}  // namespace engine
