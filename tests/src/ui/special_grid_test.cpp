/*
 * Exercises a grid whose cells are built from the same two frames, each filled from its own data
 * record. make() creates the grid and then hands it the cells through init(); the tests read
 * positions, elements and taps back by a cell number that starts at 1. Time runs on the fixture's
 * virtual clock, so the tap delays pass through advance().
 */
#include "ui/widgets/special_grid.hpp"

#include "engine/display/text.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

class GridTest : public UiFixture {
 protected:
  void SetUp() override {
    start("iphone5");
    frames_ = Value::array({{{"_type", "rect"},
                             {"_name", "cell_bg"},
                             {"x", 0},
                             {"y", 0},
                             {"w", 90},
                             {"h", 100},
                             {"anchorX", 0},
                             {"anchorY", 0}},
                            {{"_type", "text"}, {"_name", "label"}, {"text", "#{name}"}, {"x", 45}, {"y", 50}}});
  }
  std::shared_ptr<SpecialGrid> make(int cells, double y = 50) {
    Value list = Value::array();
    for (int i = 1; i <= cells; ++i) list.push_back({{"name", "cell " + std::to_string(i)}});
    auto grid = SpecialGrid::create(ui(), {{"line_size", 3}, {"line_w", 100}, {"line_h", 120}, {"x", 10}, {"y", y}},
                                    &frames_, &harness().stage());
    grid->init(list);
    return grid;
  }
  Value frames_;
};

// With three cells to a line, cell 5 has column (5 - 1) % 3 = 1 and row (5 - 1) / 3 = 1, so it
// sits at x 100 and y 120. These positions are relative to the grid, whereas getBottom adds the
// grid's own y: 50 + 2 * 120 = 290.
TEST_F(GridTest, CellsSitInRowsAndGetBottomIsTheLastRowsTop) {
  auto grid = make(7);
  struct Case {
    int i;
    double x, y;
  } cases[] = {{1, 0, 0}, {3, 200, 0}, {4, 0, 120}, {5, 100, 120}, {7, 0, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_DOUBLE_EQ(grid->getElementPosition(c.i).x, c.x);
    EXPECT_DOUBLE_EQ(grid->getElementPosition(c.i).y, c.y);
    ASSERT_NE(grid->getRow(c.i), nullptr);
    EXPECT_DOUBLE_EQ(grid->getRow(c.i)->x, c.x);
    EXPECT_DOUBLE_EQ(grid->getRow(c.i)->y, c.y);
  }
  EXPECT_DOUBLE_EQ(grid->getBottom(), 290);
  EXPECT_EQ(grid->getNumberElements(), 7);
  auto* label = dynamic_cast<engine::Text*>(grid->getElement(5, "label"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "cell 5");
}

TEST_F(GridTest, TapsAreDebouncedFor500MsFromCreationAndLastTap) {
  auto grid = make(4);
  std::vector<int> taps;
  grid->onClick([&](int i, const engine::TapEvent&) { taps.push_back(i); });
  harness().tap(10 + 150, 50 + 50);  // cell 2, too soon after creation
  EXPECT_TRUE(taps.empty());
  harness().advance(520);
  harness().tap(10 + 150, 50 + 50);
  harness().advance(200);
  harness().tap(10 + 50, 50 + 170);  // cell 4, too soon after the last tap
  harness().advance(400);
  // At least 600 ms have passed since the accepted tap but the ignored one is more recent, so this
  // tap counts only if an ignored tap does not restart the wait.
  harness().tap(10 + 50, 50 + 170);
  EXPECT_EQ(taps, (std::vector<int>{2, 4}));
}

// A refresh with the same number of records keeps the cell groups, so a pointer from getRow stays
// valid across it. After destroy() the lookups give null.
TEST_F(GridTest, RefreshFillsCellsInPlaceAndDestroyOnlyOnce) {
  auto grid = make(2);
  engine::Group* first = grid->getRow(1);
  grid->refresh(Value::array({{{"name", "A"}}, {{"name", "B"}}}));
  EXPECT_EQ(grid->getRow(1), first);
  auto* label = dynamic_cast<engine::Text*>(grid->getElement(2, "label"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "B");
  auto* gridGroup = grid->element();
  ASSERT_TRUE(gridGroup);
  EXPECT_TRUE(grid->destroy());
  EXPECT_FALSE(grid->destroy());
  EXPECT_EQ(grid->element(), nullptr);
  EXPECT_EQ(grid->getRow(1), nullptr);
}

}  // namespace
}  // namespace vantrel::testing
