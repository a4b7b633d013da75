/*
 * Tests the scene filler, which turns a list of frames into display objects, widgets and groups,
 * and later refreshes or destroys them. Frames come either from a local value or from a layout
 * written to the resource folder and loaded through the screen store, which matters where the
 * store's own marks play a part. The usual path is to construct a filler on the frames and a
 * parent group, register handlers, call createElements() with data, then look up results by name.
 * Several widget types are replaced by a recording fake, so tests can see exactly what the filler
 * passes on. Problems in a layout are checked by counting log lines.
 */
#include "ui/layout/scene_filler.hpp"

#include <filesystem>

#include "engine/display/bitmap.hpp"
#include "engine/display/text.hpp"
#include "engine/widgets/push_button.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

// A widget that records what the filler hands it.
class FakeWidget : public Widget {
 public:
  // The frame is copied as it arrives, and a 10 by 10 rect stands at its x and y, 0 when a key is
  // missing. Placement done by the filler afterwards therefore shows in the rect and not in the
  // copy.
  FakeWidget(std::string type, const Value& frame, engine::Group* parent, std::optional<double> fontSize)
      : type_(std::move(type)), built(frame), fontSize(fontSize) {
    rect = engine::Rect::create(10, 10);
    rect->x = frame.value("x", 0.0);
    rect->y = frame.value("y", 0.0);
    if (parent) parent->insert(rect);
  }
  engine::DisplayObject* element() const override { return rect.get(); }
  std::string type() const override { return type_; }
  bool hasRefresh() const override { return true; }
  // Refreshes are kept in order and apart from the texts below, so a test can tell which of the
  // two ways the filler chose.
  void refresh(const Value& v) override { refreshes.push_back(v); }
  // Stays empty unless the filler binds a click handler, which is how a test sees whether binding
  // took place.
  void onClick(EventHandler h) override { click = std::move(h); }
  void refreshText(const std::string& t) override { texts.push_back(t); }

  std::string type_;
  Value built;
  std::optional<double> fontSize;
  std::shared_ptr<engine::Rect> rect;
  std::vector<Value> refreshes;
  std::vector<std::string> texts;
  EventHandler click;
};

// Fixture for the tests that run on the iphone5. Where a test uses a local frames value it is
// declared before the filler, because the filler gets its address and has to be destroyed first.
class Filler : public UiFixture {
 protected:
  void SetUp() override { begin("iphone5"); }
  // Kept apart from SetUp() so that a derived fixture can pick another device. The fakes are
  // registered after start(), under the type names that frames use.
  void begin(const std::string& device) {
    start(device);
    for (const char* type : {"touchzone", "stateImage", "rich_btn", "spec_btn", "paragraph"}) {
      widgetTypes().add(
          type, [this, type](const UiContext&, const Value& frame, engine::Group* parent, std::optional<double> size) {
            auto w = std::make_shared<FakeWidget>(type, frame, parent, size);
            // This second owner keeps each fake alive until the test ends, even after the filler
            // has dropped its record.
            made.push_back(w);
            return w;
          });
    }
  }
  // A screen written to the resource folder and loaded through the store.
  Value* screen(const std::string& name, Value frames) {
    // The layout is always written for iphone5, even when begin() started another device, as the
    // Android case does.
    writeLayout(name, "iphone5", Value{{"content", std::move(frames)}});
    return screens().getFrameGroup(name);
  }
  // Null when the name is unknown or the element is not a text, so check the result where the
  // element may be absent.
  engine::Text* text(SceneFiller& f, const std::string& name) {
    return dynamic_cast<engine::Text*>(f.getElement(name));
  }
  // The fake is reached through the filler's record, since getElement() gives only the display
  // object the widget drew.
  FakeWidget* fake(SceneFiller& f, const std::string& name) {
    Element* e = f.getElementClass(name);
    return e ? dynamic_cast<FakeWidget*>(e->widget.get()) : nullptr;
  }

  engine::Group& root() { return harness().stage(); }
  std::vector<std::shared_ptr<FakeWidget>> made;
};

// One row of the table: frameKeys are laid over a plain text frame, configKeys over the
// configuration, and built says whether the element should then exist.
struct IgnoreCase {
  const char* name;
  const char* device;
  Value frameKeys;
  Value configKeys;
  bool built;
};

