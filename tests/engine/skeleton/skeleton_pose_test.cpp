/*
 * Checks the bone maths, animation playback and bounds of a skeleton without any display.
 * Positions worked out by hand for a few moments of the walker's one-second "wave" serve as the
 * expected poses. A test usually builds a walker, which ties a skeleton and an animation state to
 * the same data, starts an animation, and lets play advance the clock, apply the tracks and
 * refresh the world transforms. The results are compared as the root's position and the tips of
 * the body and arm, which between them reveal errors in translation, rotation and inherited scale.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/media/skeleton.hpp"
#include "engine/media/skeleton_animation.hpp"
#include "engine/media/skeleton_data.hpp"

namespace {

using namespace engine;

constexpr double kEps = 1e-9;
const double kCos30 = std::cos(M_PI / 6);

// Reads the file anew on each call, so two calls give equal but distinct data objects; the test
// with a stranger's skeleton relies on that. A load failure is reported without stopping the test,
// and the pointer is returned regardless.
std::shared_ptr<const SkeletonData> loadWalker(double scale = 1) {
  static const Files files{VANTREL_FIXTURES_DIR "/skeleton", "/nonexistent/doc", "/nonexistent/tmp"};
  SkeletonJson loader(files);
  loader.scale = scale;
  auto load = loader.readSkeletonData("assets/anims/walker/walker.json");
  EXPECT_TRUE(load) << (load.error ? load.error->message : "");
  return load.data;
}

void expectPoint(Point actual, double x, double y, const std::string& what) {
  EXPECT_NEAR(actual.x, x, kEps) << what;
  EXPECT_NEAR(actual.y, y, kEps) << what;
}

struct Pose {
  double rootX, rootY;
  double bodyTipX, bodyTipY;
  double armTipX, armTipY;
};

// Compares tips rather than angles, because a tip depends on everything its bone inherits from its
// parents.
void expectPose(const Skeleton& skeleton, const Pose& p, const std::string& what) {
  const Bone* root = skeleton.findBone("root");
  expectPoint({root->worldX(), root->worldY()}, p.rootX, p.rootY, what + " root");
  expectPoint(skeleton.findBone("body")->tip(), p.bodyTipX, p.bodyTipY, what + " body tip");
  expectPoint(skeleton.findBone("arm")->tip(), p.armTipX, p.armTipY, what + " arm tip");
}

// Where the walker's "wave" puts the bones (worked out by hand from the file).
const Pose kAtStart{100, 200, 100, 150, 130, 150};
// The root slides from x 100 to 140 in one second, so a quarter of the way it is at 110. The arm's
// tip is 30 * sin(30) = 15 from the body's tip in y, giving 165.
const Pose kAtQuarter{110, 200, 110, 150, 110 + 30 * kCos30, 165};        // arm turned 30 degrees
// The stretch is inherited. The body grows from 50 to 100, so its tip is at y = 200 - 100 = 100.
// The arm's offset along the body's direction doubles too, from 15 to 30, which puts its tip at y
// 130 while its x offset is unchanged.
const Pose kAtThreeQuarters{130, 200, 130, 100, 130 + 30 * kCos30, 130};  // body stretched twice along itself
const Pose kAtEnd{140, 200, 140, 150, 170, 150};

// The data comes first because the skeleton and the state are built from it, and both must share
// the same object for apply to accept the skeleton.
struct Walker {
  std::shared_ptr<const SkeletonData> data = loadWalker();
  Skeleton skeleton{data};
  AnimationState state{AnimationStateData(data)};

  // Takes all steps before applying once, so only the final time shapes the pose. The assertion
  // ends this helper, not the calling test.
  void play(std::initializer_list<double> steps) {
    for (double step : steps) state.update(step);
    ASSERT_TRUE(state.apply(skeleton));
    skeleton.updateWorldTransform();
  }
};

// No world update is called here: a new skeleton must already have its world transforms computed
// for the set-up pose.
TEST(SkeletonPose, SetUpPoseFollowsTheBoneHierarchy) {
  Walker w;
  expectPose(w.skeleton, kAtStart, "set-up");
  EXPECT_NEAR(w.skeleton.findBone("body")->worldRotation(), -90, kEps);
  EXPECT_NEAR(w.skeleton.findBone("arm")->worldRotation(), 0, kEps);
}

TEST(SkeletonPose, ALoopingAnimationPutsTheBonesWhereTheFileSays) {
  struct Case {
    std::initializer_list<double> steps;
    Pose pose;
    const char* hand;
    const char* what;
  };
  // The steps add up to a time that wraps at the length of one second: 0.5 + 0.5 + 0.25 gives 0.25
  // after one wrap, and 3.75 gives 0.75 after three. Splitting the same time into several steps
  // must not change the pose.
  const Case cases[] = {
      {{0}, kAtStart, "hand_open", "t=0"},
      {{0.25}, kAtQuarter, "hand_open", "mid-key"},
      {{0.1, 0.15}, kAtQuarter, "hand_open", "mid-key in two steps"},
      {{0.75}, kAtThreeQuarters, "hand_closed", "stepped scale and attachment"},
      {{0.5, 0.5, 0.25}, kAtQuarter, "hand_open", "after one wrap"},
      {{1.25}, kAtQuarter, "hand_open", "wrap in one step"},
      {{3.75}, kAtThreeQuarters, "hand_closed", "after three wraps"},
  };
  for (const auto& c : cases) {
    Walker w;
    ASSERT_TRUE(w.state.setAnimationByName(0, "wave", true));
    w.play(c.steps);
    expectPose(w.skeleton, c.pose, c.what);
    const Slot* hand = w.skeleton.findSlot("hand");
    ASSERT_NE(hand->currentAttachment(), nullptr) << c.what;
    EXPECT_EQ(hand->currentAttachment()->name, c.hand) << c.what;
  }
}

TEST(SkeletonPose, ColourTimelineInterpolatesEveryChannel) {
  Walker w;
  ASSERT_TRUE(w.state.setAnimationByName(0, "wave", true));
  w.play({0.25});
  const Color c = w.skeleton.findSlot("hand")->colour;
  // Red stays at 1 while the other channels have dropped, so a value copied from one channel to
  // another would be noticed.
  EXPECT_NEAR(c.r, 1, kEps);
  EXPECT_NEAR(c.g, 0.75, kEps);
  EXPECT_NEAR(c.b, 0.75, kEps);
  EXPECT_NEAR(c.a, 0.75, kEps);
}

TEST(SkeletonPose, AnimationsPlayOnceWhenTheTrackOrTheStateDoesNotLoop) {
  struct Case {
    bool stateLoops, trackLoops;
  };
  // Looping needs both flags; either one being false makes the animation play once.
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    auto data = loadWalker();
    Skeleton skeleton(data);
    AnimationState state(AnimationStateData(data), c.stateLoops);
    ASSERT_TRUE(state.setAnimationByName(0, "wave", c.trackLoops));
    state.update(0.75);
    EXPECT_FALSE(state.isComplete(0));
    // The total of 1.25 would wrap to the quarter pose if it looped. Playing once, it must hold
    // the pose of time 1 instead.
    state.update(0.5);
    EXPECT_TRUE(state.isComplete(0));
    state.apply(skeleton);
    skeleton.updateWorldTransform();
    expectPose(skeleton, kAtEnd, "held at the end");
  }
}

TEST(SkeletonPose, FlipsMirrorTheWorldAboutTheSkeletonsOrigin) {
  struct Case {
    bool flipX, flipY;
    double sx, sy;
  };
  const Case cases[] = {{true, false, -1, 1}, {false, true, 1, -1}, {true, true, -1, -1}};
  for (const auto& c : cases) {
    Walker w;
    ASSERT_TRUE(w.state.setAnimationByName(0, "wave", true));
    w.skeleton.flipX = c.flipX;
    w.skeleton.flipY = c.flipY;
    w.play({0.25});
    const Pose& p = kAtQuarter;
    // Mirroring negates world positions, with both axes at once equal to a half turn about the
    // origin.
    expectPose(
        w.skeleton,
        {c.sx * p.rootX, c.sy * p.rootY, c.sx * p.bodyTipX, c.sy * p.bodyTipY, c.sx * p.armTipX, c.sy * p.armTipY},
        "flip " + std::to_string(c.flipX) + std::to_string(c.flipY));
  }
}

TEST(SkeletonPose, SetUpPoseUndoesAnAnimation) {
  Walker w;
  ASSERT_TRUE(w.state.setAnimationByName(0, "wave", true));
  // The pose at 0.75 has a moved root, a stretched body, a turned arm and the other hand, so a
  // reset that forgot one of them would fail.
  w.play({0.75});
  w.skeleton.setToSetupPose();
  w.skeleton.updateWorldTransform();
  expectPose(w.skeleton, kAtStart, "reset");
  const Slot* hand = w.skeleton.findSlot("hand");
  EXPECT_EQ(hand->currentAttachment()->name, "hand_open");
  EXPECT_EQ(hand->colour, (Color{1, 1, 1, 1}));
}

TEST(SkeletonPose, UnknownAnimationIsReportedAndLeavesTheTrackAlone) {
  Walker w;
  EXPECT_FALSE(w.state.setAnimationByName(0, "walk", true));
  EXPECT_EQ(w.state.current(0), nullptr);
  ASSERT_TRUE(w.state.setAnimationByName(0, "wave", true));
  w.state.update(0.25);
  // A failed request must not disturb what is playing: the animation and its time of 0.25 both
  // survive.
  EXPECT_FALSE(w.state.setAnimationByName(0, "walk", true));
  ASSERT_NE(w.state.current(0), nullptr);
  EXPECT_EQ(w.state.current(0)->name, "wave");
  EXPECT_DOUBLE_EQ(w.state.trackTime(0), 0.25);
  // A negative track index is refused with false, even though the animation exists.
  EXPECT_FALSE(w.state.setAnimationByName(-1, "wave", true));
}

TEST(SkeletonPose, StepsThatGoBackOrAreNotNumbersAreIgnored) {
  Walker w;
  ASSERT_TRUE(w.state.setAnimationByName(0, "wave", true));
  // Each bad step must be dropped on its own. Once added, a NaN or an infinity would stay in the
  // clock and spoil the later times as well.
  w.play({0.25, -5, std::nan(""), INFINITY});
  expectPose(w.skeleton, kAtQuarter, "after bad steps");
}

TEST(SkeletonPose, AHigherTrackWinsWhereBothAnimate) {
  Walker w;
  ASSERT_TRUE(w.state.setAnimationByName(0, "wave", true));
  ASSERT_TRUE(w.state.setAnimationByName(1, "hide", true));
  w.play({0.25});
  EXPECT_EQ(w.skeleton.findSlot("torso")->currentAttachment(), nullptr);
  expectPose(w.skeleton, kAtQuarter, "lower track still plays");
  w.state.clearTrack(1);
  // Going back to the set-up pose shows the torso again. The zero step then reapplies the tracks,
  // and the torso would vanish once more if the cleared track still had effect.
  w.skeleton.setToSetupPose();
  w.play({0});
  EXPECT_NE(w.skeleton.findSlot("torso")->currentAttachment(), nullptr);
}

TEST(SkeletonPose, StateRefusesASkeletonOfOtherData) {
  auto other = loadWalker();
  Walker w;
  Skeleton stranger(other);
  ASSERT_TRUE(w.state.setAnimationByName(0, "wave", true));
  w.state.update(0.25);
  // Both data objects come from the same file, so the state must compare which object it is, not
  // what it contains.
  EXPECT_FALSE(w.state.apply(stranger));
}

TEST(SkeletonBoundsTest, BoxesTheShownAttachmentsAtTheLoadScale) {
  struct Case {
    double scale;
    const char* animation;
    Bounds expected;
  };
  // Bounds are given as xMin, yMin, xMax, yMax. Halving the load scale halves all four, since
  // positions and attachment sizes shrink together: 135 becomes 67.5.
  const Case cases[] = {
      {1, nullptr, {90, 145, 135, 200}},
      {0.5, nullptr, {45, 72.5, 67.5, 100}},
      {1, "hide", {125, 145, 135, 155}},  // the torso is hidden: only the hand counts
  };
  for (const auto& c : cases) {
    auto data = loadWalker(c.scale);
    Skeleton skeleton(data);
    // Without an animation the bounds are taken straight from the new skeleton, whose world
    // transforms are ready after construction.
    if (c.animation) {
      AnimationState state{AnimationStateData(data)};
      ASSERT_TRUE(state.setAnimationByName(0, c.animation, true));
      state.apply(skeleton);
      skeleton.updateWorldTransform();
    }
    SkeletonBounds bounds;
    bounds.update(skeleton);
    ASSERT_FALSE(bounds.empty());
    EXPECT_NEAR(bounds.minX(), c.expected.xMin, kEps) << c.scale;
    EXPECT_NEAR(bounds.minY(), c.expected.yMin, kEps) << c.scale;
    EXPECT_NEAR(bounds.maxX(), c.expected.xMax, kEps) << c.scale;
    EXPECT_NEAR(bounds.maxY(), c.expected.yMax, kEps) << c.scale;
  }
}

TEST(SkeletonBoundsTest, NoShownAttachmentMeansEmpty) {
  Walker w;
  // An attachment index of -1 means that the slot shows nothing.
  for (auto& slot : w.skeleton.slots()) slot.attachment = -1;
  SkeletonBounds bounds;
  bounds.update(w.skeleton);
  EXPECT_TRUE(bounds.empty());
  EXPECT_EQ(bounds.width(), 0);
}

}  // namespace
