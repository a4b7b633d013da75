/*
 * Checks the skeleton loader and the sampling of its timelines. Good and bad files are read
 * through a fixture rooted in the test data, while content faults are tried on documents built in
 * memory, so each can differ from a valid one in a single place. A failed load is tested as false
 * and carries an error with a kind and a message; the tests check both, since the message has to
 * lead the reader to the fault. The last test needs no files and samples a hand-made timeline.
 */
#include <gtest/gtest.h>

#include "engine/media/skeleton_data.hpp"

namespace {

using namespace engine;

const char* const kWalker = "assets/anims/walker/walker.json";

// Only the first root exists; the other two name folders that are not there, so whatever loads
// must come from the fixtures.
struct SkeletonFiles : ::testing::Test {
  Files files{VANTREL_FIXTURES_DIR "/skeleton", "/nonexistent/doc", "/nonexistent/tmp"};
};

TEST_F(SkeletonFiles, ReadsBonesSlotsAttachmentsAndAnimationsAtTheLoadScale) {
  SkeletonJson loader(files);
  // Set before the read, because scaling happens during loading: the expected 25, 15 and 5 below
  // are already halved, and the loaded data needs no further scaling.
  loader.scale = 0.5;
  const SkeletonLoad load = loader.readSkeletonData(kWalker);
  ASSERT_TRUE(load) << load.error->message;
  const SkeletonData& data = *load.data;
  EXPECT_EQ(data.folder, "assets/anims/walker");

  ASSERT_EQ(data.bones.size(), 3u);
  const BoneData& arm = data.bones[data.findBone("arm")];
  // Parents are stored as indexes into bones, the same numbers findBone returns, not as names or
  // pointers.
  EXPECT_EQ(arm.parent, data.findBone("body"));
  EXPECT_DOUBLE_EQ(arm.x, 25);  // lengths scale...
  EXPECT_DOUBLE_EQ(arm.length, 15);
  EXPECT_DOUBLE_EQ(arm.rotation, 90);  // ...angles and scale factors do not
  EXPECT_DOUBLE_EQ(arm.scaleX, 1);

  ASSERT_EQ(data.slots.size(), 2u);
  const SlotData& hand = data.slots[data.findSlot("hand")];
  ASSERT_EQ(hand.attachments.size(), 2u);
  EXPECT_EQ(hand.attachment, hand.findAttachment("hand_open"));
  EXPECT_EQ(hand.colour, (Color{1, 1, 1, 1}));
  EXPECT_DOUBLE_EQ(hand.attachments[0].width, 5);
  // Pictures default to images/<name>.png beside the file; "image" names another.
  EXPECT_EQ(data.imagePath(hand.attachments[0]), "assets/anims/walker/images/hand_open.png");
  EXPECT_EQ(data.imagePath(hand.attachments[1]), "assets/anims/walker/parts/fist.png");

  const SkeletonAnimation* wave = data.findAnimation("wave");
  // An assertion that ends the test, as the lines below dereference the pointer; findAnimation
  // gives null for an unknown name.
  ASSERT_NE(wave, nullptr);
  EXPECT_DOUBLE_EQ(wave->duration, 1);
  EXPECT_EQ(wave->timelines.size(), 5u);
  EXPECT_EQ(data.findAnimation("walk"), nullptr);
}

TEST_F(SkeletonFiles, MissingAndCorruptFilesAreReported) {
  SkeletonJson loader(files);
  struct Case {
    const char* path;
    SkeletonError::Kind kind;
  };
  // The path starting with "../skeleton" leads back to the real walker.json, since the root folder
  // is itself named skeleton. It must still count as missing: a path may not climb out of the
  // root, even to return.
  const Case cases[] = {
      {"assets/anims/none/none.json", SkeletonError::Kind::MissingFile},
      {"assets/anims/walker", SkeletonError::Kind::MissingFile},  // a folder, not a file
      {"../skeleton/assets/anims/walker/walker.json", SkeletonError::Kind::MissingFile},
      {"assets/anims/broken/broken.json", SkeletonError::Kind::NotJson},
  };
  for (const auto& c : cases) {
    const SkeletonLoad load = loader.readSkeletonData(c.path);
    EXPECT_FALSE(load) << c.path;
    ASSERT_TRUE(load.error) << c.path;
    EXPECT_EQ(load.error->kind, c.kind) << c.path;
    EXPECT_NE(load.error->message.find(c.path), std::string::npos) << load.error->message;
  }
}

TEST_F(SkeletonFiles, ContentFaultsAreReportedWithTheirPlace) {
  const Json slotBase = {
      {"name", "s"}, {"bone", "root"}, {"attachments", {{{"name", "a"}, {"width", 1}, {"height", 1}}}}};
  // Replaces whole top-level keys of the valid slot and keeps the rest, so a case holds just the
  // fault it names. Changing one attachment field therefore means giving the full attachments list
  // again.
  auto withSlot = [&](Json changes) {
    Json slot = slotBase;
    slot.update(changes);
    return Json{{"bones", {{{"name", "root"}}}}, {"slots", {slot}}};
  };
  // Puts one animation, "go", on the valid document. Its only bone is "root", its only slot "s"
  // and its only attachment "a", so other names are the unknown ones.
  auto withAnimation = [&](Json animation) {
    Json root = withSlot(Json::object());
    root["animations"] = {{"go", animation}};
    return root;
  };
  struct Case {
    Json root;
    const char* fragment;
  };
  // The fragments pin down the place as well as the fault. Bone a at index 0 names parent b at
  // index 1 and is refused although b exists, because a parent must come before its children. Key
  // times 1 then 0.5 are blamed on rotate[1], the key that goes back.
  const Case cases[] = {
      {Json::array(), "holds an object"},
      {Json{{"bones", Json::array()}}, "at least one bone"},
      {Json{{"bones", {{{"name", "a"}, {"parent", "b"}}, {{"name", "b"}}}}}, "bones[0]: parent \"b\""},
      {Json{{"bones", {{{"name", "a"}}, {{"name", "a"}}}}}, "defined twice"},
      {Json{{"bones", {{{"name", "a"}, {"x", "3"}}}}}, "bones[0]: \"x\" must be a number"},
      {withSlot({{"bone", "leg"}}), "unknown bone \"leg\""},
      {withSlot({{"attachment", "b"}}), "unknown attachment \"b\""},
      {withSlot({{"colour", "red"}}), "rrggbb"},
      {withSlot({{"colour", "ff00zz"}}), "rrggbb"},
      {withSlot({{"attachments", {{{"name", "a"}, {"width", 0}, {"height", 1}}}}}), "above 0"},
      {withSlot({{"attachments", {{{"name", "a"}, {"image", "../../secret.png"}, {"width", 1}, {"height", 1}}}}}),
       "must not leave"},
      {withSlot({{"attachments", {{{"name", "a"}, {"image", "/etc/a.png"}, {"width", 1}, {"height", 1}}}}}),
       "relative path"},
      {withAnimation({{"bones", {{"leg", {{"rotate", {{{"time", 0}}}}}}}}}), "animations.go.bones.leg: unknown bone"},
      {withAnimation({{"slots", {{"t", {{"colour", {{{"time", 0}}}}}}}}}), "unknown slot"},
      {withAnimation({{"bones", {{"root", {{"rotate", Json::array()}}}}}}), "at least one key"},
      {withAnimation({{"bones", {{"root", {{"rotate", {{{"angle", 3}}}}}}}}}), "\"time\" is missing"},
      {withAnimation({{"bones", {{"root", {{"rotate", {{{"time", -1}}}}}}}}}), "negative"},
      {withAnimation({{"bones", {{"root", {{"rotate", {{{"time", 1}}, {{"time", 0.5}}}}}}}}}),
       "rotate[1]: keys must be in time order"},
      {withAnimation({{"bones", {{"root", {{"rotate", {{{"time", 0}, {"curve", "bezier"}}}}}}}}}), "\"curve\""},
      {withAnimation({{"slots", {{"s", {{"attachment", {{{"time", 0}, {"name", "b"}}}}}}}}}),
       "unknown attachment \"b\""},
      {withAnimation({{"slots", {{"s", {{"attachment", {{{"time", 0}}}}}}}}}), "\"name\" is missing"},
      {withAnimation({{"slots", {{"s", {{"colour", {{{"time", 0}}}}}}}}}), "\"colour\" is missing"},
  };
  SkeletonJson loader(files);
  for (const auto& c : cases) {
    const SkeletonLoad load = loader.readSkeletonData(c.root, "x");
    EXPECT_FALSE(load) << c.root.dump();
    ASSERT_TRUE(load.error) << c.root.dump();
    // Faults in readable JSON share this one kind, so the message is what tells them apart.
    EXPECT_EQ(load.error->kind, SkeletonError::Kind::BadContent);
    EXPECT_NE(load.error->message.find(c.fragment), std::string::npos) << load.error->message;
  }
}

TEST_F(SkeletonFiles, AScaleThatIsNotPositiveIsRefused) {
  SkeletonJson loader(files);
  // NaN compares false with everything, so a test for scale <= 0 would let it through; the check
  // has to demand scale > 0.
  for (double scale : {0.0, -1.0, std::nan("")}) {
    loader.scale = scale;
    const SkeletonLoad load = loader.readSkeletonData(kWalker);
    EXPECT_FALSE(load) << scale;
  }
}

TEST(SkeletonTimeline, SamplesHoldOutsideTheKeysAndFollowEachKeysCurve) {
  Timeline line;
  line.kind = TimelineKind::Translate;
  // A key's curve governs the span from that key to the next one. The Stepped key at 2 therefore
  // holds (10, 30) right up to 3.
  line.keys = {{1, {0, 10}, Curve::Linear},
               {2, {10, 30}, Curve::Stepped},
               {3, {20, 0}, Curve::Linear},
               {3, {50, 0}, Curve::Linear},  // two keys at one time: a jump
               {4, {60, 0}, Curve::Linear}};
  struct Case {
    double time, x, y;
  };
  // At 1.5, halfway between the first two keys, (0, 10) and (10, 30) blend to (5, 20). At exactly
  // 3 the later of the two keys wins, giving 50 and not 20, and 3.5 blends on from there to 55.
  // Times 0 and 9 lie outside the keys and take the first and last values.
  const Case cases[] = {{0, 0, 10}, {1, 0, 10},   {1.5, 5, 20}, {2, 10, 30}, {2.9, 10, 30},
                        {3, 50, 0}, {3.5, 55, 0}, {4, 60, 0},   {9, 60, 0}};
  for (const auto& c : cases) {
    const auto v = line.sample(c.time);
    EXPECT_DOUBLE_EQ(v[0], c.x) << c.time;
    EXPECT_DOUBLE_EQ(v[1], c.y) << c.time;
  }
}

}  // namespace