class IgnoreRules : public Filler, public ::testing::WithParamInterface<IgnoreCase> {
 protected:
  // Empty on purpose: the device is part of the parameter, so the test body calls begin() itself.
  // Inheriting the SetUp() of Filler would start the iphone5 first.
  void SetUp() override {}
};

TEST_P(IgnoreRules, BuildAndRefreshFollowTheRules) {
  const IgnoreCase& c = GetParam();
  begin(c.device);
  // Set before the row's keys are merged, so debug is off unless the row turns it on, whatever the
  // configuration held before.
  config()["debug"] = false;
  config().update(c.configKeys);
  Value frame = {{"_name", "t"}, {"_type", "text"}, {"text", "#{v}"}};
  frame.update(c.frameKeys);
  Value* frames = screen("rules", Value::array({frame}));
  // The scene name the _scenes rules are compared with: a frame that lists scripts.scenes.home is
  // built, one that lists only the menu scene is not.
  screens().currentSceneModule = [] { return std::string("scripts.scenes.home"); };
  SceneFiller f(ui(), frames, &root());
  f.createElements({{"v", "a"}});
  EXPECT_EQ(f.getElement("t") != nullptr, c.built);
  // Runs for left-out frames too: a refresh has to pass over a frame that has no element.
  f.refresh({{"v", "b"}});
  if (c.built) {
    EXPECT_EQ(text(f, "t")->text(), "b");
  }
}

