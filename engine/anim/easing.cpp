#include "engine/anim/easing.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Each family is written once as its "in" curve over progress p in [0, 1];
// out, inOut and outIn are derived from it, which gives the classic equations.
using Curve = double (*)(double p);

constexpr double kBackOvershoot = 1.70158;
constexpr double kElasticPeriod = 0.3;

double quadIn(double p) { return p * p; }
double cubicIn(double p) { return p * p * p; }
double quartIn(double p) { return p * p * p * p; }
double quintIn(double p) { return p * p * p * p * p; }
double sineIn(double p) { return 1 - std::cos(p * M_PI / 2); }
double expoIn(double p) { return p == 0 ? 0 : std::pow(2, 10 * (p - 1)); }
// Clamped so a value a hair outside [0, 1] cannot take the root of a negative.
double circIn(double p) { return 1 - std::sqrt(std::max(0.0, 1 - p * p)); }

double backWith(double p, double s) { return p * p * ((s + 1) * p - s); }
double backIn(double p) { return backWith(p, kBackOvershoot); }
// The in-out form overshoots by the classic 1.525 factor more.
double backInForInOut(double p) { return backWith(p, kBackOvershoot * 1.525); }

double elasticWith(double p, double period) {
  if (p == 0 || p == 1) return p;
  const double s = period / 4;
  const double q = p - 1;
  return -(std::pow(2, 10 * q) * std::sin((q - s) * 2 * M_PI / period));
}
double elasticIn(double p) { return elasticWith(p, kElasticPeriod); }
// The classic in-out elastic stretches the period by 1.5 over each half.
double elasticInForInOut(double p) { return elasticWith(p, kElasticPeriod * 1.5); }

double bounceOutCurve(double p) {
  const double n = 7.5625, k = 2.75;
  if (p < 1 / k) return n * p * p;
  if (p < 2 / k) {
    p -= 1.5 / k;
    return n * p * p + 0.75;
  }
  if (p < 2.5 / k) {
    p -= 2.25 / k;
    return n * p * p + 0.9375;
  }
  p -= 2.625 / k;
  return n * p * p + 0.984375;
}
double bounceIn(double p) { return 1 - bounceOutCurve(1 - p); }

double outOf(Curve in, double p) { return 1 - in(1 - p); }
double inOutOf(Curve in, double p) { return p < 0.5 ? in(2 * p) / 2 : 1 - in(2 - 2 * p) / 2; }
double outInOf(Curve in, double p) { return p < 0.5 ? outOf(in, 2 * p) / 2 : 0.5 + in(2 * p - 1) / 2; }

// Ends are exact (b before the start, b + c from the end on) and d <= 0 jumps
// to the end, so no division by zero ever reaches a caller as NaN.
template <class F>
double ease(double t, double b, double c, double d, F curve) {
  if (!(d > 0) || t >= d) return b + c;
  if (t <= 0) return b;
  return b + c * curve(t / d);
}

}  // namespace

namespace easing {

double linear(double t, double b, double c, double d) {
  return ease(t, b, c, d, [](double p) { return p; });
}

#define VANTREL_EASING_FAMILY(Name, inCurve, inOutCurve)                                        \
  double in##Name(double t, double b, double c, double d) { return ease(t, b, c, d, inCurve); } \
  double out##Name(double t, double b, double c, double d) {                                    \
    return ease(t, b, c, d, [](double p) { return outOf(inCurve, p); });                        \
  }                                                                                             \
  double inOut##Name(double t, double b, double c, double d) {                                  \
    return ease(t, b, c, d, [](double p) { return inOutOf(inOutCurve, p); });                   \
  }                                                                                             \
  double outIn##Name(double t, double b, double c, double d) {                                  \
    return ease(t, b, c, d, [](double p) { return outInOf(inCurve, p); });                      \
  }

VANTREL_EASING_FAMILY(Quad, quadIn, quadIn)
VANTREL_EASING_FAMILY(Cubic, cubicIn, cubicIn)
VANTREL_EASING_FAMILY(Quart, quartIn, quartIn)
VANTREL_EASING_FAMILY(Quint, quintIn, quintIn)
VANTREL_EASING_FAMILY(Sine, sineIn, sineIn)
VANTREL_EASING_FAMILY(Expo, expoIn, expoIn)
VANTREL_EASING_FAMILY(Circ, circIn, circIn)
VANTREL_EASING_FAMILY(Back, backIn, backInForInOut)
VANTREL_EASING_FAMILY(Elastic, elasticIn, elasticInForInOut)
VANTREL_EASING_FAMILY(Bounce, bounceIn, bounceIn)

#undef VANTREL_EASING_FAMILY

}  // namespace easing

const std::map<std::string, EasingFunction>& easingFunctions() {
  using namespace easing;
  static const std::map<std::string, EasingFunction> functions = {
      {"linear", linear},
#define VANTREL_EASING_NAMES(Name) \
  {"in" #Name, in##Name}, {"out" #Name, out##Name}, {"inOut" #Name, inOut##Name}, {"outIn" #Name, outIn##Name}
      VANTREL_EASING_NAMES(Quad),   VANTREL_EASING_NAMES(Cubic), VANTREL_EASING_NAMES(Quart),
      VANTREL_EASING_NAMES(Quint),  VANTREL_EASING_NAMES(Sine),  VANTREL_EASING_NAMES(Expo),
      VANTREL_EASING_NAMES(Circ),   VANTREL_EASING_NAMES(Back),  VANTREL_EASING_NAMES(Elastic),
      VANTREL_EASING_NAMES(Bounce),
#undef VANTREL_EASING_NAMES
  };
  return functions;
}

EasingFunction findEasing(const std::string& name) {
  const auto& functions = easingFunctions();
  const auto it = functions.find(name);
  return it == functions.end() ? nullptr : it->second;
}

}  // namespace engine
