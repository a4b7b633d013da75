/*
 * Checks that a skeleton drawable keeps one picture per slot attachment in a display group, and
 * that the pictures move, tint, show and hide with the pose. The fixture loads the walker data and
 * supplies a factory that records requests and returns plain rectangles, so tests using it need no
 * image files. A test sets the factory, may play an animation through update and apply, then calls
 * updateWorldTransform, the step that makes and places the pictures. Two tests pass a display
 * instead and get real images. The drawable holds its group weakly, so a test that wants pictures
 * must keep the group alive.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/media/skeleton_animation.hpp"
#include "engine/media/skeleton_drawable.hpp"

namespace {

using namespace engine;

constexpr double kEps = 1e-9;
const double kCos30 = std::cos(M_PI / 6);

// One request made to the fake factory: the size asked for, not the size handed back, which may be
// larger.
struct Made {
  std::string path;
  double w, h;
};

struct DrawnWalker : ::testing::Test {
  // The asset paths resolve against the first folder; the other two do not exist, so nothing can
  // be read from them.
  Files files{VANTREL_FIXTURES_DIR "/skeleton", "/nonexistent/doc", "/nonexistent/tmp"};
  std::shared_ptr<const SkeletonData> data;
  std::shared_ptr<Group> group = Group::create();
  std::vector<Made> made;
  double oversize = 1;  // the fake factory makes pictures this much larger than asked

  // A fatal failure here keeps the test body from running, so the tests can use data without
  // checking it.
  void SetUp() override {
    SkeletonJson loader(files);
    auto load = loader.readSkeletonData("assets/anims/walker/walker.json");
    ASSERT_TRUE(load);
    data = load.data;
  }

  // The returned function captures the fixture and reads oversize when a picture is made, not when
  // the factory is set. It gives the rectangle no parent; the drawable has to put it into the
  // group.
  PictureFactory fakeFactory() {
    return [this](const std::string& path, double w, double h) -> std::shared_ptr<DisplayObject> {
      made.push_back({path, w, h});
      return Rect::create(w * oversize, h * oversize);
    };
  }

  // Where a point of the picture's own frame lands in the group.
  static Point inGroup(const DisplayObject& picture, Point local) { return picture.transform().apply(local); }
};

void expectPoint(Point actual, double x, double y, const std::string& what) {
  EXPECT_NEAR(actual.x, x, kEps) << what;
  EXPECT_NEAR(actual.y, y, kEps) << what;
}

TEST_F(DrawnWalker, MakesOnePicturePerSlotAttachmentInSlotOrder) {
  SkeletonDrawable skeleton(data, group);
  skeleton.setPictureFactory(fakeFactory());
  EXPECT_TRUE(made.empty());  // nothing is made before the first world update
  skeleton.updateWorldTransform();
  // The second update must reuse the pictures of the first, or six requests would be recorded
  // instead of three.
  skeleton.updateWorldTransform();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].path, "assets/anims/walker/images/torso.png");
  EXPECT_EQ(made[1].path, "assets/anims/walker/images/hand_open.png");
  // This attachment is drawn from a path that differs from its name, in another folder than the
  // other two.
  EXPECT_EQ(made[2].path, "assets/anims/walker/parts/fist.png");
  EXPECT_EQ(made[2].w, 8);
  ASSERT_EQ(group->numChildren(), 3u);
  EXPECT_EQ(group->childAt(0), skeleton.picture("torso", "torso"));
  EXPECT_EQ(group->childAt(1), skeleton.picture("hand", "hand_open"));
  EXPECT_EQ(group->childAt(2), skeleton.picture("hand", "hand_closed"));
  // An attachment the slot does not have gives null rather than a failure.
  EXPECT_EQ(skeleton.picture("hand", "thumb"), nullptr);
}

TEST_F(DrawnWalker, PicturesFollowThePoseTheColourAndTheAttachmentTimeline) {
  // Running the same checks with pictures of twice the requested size shows that the drawable
  // scales a picture to its attachment instead of trusting the size it gets back.
  for (double oversize : {1.0, 2.0}) {
    this->oversize = oversize;
    auto target = Group::create();
    SkeletonDrawable skeleton(data, target);
    skeleton.setPictureFactory(fakeFactory());
    AnimationState state{AnimationStateData(data)};
    ASSERT_TRUE(state.setAnimationByName(0, "wave", true));
    const std::string what = "oversize " + std::to_string(oversize);

    // The order matters: update moves the clock, apply writes bone and slot values, and
    // updateWorldTransform turns them into picture positions.
    state.update(0.25);
    state.apply(skeleton);
    skeleton.updateWorldTransform();
    auto torso = skeleton.picture("torso", "torso");
    auto open = skeleton.picture("hand", "hand_open");
    auto closed = skeleton.picture("hand", "hand_closed");
    ASSERT_TRUE(torso && open && closed);
    EXPECT_TRUE(open->isVisible);
    EXPECT_FALSE(closed->isVisible);
    // The torso's own turn cancels its bone's: upright, centred halfway up the body.
    expectPoint({torso->x, torso->y}, 110, 175, what);
    EXPECT_NEAR(torso->rotation, 0, kEps);
    // The hand sits at the arm's tip, turned with the arm; its right edge is 5 further along.
    expectPoint({open->x, open->y}, 110 + 30 * kCos30, 165, what);
    EXPECT_NEAR(open->rotation, 30, kEps);
    // The attachment is 10 wide, so its right edge is 5 from the centre. At oversize 2 the picture
    // is 20 wide and the same edge is at local x 10, yet it must land on the same point: 35 along
    // the arm at 30 degrees, which gives y = 150 + 35 * 0.5 = 167.5.
    expectPoint(inGroup(*open, {5 * oversize, 0}), 110 + 35 * kCos30, 167.5, what);
    EXPECT_NEAR(open->fill.g, 0.75, kEps);
    EXPECT_NEAR(open->alpha, 0.75, kEps);

    // The clock is now at 0.75, where the timeline shows the other hand. Both pictures stay in the
    // group and only their visibility changes.
    state.update(0.5);
    state.apply(skeleton);
    skeleton.updateWorldTransform();
    EXPECT_FALSE(open->isVisible);
    EXPECT_TRUE(closed->isVisible);
    expectPoint({closed->x, closed->y}, 130 + 30 * kCos30, 130, what);

    state.update(0.5);  // wraps to 0.25: the open hand is back
    state.apply(skeleton);
    skeleton.updateWorldTransform();
    EXPECT_TRUE(open->isVisible);
    EXPECT_FALSE(closed->isVisible);
  }
}

TEST_F(DrawnWalker, FlippedPicturesAreMirrorImages) {
  std::vector<std::shared_ptr<Group>> groups;  // the drawables hold their groups weakly
  // Builds a drawable posed at 0.25 s with the given flips. The animation state may die on return
  // because the pose is already stored in the bones and pictures. The flips are set before the
  // world update so that it takes them into account.
  auto pose = [&](bool flipX, bool flipY) {
    auto target = groups.emplace_back(Group::create());
    auto skeleton = std::make_unique<SkeletonDrawable>(data, target);
    skeleton->setPictureFactory(fakeFactory());
    skeleton->flipX = flipX;
    skeleton->flipY = flipY;
    AnimationState state{AnimationStateData(data)};
    state.setAnimationByName(0, "wave", true);
    state.update(0.25);
    state.apply(*skeleton);
    skeleton->updateWorldTransform();
    return skeleton;
  };
  auto plain = pose(false, false);
  for (auto [fx, fy] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    auto flipped = pose(fx, fy);
    // Flipping negates world coordinates about the group's origin, so a corner at (x, y) must move
    // to (sx * x, sy * y).
    const double sx = fx ? -1 : 1, sy = fy ? -1 : 1;
    for (auto [slot, attachment] : {std::pair{"torso", "torso"}, std::pair{"hand", "hand_open"}}) {
      auto a = plain->picture(slot, attachment);
      auto b = flipped->picture(slot, attachment);
      ASSERT_TRUE(a && b);
      // Three corners that are not on one line fix an affine transform completely. Comparing
      // centres alone would miss a picture that was moved to the right place but turned instead of
      // mirrored.
      for (Point corner : {Point{-4, -3}, Point{4, -3}, Point{4, 3}}) {
        const Point p = inGroup(*a, corner);
        expectPoint(inGroup(*b, corner), sx * p.x, sy * p.y, std::string(attachment) + " corner");
      }
    }
  }
}

TEST_F(DrawnWalker, DefaultFactoryMakesEngineImagesFromTheResourceFolder) {
  Display display(DisplaySettings{}, findDeviceProfile("iphone5").value(), files);
  SkeletonJson loader(files);
  // With half scale the expected size differs from both the file's attachment size and the
  // bitmap's, so a mix-up of the three would show.
  loader.scale = 0.5;
  auto load = loader.readSkeletonData("assets/anims/walker/walker.json");
  ASSERT_TRUE(load);
  auto target = display.newGroup();
  SkeletonDrawable skeleton(load.data, target, &display);
  skeleton.updateWorldTransform();
  ASSERT_EQ(target->numChildren(), 3u);
  auto torso = std::dynamic_pointer_cast<Image>(skeleton.picture("torso", "torso"));
  ASSERT_TRUE(torso);
  // The bitmap is 4 pixels wide, but the picture is drawn at the attachment's size: 20 * 0.5 = 10
  // wide and 50 * 0.5 = 25 high.
  EXPECT_EQ(torso->bitmap()->width(), 4);  // torso.png
  EXPECT_DOUBLE_EQ(torso->width(), 10);    // the attachment's 20, at scale 0.5
  EXPECT_DOUBLE_EQ(torso->height(), 25);
  EXPECT_EQ(display.stage().numChildren(), 1u);  // only the group: pictures live inside it
}

TEST_F(DrawnWalker, MissingPicturesLeaveGapsAndTheRestIsDrawn) {
  Display display(DisplaySettings{}, findDeviceProfile("iphone5").value(), files);
  // The smallest skeleton that shows the case: one bone and two slots, the first naming a picture
  // that has no file. Having the gap come first proves that the later slot is still drawn.
  const Json root = {{"bones", {{{"name", "root"}}}},
                     {"slots",
                      {{{"name", "ghost"},
                        {"bone", "root"},
                        {"attachment", "ghost"},
                        {"attachments", {{{"name", "ghost"}, {"width", 4}, {"height", 4}}}}},
                       {{"name", "hand"},
                        {"bone", "root"},
                        {"attachment", "hand_open"},
                        {"attachments", {{{"name", "hand_open"}, {"width", 4}, {"height", 4}}}}}}}};
  SkeletonJson loader(files);
  auto load = loader.readSkeletonData(root, "assets/anims/walker");
  ASSERT_TRUE(load) << load.error->message;
  auto target = display.newGroup();
  SkeletonDrawable skeleton(load.data, target, &display);
  skeleton.updateWorldTransform();
  // A gap must stay a gap on later updates, without a second copy of the picture that was found.
  skeleton.updateWorldTransform();
  EXPECT_EQ(target->numChildren(), 1u);
  EXPECT_EQ(skeleton.picture("ghost", "ghost"), nullptr);
  EXPECT_NE(skeleton.picture("hand", "hand_open"), nullptr);
}

TEST_F(DrawnWalker, ReplacingTheFactoryRebuildsThePictures) {
  SkeletonDrawable skeleton(data, group);
  skeleton.setPictureFactory(fakeFactory());
  skeleton.updateWorldTransform();
  auto first = skeleton.picture("hand", "hand_open");
  skeleton.setPictureFactory(fakeFactory());
  // The old pictures leave the group as soon as the factory is replaced, while the new ones wait
  // for the next world update.
  EXPECT_EQ(group->numChildren(), 0u);
  EXPECT_TRUE(first->isRemoved());
  skeleton.updateWorldTransform();
  // Three requests from the first build and three from the second, since made is not cleared in
  // between.
  EXPECT_EQ(made.size(), 6u);
  EXPECT_EQ(group->numChildren(), 3u);
  EXPECT_NE(skeleton.picture("hand", "hand_open"), first);
}

TEST_F(DrawnWalker, UpdatesAfterTheOwnerRemovedTheGroupOnlyPoseTheBones) {
  SkeletonDrawable skeleton(data, group);
  skeleton.setPictureFactory(fakeFactory());
  skeleton.updateWorldTransform();
  auto open = skeleton.picture("hand", "hand_open");
  // Removing the group and dropping the fixture's pointer leaves the drawable with a weak
  // reference to nothing.
  group->removeSelf();
  group.reset();
  skeleton.findBone("root")->x = 7;
  skeleton.updateWorldTransform();
  EXPECT_EQ(skeleton.picture("hand", "hand_open"), nullptr);
  EXPECT_EQ(skeleton.group(), nullptr);
  // The bones still work without a group, so a pose can be computed after its pictures are gone.
  EXPECT_DOUBLE_EQ(skeleton.findBone("root")->worldX(), 7);
  EXPECT_EQ(made.size(), 3u);

  // A group gone before the first update: nothing is made at all.
  made.clear();
  // The test still holds this pointer, so it is the removal, not the group's destruction, that has
  // to stop the pictures from being made.
  auto gone = Group::create();
  SkeletonDrawable late(data, gone);
  late.setPictureFactory(fakeFactory());
  gone->removeSelf();
  late.updateWorldTransform();
  EXPECT_TRUE(made.empty());
}

TEST_F(DrawnWalker, DebugDrawingShowsBonesAndTheBoundingBoxAboveThePictures) {
  SkeletonDrawable skeleton(data, group);
  skeleton.setPictureFactory(fakeFactory());
  skeleton.debug = true;
  skeleton.debugAabb = true;
  skeleton.updateWorldTransform();
  skeleton.updateWorldTransform();  // redrawn, not piled up
  // Three pictures, one bounding box and one line for each of three bones, added in that order.
  // This fixes the indices used below: the box is child 3 and the arm, the last bone, is child 6.
  ASSERT_EQ(group->numChildren(), 3u + 1u + 3u);
  auto box = group->childAt(3);
  EXPECT_EQ(box->kind(), ObjectKind::Rect);
  // In the set-up pose the torso covers x 90 to 110 and y 150 to 200, and the hand x 125 to 135
  // and y 145 to 155. Together they span 90 to 135 and 145 to 200, hence 45 by 55.
  EXPECT_DOUBLE_EQ(box->width(), 45);
  EXPECT_DOUBLE_EQ(box->height(), 55);
  expectPoint({box->x, box->y}, 112.5, 172.5, "box centre");
  auto arm = std::dynamic_pointer_cast<Line>(group->childAt(6));
  ASSERT_TRUE(arm);
  expectPoint({arm->x, arm->y}, 100, 150, "arm start");
  // The line's points are relative to its own position, so the tip is the sum of the two.
  expectPoint({arm->x + arm->points().back().x, arm->y + arm->points().back().y}, 130, 150, "arm tip");
  // Turning the flags off takes effect at the next world update, which removes the shapes and
  // leaves the pictures.
  skeleton.debug = skeleton.debugAabb = false;
  skeleton.updateWorldTransform();
  EXPECT_EQ(group->numChildren(), 3u);
}

}  // namespace