// Rules come mostly in pairs that differ in one thing, so a failing name points at one rule. The
// last argument turns the row's name into the test's name, which must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoreRules,
    ::testing::Values(
        IgnoreCase{"plain", "iphone5", Value::object(), Value::object(), true},
        IgnoreCase{"ignore", "iphone5", {{"_ignore", true}}, Value::object(), false},
        IgnoreCase{"ios_on_android", "android-long", {{"_platform", "ios"}}, Value::object(), false},
        IgnoreCase{"ios_on_iphone", "iphone5", {{"_platform", "ios"}}, Value::object(), true},
        IgnoreCase{"android_on_iphone", "iphone5", {{"_platform", "android"}}, Value::object(), false},
        IgnoreCase{"dev_off", "iphone5", {{"_mode", "dev"}}, Value::object(), false},
        IgnoreCase{"dev_on", "iphone5", {{"_mode", "dev"}}, {{"dev", true}}, true},
        IgnoreCase{"debug_off", "iphone5", {{"_mode", "debug"}}, Value::object(), false},
        IgnoreCase{"debug_on", "iphone5", {{"_mode", "debug"}}, {{"debug", true}}, true},
        IgnoreCase{"server_prod", "iphone5", {{"_server", "dev"}}, Value::object(), false},
        IgnoreCase{"server_dev", "iphone5", {{"_server", "dev"}}, {{"parseServer", "dev"}}, true},
        IgnoreCase{"other_scene", "iphone5", {{"_scenes", {"scripts.scenes.menu"}}}, Value::object(), false},
        IgnoreCase{"this_scene", "iphone5", {{"_scenes", {"scripts.scenes.home"}}}, Value::object(), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames are built in list order. "early" names a group that appears only after it and is dropped
// with one log line, while "inside" names the same group after it exists and lands in it. One bad
// frame does not stop those behind it, which "ok" at the end proves.
TEST_F(Filler, BrokenFramesAreLoggedOnceAndTheRestBuilds) {
  Value* frames = screen(
      "broken", {{{"_name", "early"}, {"_type", "rect"}, {"_group", "box"}, {"w", 5}, {"h", 5}, {"color", {1, 0, 0}}},
                 {{"_name", "box"}, {"_type", "group"}, {"x", 50}},
                 {{"_name", "inside"}, {"_type", "rect"}, {"_group", "box"}, {"w", 5}, {"h", 5}, {"color", {1, 0, 0}}},
                 {{"_name", "weird"}, {"_type", "hologram"}},
                 {{"_name", "later"}, {"_type", "circle"}},
                 {{"_name", "data"}, {"line_h", 40}},
                 {{"_name", "ok"}, {"_type", "text"}, {"text", "hi"}}});
  SceneFiller f(ui(), frames, &root());
  f.createElements();
  EXPECT_EQ(f.getElement("early"), nullptr);
  EXPECT_EQ(linesWith({"broken / early", "group \"box\""}), 1u);
  ASSERT_TRUE(f.getElement("inside"));
  EXPECT_EQ(f.getElement("inside")->parent(), f.getGroup("box"));
  EXPECT_EQ(linesWith({"broken / weird", "unknown element type \"hologram\""}), 1u);
  EXPECT_EQ(linesWith({"later"}), 0u);  // a widget type known before its builder lands
  EXPECT_EQ(linesWith({"data"}), 0u);   // frames without a type are data
  EXPECT_TRUE(f.getElement("ok"));
  // A record is thus no proof that something was drawn: code that finds one must still check its
  // element.
  EXPECT_TRUE(f.getElementClass("weird"));  // stored as an empty record
  EXPECT_EQ(f.getElement("weird"), nullptr);
}

// A list is the platform table view: the screen's row handlers, bound by
// the list's name, draw and hear its rows.
TEST_F(Filler, ListHandsItsRowHandlersToTheTableView) {
  ASSERT_TRUE(engine::Bitmap::blank(8, 8)->savePng((resources() / "list_bg.png").string()));
  Value* frames =
      screen("lists", {{{"_name", "results"},
                        {"_type", "list"},
                        {"x", 160},
                        {"y", 100},
                        {"w", 200},
                        {"h", 120},
                        {"background", {{"path", "list_bg.png"}, {"w", 200}, {"h", 120}}}},
                       {{"_name", "plain"}, {"_type", "list"}, {"x", 160}, {"y", 400}, {"w", 200}, {"h", 60}}});
  SceneFiller f(ui(), frames, &root());
  std::vector<std::size_t> rendered;
  std::vector<std::string> touched;
  // Registered ahead of createElements(), because handlers are attached while the elements are
  // built.
  f.registerEvent("results", "onRowRender", [&](const UiEvent& e) {
    ASSERT_TRUE(e.rowRender);
    rendered.push_back(e.rowRender->row->index);
  });
  f.registerEvent("results", "onRowTouch", [&](const UiEvent& e) {
    ASSERT_TRUE(e.rowTouch);
    touched.push_back(e.rowTouch->phase + std::to_string(e.rowTouch->row->index));
  });
  f.createElements();

  Element* list = f.getElementClass("results");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->type, "list");
  ASSERT_TRUE(list->list.get());
  ASSERT_TRUE(list->background.get());
  EXPECT_EQ(f.getElement("results"), nullptr);  // a list record has no element
  EXPECT_EQ(list->background->parent(), list->list->parent());
  // Within a group a lower index is drawn earlier, so the background has to come before the table
  // in the same parent.
  EXPECT_LT(*root().indexOf(list->background.get()), *root().indexOf(list->list.get()));  // drawn under it
  EXPECT_FALSE(f.getElementClass("plain")->background.get());

  // The list is centred on y 100 with height 120, so its rows cover 40 to 80 and 80 to 120 on the
  // screen. A tap at 100 thus falls on index 1.
  for (int i = 0; i < 2; ++i) {
    engine::RowOptions row;
    row.rowHeight = 40;
    list->list->insertRow(row);
  }
  harness().advance(100);
  EXPECT_EQ(rendered, (std::vector<std::size_t>{0, 1}));
  harness().tap(160, 100);  // the second row: the list's top is at 40
  harness().advance(100);
  ASSERT_FALSE(touched.empty());
  EXPECT_EQ(touched.back(), "release1");

  // Lists go with their parent group, not by themselves.
  engine::Handle<engine::TableView> view = list->list;
  f.destroy();
  EXPECT_EQ(f.getElementClass("results"), nullptr);
  ASSERT_TRUE(view.get());
  EXPECT_EQ(view->parent(), &root());
}

// "a" would fit at 14, since it has 1000 of width. "b" has a width of 1 and shrinks to its minimum
// of 12, and the shared group "g" then pulls "a" down to 12 as well, although "a" was built first.
TEST_F(Filler, FontGroupSizesOnlyDecrease) {
  Value frames = {{{"_name", "a"},
                   {"_type", "text"},
                   {"text", "Wide"},
                   {"font", "m"},
                   {"fontSize", 14},
                   {"fontSizeMin", 10},
                   {"widthFont", 1000},
                   {"_fontGroup", "g"}},
                  {{"_name", "b"},
                   {"_type", "text"},
                   {"text", "Narrow"},
                   {"font", "m"},
                   {"fontSize", 14},
                   {"fontSizeMin", 12},
                   {"widthFont", 1},
                   {"_fontGroup", "g"}}};
  SceneFiller f(ui(), &frames, &root());
  f.createElements();
  EXPECT_DOUBLE_EQ(text(f, "a")->fontSize(), 12);
  EXPECT_DOUBLE_EQ(text(f, "b")->fontSize(), 12);
  // The group's size outlives destroy(). With 16 and plenty of width "b" could be larger on the
  // second build, but the remembered 12 still caps it.
  f.destroy();
  frames[1]["fontSize"] = 16;
  frames[1]["widthFont"] = 1000;
  f.createElements();
  EXPECT_DOUBLE_EQ(text(f, "b")->fontSize(), 12);
  EXPECT_DOUBLE_EQ(f.fontGroups["g"], 12);
}

// With _atBottom the frame's y is a gap below what the group already holds: 300 for the scroll
// view plus 10 gives 310.
TEST_F(Filler, AtBottomStacksUnderWhatTheGroupHolds) {
  Value frames = {{{"_name", "sv"},
                   {"_type", "scrollview"},
                   {"x", 160},
                   {"y", 200},
                   {"width", 300},
                   {"height", 300},
                   {"scrollHeight", 300}},
                  {{"_name", "below"},
                   {"_type", "touchzone"},
                   {"_group", "sv"},
                   {"y", 10},
                   {"w", 20},
                   {"h", 20},
                   {"_atBottom", true}}};
  SceneFiller f(ui(), &frames, &root());
  f.createElements();
  ASSERT_TRUE(f.getElement("below"));
  EXPECT_DOUBLE_EQ(f.getElement("below")->y, 310);
  // A refresh hands the widget its frame as written.
  f.refresh();
  ASSERT_EQ(fake(f, "below")->refreshes.size(), 1u);
  // The widget gets 10, not the stacked 310, so a widget that applied y on refresh would have to
  // allow for the group's offset itself.
  EXPECT_EQ(fake(f, "below")->refreshes[0]["y"], 10);
}

// Both rects are anchored at their top and stacked by _atBottom, starting from the group's own
// height of 100.
TEST_F(Filler, RefreshHeightsRestacksAGroup) {
  Value frames = {{{"_name", "list"}, {"_type", "group"}, {"height", 100}},
                  {{"_name", "one"},
                   {"_type", "rect"},
                   {"_group", "list"},
                   {"y", 5},
                   {"w", 10},
                   {"h", 20},
                   {"anchorY", 0},
                   {"color", {1, 1, 1}},
                   {"_atBottom", true},
                   {"_padding_bottom", 3}},
                  {{"_name", "two"},
                   {"_type", "rect"},
                   {"_group", "list"},
                   {"y", 5},
                   {"w", 10},
                   {"h", 30},
                   {"anchorY", 0},
                   {"color", {1, 1, 1}},
                   {"_atBottom", true}}};
  SceneFiller f(ui(), &frames, &root());
  f.createElements();
  f.refreshHeights();
  // 100 + 5 = 105. The group then grows by 105 + 20 + 3 = 128 and stands at 228.
  EXPECT_DOUBLE_EQ(f.getElement("one")->y, 105);
  // The group grows by each element's y plus its height (and padding).
  EXPECT_DOUBLE_EQ(f.getElement("two")->y, 5 + 228);
  // "two" sits at 228 + 5 = 233 and adds 233 + 30, which makes 491. The growth counts the whole y,
  // not just the gap, so the result is larger than the visible stack.
  EXPECT_DOUBLE_EQ(f.getGroupHeight("list"), 228 + 233 + 30);
  f.refreshHeights();  // a second pass starts again from the group's own height
  EXPECT_DOUBLE_EQ(f.getElement("two")->y, 5 + 228);
}

// A layout frame becomes a group that holds the elements of the included screen, and those can be
// looked up by name in the outer filler.
TEST_F(Filler, IncludedLayoutsLandInTheirGroupAndAreNotRefreshed) {
  screen("three", {{{"_name", "i1"}, {"_type", "text"}, {"text", "#{v}"}},
                   {{"_name", "i2"}, {"_type", "text"}, {"text", "x"}},
                   {{"_name", "i3"}, {"_type", "text"}, {"text", "y"}}});
  Value* frames = screen("outer", {{{"_name", "holder"}, {"_type", "layout"}, {"include", "three"}, {"x", 40}},
                                   {{"_name", "hole"}, {"_type", "layout"}, {"include", "nothing_here"}}});
  SceneFiller f(ui(), frames, &root());
  f.createElements({{"v", "first"}});
  engine::Group* holder = f.getGroup("holder");
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->numChildren(), 3u);
  EXPECT_EQ(f.getElement("i1")->parent(), holder);
  EXPECT_EQ(text(f, "i1")->text(), "first");
  f.refresh({{"v", "second"}});
  // The placeholder was filled from the data of the build. Later refreshes pass included elements
  // by, so their text stays as first built.
  EXPECT_EQ(text(f, "i1")->text(), "first");
  EXPECT_EQ((*frames)[0]["_type"], "layout");  // only the filler's copy turned into a group
  EXPECT_EQ(linesWith({"outer / hole", "nothing_here"}), 1u);
}

