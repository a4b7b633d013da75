/*
 * Checks a scrolling list that turns item records, with or without categories, into rows. make()
 * lays a test's settings over a default frame and creates the list; init() then builds the rows
 * and returns the view. Item rows and category headers are numbered separately, both from 1. Rows
 * get their elements as they come into view, so the tests that look at elements or tap first
 * advance the virtual clock.
 */
#include "ui/widgets/table_list.hpp"

#include "engine/display/text.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

class TableListTest : public UiFixture {
 protected:
  void SetUp() override {
    start("iphone5");
    // Both kinds of row share one frame list; _isCategory marks the frame that belongs to headers.
    frames_ = Value::array(
        {{{"_type", "text"}, {"_name", "label"}, {"text", "#{name}"}, {"x", 50}, {"y", 20}},
         {{"_type", "text"}, {"_name", "title"}, {"text", "#{title}"}, {"x", 50}, {"y", 10}, {"_isCategory", true}}});
  }
  static Value items(int n) {
    Value list = Value::array();
    for (int i = 1; i <= n; ++i) list.push_back({{"name", "item " + std::to_string(i)}});
    return list;
  }
  std::shared_ptr<TableList> make(Value frame = Value::object()) {
    Value f = {{"x", 160}, {"y", 284}, {"w", 320}, {"h", 568}, {"rowHeight", 60}, {"anchorX", 0.5}, {"anchorY", 0.5}};
    f.update(frame);
    return TableList::create(ui(), f, frames_, &harness().stage());
  }
  Value frames_;
};

// A category's id is the position of its first item, so id 4 puts a header before item 4, and five
// items with two headers make seven rows. isStart and isEnd mark the edges of a category. Without
// categories the first item gets no isStart, but the last still has isEnd.
TEST_F(TableListTest, CategoriesPutHeadersBeforeTheirFirstItems) {
  struct Row {
    bool header;
    int id;
    bool isStart, isEnd;
    int category;
  };
  struct Case {
    const char* what;
    Value categories;
    std::vector<Row> rows;
  } cases[] = {
      {"two categories",
       Value::array({{{"id", 1}, {"title", "A"}}, {{"id", 4}, {"title", "B"}}}),
       {{true, 1, false, false, 0},
        {false, 1, true, false, 1},
        {false, 2, false, false, 1},
        {false, 3, false, true, 1},
        {true, 2, false, false, 0},
        {false, 4, true, false, 2},
        {false, 5, false, true, 2}}},
      {"none",
       Value(),
       {{false, 1, false, false, 0},
        {false, 2, false, false, 0},
        {false, 3, false, false, 0},
        {false, 4, false, false, 0},
        {false, 5, false, true, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = make();
    auto* view = list->init(items(5), c.categories);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->getNumRows(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      const Value& p = view->row(r)->options.params;
      const Row& want = c.rows[r];
      EXPECT_EQ(presentAndNotFalse(p, "isCategory"), want.header) << r;
      EXPECT_EQ(p["id"], want.id) << r;
      if (want.header) continue;
      EXPECT_EQ(p["isStart"], want.isStart) << r;
      EXPECT_EQ(p["isEnd"], want.isEnd) << r;
      EXPECT_EQ(p["category"], want.category) << r;
    }
    list->destroy();
  }
}

// The expected heights are the rows plus 20: 5 * 60 + 2 * 30 + 20 = 380 with two headers and 5 *
// 60 + 20 = 320 with none. place() comes before init(), and its y of 100 and height of 200 then
// win over fullHeight.
TEST_F(TableListTest, HeightFromContentOrTheCallersPlacement) {
  Value cats = Value::array({{{"id", 1}}, {{"id", 3}}});
  auto full = make({{"fullHeight", true}, {"categories_h", 30}});
  EXPECT_DOUBLE_EQ(full->init(items(5), cats)->viewHeight(), 380);
  auto plain = make({{"fullHeight", true}});
  EXPECT_DOUBLE_EQ(plain->init(items(5))->viewHeight(), 320);
  auto placed = make({{"fullHeight", true}, {"categories_h", 30}});
  placed->place(100, 200);
  auto* view = placed->init(items(5), cats);
  EXPECT_DOUBLE_EQ(view->viewHeight(), 200);
  EXPECT_DOUBLE_EQ(view->y, 100);
}

TEST_F(TableListTest, RowsRenderLazilyAndHeaderFillersDoNotReplaceItemFillers) {
  auto list = make();
  list->init(items(30), Value::array({{{"id", 1}, {"title", "Head"}}}));
  harness().advance(50);
  ASSERT_TRUE(list->itemFiller(1));
  ASSERT_TRUE(list->headerFiller(1));  // header 1 and item 1 both kept
  auto* label = dynamic_cast<engine::Text*>(list->itemFiller(1)->getElement("label"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "item 1");
  EXPECT_EQ(list->itemFiller(1)->getElement("title"), nullptr);  // item rows skip header frames
  auto* title = dynamic_cast<engine::Text*>(list->headerFiller(1)->getElement("title"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Head");
  // Thirty rows of 60 take 1800 points and the view is 568 high, so the last row stays far below
  // it.
  EXPECT_EQ(list->itemFiller(30), nullptr);  // never in view
}

TEST_F(TableListTest, ReleasesAreDebouncedFor500Ms) {
  auto list = make();
  list->init(items(5));
  std::vector<int> clicks;
  list->onClick([&](int id, const engine::RowTouchEvent&) { clicks.push_back(id); });
  harness().advance(50);
  // The list is anchored at its centre, so its top edge is at 0 and the taps at 30, 90 and 150 hit
  // rows 1, 2 and 3.
  const double top = 284 - 568 / 2.0;
  harness().tap(160, top + 30);  // too soon after creation
  harness().advance(520);
  harness().tap(160, top + 30);
  harness().advance(100);
  harness().tap(160, top + 90);
  harness().advance(520);
  harness().tap(160, top + 150);
  EXPECT_EQ(clicks, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace vantrel::testing
