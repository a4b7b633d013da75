/*
 * Checks the easing table and its functions from four sides: the names resolve, each curve meets
 * its ends exactly, a selection agrees with separately written equations, and a few values pin the
 * shapes. An easing takes the time t, start b, change c and duration d, so the end value is b + c
 * and not c.
 */
#include "engine/anim/easing.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// The layouts name easings by these texts; each must resolve.
std::vector<std::string> classicNames() {
  // One linear plus ten families in four forms makes 41 names.
  std::vector<std::string> names{"linear"};
  for (const char* family : {"Quad", "Cubic", "Quart", "Quint", "Sine", "Expo", "Circ", "Back", "Elastic", "Bounce"}) {
    for (const char* form : {"in", "out", "inOut", "outIn"}) names.push_back(std::string(form) + family);
  }
  return names;
}

TEST(Easing, EveryClassicNameResolvesAndUnknownNamesDoNot) {
  for (const auto& name : classicNames()) EXPECT_NE(findEasing(name), nullptr) << name;
  // Equal sizes mean the table holds no name beyond the list, so a new easing must be added to
  // classicNames too.
  EXPECT_EQ(easingFunctions().size(), classicNames().size());
  // Lookup is case-sensitive: only the spelling inOutSine matches.
  EXPECT_EQ(findEasing("inoutsine"), nullptr);
  EXPECT_EQ(findEasing(""), nullptr);
  EXPECT_EQ(findEasing("inOutSine"), &easing::inOutSine);
}

TEST(Easing, EveryFunctionStartsAtBEndsAtBPlusCAndNeverAnswersNaN) {
  for (const auto& [name, ease] : easingFunctions()) {
    SCOPED_TRACE(name);
    // Exact comparison on purpose: a tolerance would hide an end value such as 99.999, which
    // rounds down to 99.
    EXPECT_EQ(ease(0, 10, 90, 500), 10);
    // Exactly the end value at the duration: counters rounding down must reach it.
    EXPECT_EQ(ease(500, 10, 90, 500), 100);
    EXPECT_EQ(ease(500, 100, -100, 500), 0);
    // No duration: the end value, not 0/0.
    EXPECT_EQ(ease(0, 10, 90, 0), 100);
    EXPECT_EQ(ease(250, 10, 90, 0), 100);
    // 12.5 is exact in binary, so the loop does reach t = 500 and samples both ends.
    for (double t = 0; t <= 500; t += 12.5) EXPECT_TRUE(std::isfinite(ease(t, 10, 90, 500))) << t;
  }
}

// The classic equations as usually published, written independently of the
// engine's derivation, so a slip in deriving out/inOut/outIn shows here.
namespace reference {
double inQuad(double t, double b, double c, double d) {
  t /= d;
  return c * t * t + b;
}
double outQuad(double t, double b, double c, double d) {
  t /= d;
  return -c * t * (t - 2) + b;
}
// Two half-size curves joined at b + c / 2, each run at double speed. With b -40, c 240, d 800, t
// 200 becomes outQuad(400, -40, 120, 800), which is 50.
double outInQuad(double t, double b, double c, double d) {
  return t < d / 2 ? outQuad(t * 2, b, c / 2, d) : inQuad(t * 2 - d, b + c / 2, c / 2, d);
}
double inOutCubic(double t, double b, double c, double d) {
  // Time now runs from 0 to 2, with the halves meeting at 1; taking off 2 below turns the second
  // half into -1 to 0. The other inOut curves use similar shifts.
  t /= d / 2;
  if (t < 1) return c / 2 * t * t * t + b;
  t -= 2;
  return c / 2 * (t * t * t + 2) + b;
}
double outQuint(double t, double b, double c, double d) {
  t = t / d - 1;
  return c * (t * t * t * t * t + 1) + b;
}
double inOutSine(double t, double b, double c, double d) { return -c / 2 * (std::cos(M_PI * t / d) - 1) + b; }
double inOutExpo(double t, double b, double c, double d) {
  // The powers never reach 0, so without these two returns the curve would miss both ends by c / 2
  // * 2^-10, about 0.117 for c = 240.
  if (t == 0) return b;
  if (t == d) return b + c;
  t /= d / 2;
  if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
  t -= 1;
  return c / 2 * (-std::pow(2, -10 * t) + 2) + b;
}
double inOutCirc(double t, double b, double c, double d) {
  t /= d / 2;
  if (t < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
  t -= 2;
  return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
}
double inOutBack(double t, double b, double c, double d) {
  const double s = 1.70158 * 1.525;
  t /= d / 2;
  // The bracket is negative while t is below s / (s + 1), about 0.72, which makes the curve dip
  // under b first.
  if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
  t -= 2;
  return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}
double outElastic(double t, double b, double c, double d) {
  if (t == 0) return b;
  t /= d;
  // Needed for an exact end: the decaying sine is still c * 2^-10 * 0.5 away from b + c at t = 1.
  if (t == 1) return b + c;
  const double p = d * .3, s = p / 4;
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * M_PI) / p) + c + b;
}
double inOutElastic(double t, double b, double c, double d) {
  if (t == 0) return b;
  t /= d / 2;
  if (t == 2) return b + c;
  const double p = d * (.3 * 1.5), s = p / 4;
  // Puts half time at 0, where the sine is -1 and the second formula gives b + c / 2.
  t -= 1;
  if (t < 0) return -.5 * (c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * M_PI) / p)) + b;
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * M_PI) / p) * .5 + c + b;
}
double outBounce(double t, double b, double c, double d) {
  t /= d;
  // Four parabolas; since 2.75 squared is 7.5625, each one touches b + c where it meets the next,
  // and the last ends there.
  if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return c * (7.5625 * t * t + .75) + b;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return c * (7.5625 * t * t + .9375) + b;
  }
  t -= 2.625 / 2.75;
  return c * (7.5625 * t * t + .984375) + b;
}
double inOutBounce(double t, double b, double c, double d) {
  // The first half is outBounce played backwards and subtracted from c. Both halves start from 0
  // and add b once at the end, so b is not halved.
  if (t < d / 2) return (c - outBounce(d - t * 2, 0, c, d)) * .5 + b;
  return outBounce(t * 2 - d, 0, c, d) * .5 + c * .5 + b;
}
}  // namespace reference