// The screen's first frame includes the screen itself, so only a limit on nesting ends the build.
// Hitting it costs one log line, and the text next to the include is still there afterwards.
TEST_F(Filler, ALayoutIncludingItselfStops) {
  Value* frames =
      screen("loop", {{{"_type", "layout"}, {"include", "loop"}}, {{"_name", "t"}, {"_type", "text"}, {"text", "x"}}});
  SceneFiller f(ui(), frames, &root());
  f.createElements();
  EXPECT_TRUE(f.getElement("t"));
  EXPECT_EQ(linesWith({"loop", "too many nested includes"}), 1u);
}

// On a filler that is already built, createElements() acts as a refresh: objects stay the same and
// only their values change.
TEST_F(Filler, SecondBuildRefreshesAndRefreshSetsValues) {
  Value frames = {{{"_name", "score"},
                   {"_type", "text"},
                   {"text", "#{score}"},
                   {"font", "m"},
                   {"fontSize", 20},
                   {"fontSizeMin", 5},
                   {"widthFont", 3}},
                  {{"_name", "overlay"}, {"_type", "group"}, {"alpha", "#{alpha_overlay}"}}};
  SceneFiller f(ui(), &frames, &root());
  f.createElements({{"score", 1}, {"alpha_overlay", 1}});
  engine::Text* before = text(f, "score");
  ASSERT_TRUE(before);
  // The size reached when fitting "1" into a width of 3. The longer "12345" has to keep it, which
  // shows that a refresh sets the text without fitting it again.
  const double fitted = before->fontSize();
  f.createElements({{"score", 12345}, {"alpha_overlay", 0.5}});
  EXPECT_EQ(text(f, "score"), before);  // not rebuilt
  EXPECT_EQ(before->text(), "12345");
  EXPECT_DOUBLE_EQ(before->fontSize(), fitted);  // not fitted again
  // The placeholder is a string in the frame, yet it has to arrive as the number 0.5 for the
  // group's alpha.
  EXPECT_DOUBLE_EQ(f.getGroup("overlay")->alpha, 0.5);
}

