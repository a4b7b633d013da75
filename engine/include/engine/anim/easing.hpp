/*
 * Declares the curves that shape a value's change over time, all with one signature so that a
 * transition can hold any of them as a plain function pointer. They can be named directly in code,
 * as the default in TransitionParams does, or looked up by text through findEasing().
 */
#pragma once

#include <map>
#include <string>

namespace engine {

// The classic easing equations: elapsed time t, start value b, change c and
// duration d (same unit as t) give the value at t.
using EasingFunction = double (*)(double t, double b, double c, double d);

namespace easing {
// Constant speed: t = 250, b = 100, c = 50, d = 500 gives 125. Note that c is the change and not
// the end value, so going from 100 down to 40 takes c = -60.
double linear(double t, double b, double c, double d);
// The prefix says where the curve is slow: "in" at the start, "out" at the end, "inOut" at both
// ends, "outIn" around the middle. With the numbers above, inQuad gives 112.5 and outQuad 137.5.
double inQuad(double t, double b, double c, double d);
double outQuad(double t, double b, double c, double d);
double inOutQuad(double t, double b, double c, double d);
double outInQuad(double t, double b, double c, double d);
double inCubic(double t, double b, double c, double d);
double outCubic(double t, double b, double c, double d);
double inOutCubic(double t, double b, double c, double d);
double outInCubic(double t, double b, double c, double d);
double inQuart(double t, double b, double c, double d);
double outQuart(double t, double b, double c, double d);
double inOutQuart(double t, double b, double c, double d);
double outInQuart(double t, double b, double c, double d);
double inQuint(double t, double b, double c, double d);
double outQuint(double t, double b, double c, double d);
double inOutQuint(double t, double b, double c, double d);
double outInQuint(double t, double b, double c, double d);
double inSine(double t, double b, double c, double d);
double outSine(double t, double b, double c, double d);
double inOutSine(double t, double b, double c, double d);
double outInSine(double t, double b, double c, double d);
double inExpo(double t, double b, double c, double d);
double outExpo(double t, double b, double c, double d);
double inOutExpo(double t, double b, double c, double d);
double outInExpo(double t, double b, double c, double d);
double inCirc(double t, double b, double c, double d);
double outCirc(double t, double b, double c, double d);
double inOutCirc(double t, double b, double c, double d);
double outInCirc(double t, double b, double c, double d);
// The Back and Elastic curves leave the range between b and b + c on the way, so a property driven
// by them must tolerate values beyond its two ends.
double inBack(double t, double b, double c, double d);
double outBack(double t, double b, double c, double d);
double inOutBack(double t, double b, double c, double d);
double outInBack(double t, double b, double c, double d);
double inElastic(double t, double b, double c, double d);
double outElastic(double t, double b, double c, double d);
double inOutElastic(double t, double b, double c, double d);
double outInElastic(double t, double b, double c, double d);
// The Bounce curves reverse direction several times but stay between the two ends.
double inBounce(double t, double b, double c, double d);
double outBounce(double t, double b, double c, double d);
double inOutBounce(double t, double b, double c, double d);
double outInBounce(double t, double b, double c, double d);
}  // namespace easing

// Every function above by its name ("linear", "inOutSine", ...).
const std::map<std::string, EasingFunction>& easingFunctions();
// Null for an unknown name.
EasingFunction findEasing(const std::string& name);

}  // namespace engine