struct ReferenceCase {
  const char* name;
  EasingFunction reference;
};

TEST(Easing, MatchesThePublishedEquationsThroughoutTheDuration) {
  const ReferenceCase cases[] = {
      {"outInQuad", reference::outInQuad},       {"inOutCubic", reference::inOutCubic},
      {"outQuint", reference::outQuint},         {"inOutSine", reference::inOutSine},
      {"inOutExpo", reference::inOutExpo},       {"inOutCirc", reference::inOutCirc},
      {"inOutBack", reference::inOutBack},       {"outElastic", reference::outElastic},
      {"inOutElastic", reference::inOutElastic}, {"outBounce", reference::outBounce},
      {"inOutBounce", reference::inOutBounce},
  };
  for (const auto& c : cases) {
    const EasingFunction ease = findEasing(c.name);
    ASSERT_NE(ease, nullptr) << c.name;
    // Samples 0, 400 and 800 too, where the formulas change branch or end. The start of -40
    // differs from 0, so a curve that mishandles b is caught. The small tolerance allows for
    // rounding in a different order of operations.
    for (double t = 0; t <= 800; t += 20) {
      EXPECT_NEAR(ease(t, -40, 240, 800), c.reference(t, -40, 240, 800), 1e-9) << c.name << " at " << t;
    }
  }
}

TEST(Easing, CharacteristicValues) {
  EXPECT_DOUBLE_EQ(easing::linear(250, 0, 100, 1000), 25);
  // A quarter of the time gives 100 * (1 - 0.75 * 0.75) = 43.75.
  EXPECT_DOUBLE_EQ(easing::outQuad(250, 0, 100, 1000), 43.75);
  EXPECT_DOUBLE_EQ(easing::inOutSine(250, 0, 100, 500), 50);
  // Back dips below the start before it sets off; elastic and back overshoot the end.
  EXPECT_LT(easing::inBack(200, 0, 100, 1000), 0);
  EXPECT_GT(easing::outBack(800, 0, 100, 1000), 100);
  // The sine peaks at t = 150, half a period after its low at the start, so the value lies well
  // above 100.
  EXPECT_GT(easing::outElastic(150, 0, 100, 1000), 100);
  // outIn reaches the midpoint at half time, fast then slow then fast.
  EXPECT_DOUBLE_EQ(easing::outInCubic(500, 0, 100, 1000), 50);
  // The bounds are the linear values at these times: the curve is ahead of them in the first half
  // (43.75) and behind in the second (56.25).
  EXPECT_GT(easing::outInCubic(250, 0, 100, 1000), 25);
  EXPECT_LT(easing::outInCubic(750, 0, 100, 1000), 75);
  // Counting down from a start above the end.
  EXPECT_DOUBLE_EQ(easing::linear(250, 100, -100, 1000), 75);
}

}  // namespace
}  // namespace engine