// A handler registered after the build has no effect on the existing widget. It stays registered
// through destroy() and is bound by the next createElements().
TEST_F(Filler, HandlersBindAtBuildTime) {
  Value frames = {
      {{"_name", "zone"}, {"_type", "touchzone"}, {"x", 10}, {"y", 20}, {"w", 30}, {"h", 40}, {"color", {1, 0, 0}}},
      {{"_name", "field"}, {"_type", "text_field"}}};
  SceneFiller f(ui(), &frames, &root());
  f.registerEvent("field", "userInput", [](const UiEvent&) {});
  f.createElements();
  // The frame's colour, name and type are not passed on, so a touch zone cannot depend on them.
  EXPECT_EQ(fake(f, "zone")->built, Value({{"x", 10}, {"y", 20}, {"w", 30}, {"h", 40}}));  // only the four keys
  int clicks = 0;
  f.registerEvent("zone", "onClick", [&](const UiEvent&) { ++clicks; });
  EXPECT_FALSE(fake(f, "zone")->click);
  f.destroy();
  EXPECT_EQ(f.created, false);
  f.createElements();
  // Looked up anew, because the rebuild made another fake and the earlier one never received the
  // handler.
  ASSERT_TRUE(fake(f, "zone")->click);
  fake(f, "zone")->click({});
  EXPECT_EQ(clicks, 1);
}

