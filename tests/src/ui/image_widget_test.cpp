/*
 * Checks which picture ImageWidget puts on screen for file, URL and unusable paths, how downloads
 * are named, stored and reused, and when a refresh rebuilds the element. Each picture file in the
 * first fixture has its own width, so a test recognises what is shown by the bitmap's width alone.
 * Requests go to a fake HTTP object that runs on the harness's loop, so tests advance that loop
 * before they expect a download to have ended. The tablet test uses its own fixture and builds
 * through SceneFiller, because there the sizes handed to the widget come from a scaled layout.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/display/bitmap.hpp"
#include "engine/display/image.hpp"
#include "engine/testing/fake_http.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/image_widget.hpp"
#include "ui/widgets/picture_names.hpp"
#include "ui_fixture.hpp"

namespace vantrel::testing {
namespace {

constexpr const char* kUrl = "http://pics.test/cover.png";

class ImageTest : public UiFixture {
 protected:
  // start comes first because the fake is built on the harness's loop. The pictures are written
  // before the file is read back: the response for kUrl is the bytes of img/pic.png itself, so a
  // finished download is 20 wide, against 7 for the placeholder and 5 for the default image.
  void SetUp() override {
    start("iphone5");
    http_ = std::make_unique<engine::testing::FakeHttp>(harness().loop());
    useHttp(http_.get());
    picture("assets/generic/unknown_cover.png", 7, 7);
    picture("assets/generic/empty.png", 5, 5);
    picture("img/pic.png", 20, 10);
    const auto png = resources() / "img/pic.png";
    std::ifstream in(png, std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    http_->respond("GET", kUrl, 200, body.str());
    root_ = harness().display().newGroup(&harness().stage());
  }
  // useHttp got a raw pointer while http_ keeps ownership, so the pointer is withdrawn here,
  // before the fixture's members are destroyed.
  void TearDown() override { useHttp(nullptr); }
  // Reads the bitmap's own width, not the size it is drawn at. A missing element, another element
  // type or an absent bitmap gives -1, which no expected width equals.
  int shownWidth(const ImageWidget& image) {
    auto* shown = dynamic_cast<engine::Image*>(image.element());
    return shown && shown->bitmap() ? shown->bitmap()->width() : -1;
  }
  std::size_t downloads() const { return http_->requests().size(); }
  std::unique_ptr<engine::testing::FakeHttp> http_;
  std::shared_ptr<engine::Group> root_;
};

// The extension match is case-sensitive, so .PNG is no file. A bare "http" already counts as a
// URL, with no scheme separator needed.
TEST_F(ImageTest, KindComesFromThePath) {
  struct Case {
    const char* path;
    ImageWidget::Kind kind;
  } cases[] = {{"img/pic.png", ImageWidget::Kind::File},
               {"img/pic.jpg", ImageWidget::Kind::File},
               {"img/pic.PNG", ImageWidget::Kind::Placeholder},
               {"img/pic", ImageWidget::Kind::Placeholder},
               {"https://x.test/a.jpg", ImageWidget::Kind::Url},
               {"http", ImageWidget::Kind::Url},
               {"", ImageWidget::Kind::Placeholder}};
  for (const auto& c : cases) EXPECT_EQ(ImageWidget::kindOf(c.path), c.kind) << c.path;
}

TEST_F(ImageTest, FilesArePicturesAndOtherPathsThePlaceholder) {
  auto file = ImageWidget::create(ui(), {{"path", "img/pic.png"}, {"w", 20}, {"h", 10}}, root_.get());
  EXPECT_EQ(shownWidth(*file), 20);
  auto capital = ImageWidget::create(ui(), {{"path", "img/pic.PNG"}, {"w", 20}, {"h", 10}}, root_.get());
  EXPECT_EQ(shownWidth(*capital), 7);  // the configured placeholder
  EXPECT_EQ(linesWith({"IMAGE", "Picture is placeholder"}), 1u);
  // A placeholder in the frame takes precedence over the configured one: width 20 instead of 7.
  auto own = ImageWidget::create(ui(), {{"path", "none"}, {"placeholder", "img/pic.png"}}, root_.get());
  EXPECT_EQ(shownWidth(*own), 20);
}

TEST_F(ImageTest, SafeFileNamesKeepPlainIdsAndSeparateEveryOtherInput) {
  EXPECT_EQ(safeFileName("user_42-a"), "user_42-a");
  const std::string bad[] = {"../../etc/passwd", "a/b", "a\\b", "..", "", std::string(200, 'x'), "é", "a b"};
  // Seeded with "a_b" because "a/b", "a\b" and "a b" would all collapse to it if the bad character
  // simply became an underscore. insert reports a duplicate, so two inputs sharing one name fail
  // below.
  std::set<std::string> seen{safeFileName("a_b")};
  for (const auto& raw : bad) {
    const std::string name = safeFileName(raw);
    SCOPED_TRACE(raw);
    EXPECT_LE(name.size(), 64u);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
              std::string::npos);
    EXPECT_TRUE(seen.insert(name).second) << "shared name " << name;
  }
  // rfind with position 0 is a starts-with test; what follows the cleaned id is left open here.
  EXPECT_EQ(ImageWidget::downloadName(ui(), "http://a.test/x.png", "a/b").rfind("download_a_b_", 0), 0u);
  EXPECT_EQ(ImageWidget::downloadName(ui(), "http://a.test/x.gif", "id7"), "download_id7.jpg");
}

TEST_F(ImageTest, UrlShowsThePlaceholderThenTheDownloadedFile) {
  auto image =
      ImageWidget::create(ui(), {{"path", kUrl}, {"id", "c1"}, {"dir", "tmp"}, {"w", 20}, {"h", 10}}, root_.get());
  EXPECT_EQ(shownWidth(*image), 7);
  // Waiting for a download is not logged as a placeholder case, unlike an unusable path.
  EXPECT_EQ(linesWith({"Picture is placeholder"}), 0u);
  harness().advance(100);
  EXPECT_EQ(shownWidth(*image), 20);
  // The widget replaces the address in its frame with the name of the stored file.
  EXPECT_EQ(image->frame()["path"], "download_c1.png");
  EXPECT_EQ(root_->numChildren(), 1u);  // the placeholder is gone
  EXPECT_TRUE(std::filesystem::exists(harness().temporary() / "download_c1.png"));

  // With an id the file is found again; without one every build fetches anew.
  auto again = ImageWidget::create(ui(), {{"path", kUrl}, {"id", "c1"}, {"dir", "tmp"}}, root_.get());
  harness().advance(100);
  EXPECT_EQ(downloads(), 1u);
  auto anonymous = ImageWidget::create(ui(), {{"path", kUrl}, {"dir", "tmp"}}, root_.get());
  const std::string firstName = anonymous->imageId();
  harness().advance(100);
  anonymous->refresh({{"path", kUrl}});
  harness().advance(100);
  // One request for c1, whose second build reuses the file, one for the anonymous build and one
  // for its refresh, although that passes the same address: 3.
  EXPECT_EQ(downloads(), 3u);
  EXPECT_NE(anonymous->imageId(), firstName);
}

TEST_F(ImageTest, FailedDownloadShowsTheDefaultImage) {
  http_->respond("GET", "http://pics.test/missing.jpg", 404, "");
  auto image = ImageWidget::create(ui(), {{"path", "http://pics.test/missing.jpg"}, {"id", "m"}}, root_.get());
  harness().advance(100);
  // Width 5 and a single child show that the default image replaced the placeholder instead of
  // joining it.
  EXPECT_EQ(shownWidth(*image), 5);
  EXPECT_EQ(root_->numChildren(), 1u);
}

TEST_F(ImageTest, DownloadFinishingAfterDestroyDrawsNothingAndLeavesNoThrowawayFile) {
  auto image = ImageWidget::create(ui(), {{"path", kUrl}, {"dir", "tmp"}}, root_.get());
  const std::string name = "download_" + image->imageId();
  image->destroy();
  harness().advance(100);
  EXPECT_EQ(root_->numChildren(), 0u);
  EXPECT_FALSE(std::filesystem::exists(harness().temporary() / name));

  auto gone = ImageWidget::create(ui(), {{"path", kUrl}, {"dir", "tmp"}}, root_.get());
  const std::string goneName = "download_" + gone->imageId();
  // Dropping the handle leaves the picture in the group, so the test removes it by hand. It is
  // child 0 because the first widget's element has already gone.
  gone.reset();  // the screen went away with its widget
  root_->childAt(0)->removeSelf();
  harness().advance(100);
  EXPECT_EQ(root_->numChildren(), 0u);
  EXPECT_FALSE(std::filesystem::exists(harness().temporary() / goneName));
}

TEST_F(ImageTest, RefreshRebuildsOnlyForAnotherPath) {
  auto image = ImageWidget::create(ui(), {{"path", "img/pic.png"}, {"w", 20}, {"h", 10}, {"alpha", 1}}, root_.get());
  engine::DisplayObject* first = image->element();
  for (int frame = 0; frame < 5; ++frame) image->refresh({{"alpha", 0.5}, {"x", 3}});  // a tween's values
  image->refresh({{"path", "img/pic.png"}, {"isVisible", false}});
  EXPECT_EQ(image->builds(), 1);
  // The same pointer proves that the values were applied to the existing element.
  EXPECT_EQ(image->element(), first);
  EXPECT_DOUBLE_EQ(first->alpha, 0.5);
  EXPECT_DOUBLE_EQ(first->x, 3);
  EXPECT_FALSE(first->isVisible);
  image->refresh({{"path", "none"}});
  EXPECT_EQ(image->builds(), 2);
  EXPECT_EQ(shownWidth(*image), 7);
  EXPECT_EQ(root_->numChildren(), 1u);
}

// On a tablet a picture takes its tablet variant's own size; a refresh that keeps
// the path hands it the layout's scaled geometry, which must not resize it.
class TabletImageTest : public UiFixture {
 protected:
  void SetUp() override {
    start("ipad");
    // The two variants differ in size, so a width of 64 can come only from the _iPad file.
    picture("img/pic_iPad.png", 64, 32);
    picture("img/pic.png", 10, 10);
  }
};

TEST_F(TabletImageTest, SamePathRefreshKeepsThePictureSize) {
  writeLayout("pics", "iphone5",
              {{"content", {{{"_name", "pic"}, {"_type", "image"}, {"path", "img/pic.png"}, {"w", 40}, {"h", 40}}}}});
  Value* frames = screens().getFrameGroup("pics");
  ASSERT_TRUE(frames);
  // The layout is written for iphone5 with w 40; on the tablet it reads 68, a factor of 1.7.
  ASSERT_EQ((*frames)[0]["w"], 68);  // the layout's own size, scaled for the tablet
  SceneFiller filler(ui(), frames, &harness().stage());
  filler.createElements();
  engine::DisplayObject* shown = filler.getElement("pic");
  ASSERT_TRUE(shown);
  struct Case {
    const char* what;
    // The cases share one element and run in order: the alpha of 0.5 set by the second must
    // outlast the third. An empty object selects the filler's own refresh.
    Value data;
  } cases[] = {{"the filler's refresh", Value::object()},
               {"own path and sizes", {{"path", "img/pic.png"}, {"w", 68}, {"h", 68}, {"alpha", 0.5}}},
               {"tweened sizes", {{"w", 12}, {"h", 90}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.data.empty())
      filler.refresh();
    else
      dynamic_cast<ImageWidget&>(*filler.getElementClass("pic")->widget).refresh(c.data);
    // Fatal, because after a rebuild the raw pointer read below could refer to a removed element.
    ASSERT_EQ(filler.getElement("pic"), shown) << "not rebuilt";
    EXPECT_DOUBLE_EQ(shown->width(), 64);
    EXPECT_DOUBLE_EQ(shown->height(), 32);
  }
  EXPECT_DOUBLE_EQ(shown->alpha, 0.5) << "display properties still change";
}

}  // namespace
}  // namespace vantrel::testing