TEST_F(Filler, PushButtonReleaseAndLabels) {
  Value frames = {
      {{"_name", "btn"}, {"_type", "button"}, {"label", "#{caption}"}, {"x", 160}, {"y", 100}, {"w", 100}, {"h", 40}}};
  SceneFiller f(ui(), &frames, &root());
  int released = 0;
  // Counts a release only when the event carries its touch, so the single check on released covers
  // both the call and its payload.
  f.registerEvent("btn", "onRelease", [&](const UiEvent& e) { released += e.touch != nullptr; });
  f.createElements({{"caption", "Play"}});
  auto* button = dynamic_cast<engine::PushButton*>(f.getElement("btn"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->label(), "Play");
  harness().tap(160, 100);
  EXPECT_EQ(released, 1);
  // The same button pointer is read afterwards, so the label has to change in place. A rebuilt
  // button would leave the old one with "Play".
  f.refresh({{"caption", "Again"}});
  EXPECT_EQ(button->label(), "Again");
}

// Shows what each widget type is given on refresh: a paragraph a text, a state image just its
// state, a rich button its txt record, and a special button its frame.
TEST_F(Filler, WidgetRefreshKinds) {
  Value frames = {{{"_name", "state"}, {"_type", "stateImage"}, {"state", "#{st}"}},
                  {{"_name", "rich"}, {"_type", "rich_btn"}, {"txt", {{"text", "#{key}"}, {"size", 3}}}},
                  {{"_name", "special"},
                   {"_type", "spec_btn"},
                   {"y", "!{#{n} * 2}"},
                   {"font", "m"},
                   {"fontSize", 20},
                   {"widthFont", 1000},
                   {"label", "go"},
                   {"_fontGroup", "buttons"}},
                  {{"_name", "about"}, {"_type", "paragraph"}, {"text", "about"}}};
  SceneFiller f(ui(), &frames, &root());
  f.createElements({{"st", 2}, {"key", "a"}, {"n", 4}});
  f.refresh({{"about", "help_text"}});
  EXPECT_EQ(fake(f, "about")->texts, std::vector<std::string>{"help_text"});
  EXPECT_TRUE(fake(f, "about")->refreshes.empty());  // paragraphs re-wrap through refreshText only
  // The placeholder is filled before the sum is worked out: n = 4 gives "4 * 2" and so 8. The
  // refresh with n = 5 gives 10.
  EXPECT_EQ(fake(f, "special")->built["y"], 8);
  EXPECT_EQ(fake(f, "special")->fontSize, 20);  // the font-group size reaches buttons
  EXPECT_FALSE(fake(f, "state")->fontSize);
  f.refresh({{"st", 3}, {"key", "b"}, {"n", 5}});
  // The value was the number 3 in the data but reaches the widget as the string "3", bare and not
  // wrapped in a record.
  EXPECT_EQ(fake(f, "state")->refreshes.back(), "3");
  EXPECT_EQ(fake(f, "rich")->refreshes.back(), Value({{"text", "b"}, {"size", 3}}));
  EXPECT_EQ(fake(f, "special")->refreshes.back()["y"], 10);
}

// A copy only adds keys the frame lacks. "twin" keeps its own w of 30 and takes h and _type from
// "base", and nested records are merged key by key, so sub keeps a = 5 and gains b = 2.
TEST_F(Filler, CopyFillsMissingKeysIntoTheFrames) {
  Value frames = {
      {{"_name", "base"}, {"_type", "rect"}, {"w", 10}, {"h", 12}, {"color", {1, 0, 0}}, {"sub", {{"a", 1}, {"b", 2}}}},
      {{"_name", "twin"}, {"_copy", "base"}, {"w", 30}, {"sub", {{"a", 5}}}},
      {{"_name", "lost"}, {"_copy", "nobody"}}};
  SceneFiller f(ui(), &frames, &root());
  f.createElements();
  // Read from the local frames: unlike an include, a copy is written into the caller's own data.
  EXPECT_EQ(frames[1]["_type"], "rect");
  EXPECT_EQ(frames[1]["w"], 30);
  EXPECT_EQ(frames[1]["h"], 12);
  EXPECT_EQ(frames[1]["sub"], Value({{"a", 5}, {"b", 2}}));
  ASSERT_TRUE(f.getElement("twin"));
  EXPECT_DOUBLE_EQ(f.getElement("twin")->width(), 30);
  // Still only _name and _copy: an unknown source adds nothing, so the frame has no type and
  // counts as data.
  EXPECT_EQ(frames[2].size(), 2u);
}

// Frames loaded through the store carry its `_processed` marks; a copy must not
// take a mark that stops its own or its copied placeholders from being filled.
TEST_F(Filler, CopiedFramesFillTheirPlaceholders) {
  // The placeholder sits either in the twin itself or in the base it copies, and either at the top
  // level or inside a nested record. These four places cover the ways in which a mark copied from
  // one frame could hide a placeholder in the other.
  struct Case {
    const char* name;
    Value base;
    Value twin;
    // Path to the value under test, which lets one loop check top-level and nested keys alike.
    Value::json_pointer where;
  } cases[] = {
      {"own_text", {{"label", "plain"}}, {{"label", "#{v}"}}, Value::json_pointer("/label")},
      {"copied_text", {{"label", "#{v}"}}, {{"x", 5}}, Value::json_pointer("/label")},
      {"own_sub_record", {{"sub", {{"a", "plain"}}}}, {{"sub", {{"b", "#{v}"}}}}, Value::json_pointer("/sub/b")},
      {"copied_sub_record", {{"sub", {{"a", "#{v}"}}}}, {{"sub", {{"b", 1}}}}, Value::json_pointer("/sub/a")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value base = {{"_name", "base"}, {"_type", "spec_btn"}};
    base.update(c.base);
    Value twin = {{"_name", "twin"}, {"_copy", "base"}};
    twin.update(c.twin);
    // Each case gets a screen name of its own, so a layout loaded for one case cannot stand in for
    // another. Going through the store matters here, since that is where the marks come from.
    Value* frames = screen(std::string("copies_") + c.name, Value::array({base, twin}));
    ASSERT_TRUE(frames);
    SceneFiller f(ui(), frames, &root());
    f.createElements({{"v", "filled"}});
    ASSERT_TRUE(fake(f, "twin"));
    EXPECT_EQ(fake(f, "twin")->built[c.where], "filled");
    // A second value proves that the placeholder itself survived the first fill. Had "filled"
    // replaced it for good, "again" could not appear.
    f.refresh({{"v", "again"}});
    ASSERT_FALSE(fake(f, "twin")->refreshes.empty());
    EXPECT_EQ(fake(f, "twin")->refreshes.back()[c.where], "again");
  }
}

// Moves a group between its normal y and its y_keyboard.
TEST_F(Filler, KeyboardMovesFollowYKeyboard) {
  Value* frames = screen("form", {{{"_name", "fields"}, {"_type", "group"}, {"y", 300}, {"y_keyboard", 100}},
                                  {{"_name", "plain"}, {"_type", "group"}, {"y", 50}}});
  screens().currentSceneModule = [] { return std::string("scripts.scenes.form"); };
  SceneFiller f(ui(), frames, &root());
  f.createElements();
  // With the simulator flag on the move is skipped, so the group has to stay at 300 even after
  // time for it has passed.
  config()["simulator"] = true;
  f.moveTextGroupUp("fields");
  harness().advance(300);
  EXPECT_DOUBLE_EQ(f.getGroup("fields")->y, 300);
  config()["simulator"] = false;
  f.moveTextGroupUp("fields");
  harness().advance(300);
  EXPECT_DOUBLE_EQ(f.getGroup("fields")->y, 100);
  // Moving down returns the group to the y of its frame, 300, not to a position relative to where
  // it stands.
  f.moveTextGroupDown("fields");
  harness().advance(300);
  EXPECT_DOUBLE_EQ(f.getGroup("fields")->y, 300);
  f.moveTextGroupUp("plain");
  // A known group without y_keyboard is logged and left alone, while an unknown name is passed
  // over without failing.
  EXPECT_EQ(linesWith({"No y_keyboard set in group"}), 1u);
  f.moveTextGroupUp("absent");  // nothing
}

// "counter" starts by itself at build time, while "fade" is marked manually_triggered and waits
// for launch(). The frames live outside the inner block, so they outlast the filler that reads
// them.
TEST_F(Filler, TweensRunEveryFrameAndStopWithTheFiller) {
  Value frames = {{{"_name", "counter"},
                   {"_type", "text"},
                   {"text", "0"},
                   {"animations",
                    {{{"startValue", "#{from}"},
                      {"endValue", 100},
                      {"properties_to_animate", {"text"}},
                      {"value_type", "text"},
                      {"text_to_display", "#{value} pts"}}}}},
                  {{"_name", "fade"},
                   {"_type", "group"},
                   {"animations",
                    {{"settings", {{"manually_triggered", true}}},
                     {"list", {{{"startValue", 0.25}, {"properties_to_animate", {"alpha"}}}}}}}}};
  {
    SceneFiller f(ui(), &frames, &root());
    f.createElements({{"from", 40}});
    engine::Text* t = text(f, "counter");
    // Checked partway and again at 700 ms in all: by then the value has reached its end of 100 and
    // is shown through text_to_display as "100 pts".
    harness().advance(100);
    EXPECT_NE(t->text(), "0");
    harness().advance(600);
    EXPECT_EQ(t->text(), "100 pts");
    // Still at full alpha after 700 ms, so building alone did not apply the start value of 0.25.
    EXPECT_DOUBLE_EQ(f.getGroup("fade")->alpha, 1);
    f.groups["fade"].animator->launch();
    harness().advance(20);
    EXPECT_DOUBLE_EQ(f.getGroup("fade")->alpha, 0.25);
    // The start value was filled in for the tween only. The frame keeps its placeholder, so a
    // later build can fill it with other data.
    EXPECT_EQ(frames[0]["animations"][0]["startValue"], "#{from}");
  }
  harness().advance(100);  // the filler is gone: its per-frame step must be too
}

// Unlike lists, these elements are taken off the stage by the filler itself.
TEST_F(Filler, DestroyRemovesWhatWasBuilt) {
  std::filesystem::create_directories(resources() / "img");
  ASSERT_TRUE(engine::Bitmap::blank(8, 8)->savePng((resources() / "img/mask.png").string()));
  Value frames = {{{"_name", "g"}, {"_type", "group"}},
                  {{"_name", "r"}, {"_type", "rect"}, {"_group", "g"}, {"w", 4}, {"h", 4}, {"color", {1, 0, 0}}},
                  {{"_name", "m"}, {"_type", "mask"}, {"_masked", "r"}, {"path", "img/mask.png"}, {"x", 2}},
                  {{"_name", "loose"}, {"_type", "rect"}, {"w", 4}, {"h", 4}, {"color", {1, 0, 0}}},
                  {{"_name", "z"}, {"_type", "touchzone"}}};
  SceneFiller f(ui(), &frames, &root());
  f.createElements();
  ASSERT_TRUE(f.getElement("r")->mask());
  // The mask frame's x of 2 becomes the mask offset on "r", the element that _masked names. The
  // mask is no child of its own.
  EXPECT_DOUBLE_EQ(f.getElement("r")->maskX, 2);
  // Shared pointers keep both objects alive past destroy(), so their removal can be asked of the
  // objects themselves.
  auto loose = f.getElement("loose")->shared_from_this();
  auto zone = fake(f, "z")->rect;
  const auto before = root().numChildren();
  f.destroy();
  EXPECT_TRUE(loose->isRemoved());
  EXPECT_TRUE(zone->isRemoved());
  // Three children leave the root: the group "g", "loose" and the rect of "z". "r" sits inside "g"
  // and goes with it, so it is not counted here.
  EXPECT_EQ(root().numChildren(), before - 3);
  EXPECT_TRUE(f.elements.empty());
  EXPECT_TRUE(f.groups.empty());
  EXPECT_EQ(f.getGroup("g"), nullptr);
}

}  // namespace
}  // namespace vantrel::testing
