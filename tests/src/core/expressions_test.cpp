/*
 * Checks the evaluator that turns text such as "!{1+2*3}" into a number. Tables of examples run
 * through evaluateCode, which gives no value for input that is not an expression, zero plus a log
 * line for a malformed one, and a whole number otherwise. Further tests cover deep nesting, the
 * range of random numbers, and evalString, which takes bare text with optional variables and
 * answers with text. The captured log lines are part of the contract, since they separate a
 * genuine zero from a failed evaluation.
 */
#include <gtest/gtest.h>

#include "core/expressions.hpp"
#include "core_fixture.hpp"

namespace vantrel {
namespace {

struct ExprCase {
  const char* text;
  // A whole number, because evaluateCode rounds its final result.
  long long expected;
};

// The fixture's random source and log, as the evaluations are handed them.
class ExpressionFixture : public testing::CoreFixture {
 protected:
  ExpressionContext expr() { return {services_.random, log()}; }
};

class EvaluateCodeTest : public ExpressionFixture, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(EvaluateCodeTest, Value) {
  const auto result = evaluateCode(expr(), Value(GetParam().text));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, GetParam().expected) << GetParam().text;
  EXPECT_TRUE(lines.empty()) << "a well-formed expression logs nothing: " << GetParam().text;
}

// Halves round upwards: 10/4 is 2.5 and gives 3, while -2.5 gives -2. Rounding waits until the
// end, since 1/3*3 gives 1 and not 0. A remainder takes the sign of the divisor, so -7%3 is 2 and
// 7%-3 is -2. Equal operators group from the left: 8/2/2 is 2. An unknown function counts as 0
// without a log line, so foo(1)+2 is 2, and so does max with four arguments.
INSTANTIATE_TEST_SUITE_P(
    Examples, EvaluateCodeTest,
    ::testing::Values(ExprCase{"!{(320-20)/3}", 100}, ExprCase{"!{10/4}", 3}, ExprCase{"!{1+2*3}", 7},
                      ExprCase{"!{8/2/2}", 2}, ExprCase{"!{10%3}", 1}, ExprCase{"!{-7%3}", 2}, ExprCase{"!{7%-3}", -2},
                      ExprCase{"!{(2+3)*(4-1)}", 15}, ExprCase{"!{2.5*3}", 8}, ExprCase{"!{-2.5}", -2},
                      ExprCase{"!{max(1,4)+min(2,3)}", 6}, ExprCase{"!{foo(1)}", 0}, ExprCase{"!{foo(1)+2}", 2},
                      ExprCase{"!{max(1,2,3,4)}", 0}, ExprCase{"!{max(1,2,3)}", 3}, ExprCase{"!{1<2}", 1},
                      ExprCase{"!{2>=3}", 0}, ExprCase{"!{1<2&&3<4}", 1}, ExprCase{"!{0&&1}", 0},
                      ExprCase{"!{0||1}", 1}, ExprCase{"!{true}", 1}, ExprCase{"!{false||0}", 0},
                      ExprCase{"!{ 3 * 4 }", 12}, ExprCase{"!{((1+2)*3)}", 9}, ExprCase{"!{5-2*-3}", 11},
                      ExprCase{"!{2--3}", 5}, ExprCase{"!{2-3-4}", -5}, ExprCase{"!{1+1==2}", 1},
                      ExprCase{"!{3~=3}", 0}, ExprCase{"!{2<=2}", 1}, ExprCase{"!{1=>0}", 0}, ExprCase{"!{0||1&&0}", 0},
                      ExprCase{"!{1/3*3}", 1}, ExprCase{"!{-(2+3)}", -5}, ExprCase{"!{.5+.5}", 1},
                      ExprCase{"!{random(1,1)}", 1}, ExprCase{"!{random(1)}", 1}, ExprCase{"!{random()*0}", 0},
                      ExprCase{"!{cos(0)*10}", 10}, ExprCase{"!{sin(0)+tan(0)}", 0}, ExprCase{"!{max(2*3,4)}", 6}));

// An empty result means that the value should be used as it is, which differs from the zero of a
// malformed expression. Numbers, null and text without the marker fall in this group.
TEST_F(EvaluateCodeTest, NotAnExpression) {
  EXPECT_FALSE(evaluateCode(expr(), Value(12)).has_value());
  EXPECT_FALSE(evaluateCode(expr(), Value("12")).has_value());
  EXPECT_FALSE(evaluateCode(expr(), Value(nullptr)).has_value());
}

class MalformedTest : public ExpressionFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(MalformedTest, GivesZeroAndOneLogLine) {
  const auto result = evaluateCode(expr(), Value(GetParam()));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0);
  EXPECT_EQ(lines.size(), 1u) << GetParam();
}

// Text that holds the marker in the wrong place, such as "x!{1}", still counts as an expression
// and is malformed. The product of three factors near 1e8 is about 1e24, beyond the range of a
// long long. Unlike an unknown function, max without arguments is logged.
INSTANTIATE_TEST_SUITE_P(Inputs, MalformedTest,
                         ::testing::Values("!{1.2.3+1}", "!{--3}", "!{1/0}", "!{5%0}", "!{(1+2}", "!{1+2)}", "!{abc}",
                                           "!{2max(1,3)}", "!{+3}", "!{1+}", "!{}", "!{max()}", "!{max(1,)}",
                                           "!{random(5,1)}", "!{1e5}", "!{99999999*99999999*99999999}", "x!{1}", "!{",
                                           "!{1}x", "\xe2\x82\xac!{1}"));

// Text reaches the evaluator after substitution, so its nesting is not ours to trust.
TEST_F(EvaluateCodeTest, NestingIsBoundedAndDeepInputIsMalformed) {
  // Repeats the opening and closing text around a 7: depth 2 with brackets gives "!{((7))}".
  const auto nest = [](int depth, const std::string& open, const std::string& close) {
    std::string text = "!{";
    for (int i = 0; i < depth; ++i) text += open;
    text += "7";
    for (int i = 0; i < depth; ++i) text += close;
    return text + "}";
  };
  struct Case {
    std::string code;
    double value;
    std::size_t logLines;
  };
  // Depth 150 must still evaluate, and depth 100000 must end as an ordinary malformed input
  // instead of exhausting the stack. Wrapping in max(1, ...) keeps the 7, as 7 is the larger value
  // at each level.
  const Case cases[] = {
      {nest(150, "(", ")"), 7, 0},         {nest(150, "max(1,", ")"), 7, 0}, {nest(100000, "(", ")"), 0, 1},
      {nest(100000, "max(1,", ")"), 0, 1}, {nest(100000, "-(", ")"), 0, 1},
  };
  for (const Case& c : cases) {
    // The captured lines pile up over the loop, so they are cleared before each count.
    lines.clear();
    const auto result = evaluateCode(expr(), Value(c.code));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.value) << c.code.substr(0, 20);
    EXPECT_EQ(lines.size(), c.logLines) << c.code.substr(0, 20);
  }
}

TEST_F(EvaluateCodeTest, RandomStaysInItsRange) {
  for (int i = 0; i < 200; ++i) {
    // evalString is used here because evaluateCode would round the fraction away. The plain call
    // excludes 1, while random(3,5) may return both of its bounds.
    const double r = std::stod(evalString(expr(), "random()"));
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 1);
    const long long m = *evaluateCode(expr(), Value("!{random(3,5)}"));
    EXPECT_GE(m, 3);
    EXPECT_LE(m, 5);
  }
}

TEST_F(EvaluateCodeTest, EvalStringWritesBackFourteenDigits) {
  // The result is not rounded to a whole number here, so 3/2 stays 1.5.
  EXPECT_EQ(evalString(expr(), "1/3"), "0.33333333333333");
  EXPECT_EQ(evalString(expr(), "3*2"), "6");
  EXPECT_EQ(evalString(expr(), "3/2"), "1.5");
  EXPECT_EQ(evalMath(expr(), "1 +2"), "0");  // evalMath keeps whitespace, which is malformed
}

TEST_F(EvaluateCodeTest, EvalStringVariables) {
  const Value vars = {{"w", 320}, {"h", 20}, {"neg", -3}};
  EXPECT_EQ(evalString(expr(), "(w - h) / 3", &vars), "100");
  EXPECT_EQ(evalString(expr(), "2*neg", &vars), "-6");
  // The negative value is substituted as an operand: 2 minus -3 is 5. An unknown name counts as 0
  // and logs nothing, so unknown+1 is 1.
  EXPECT_EQ(evalString(expr(), "2-neg", &vars), "5");
  EXPECT_EQ(evalString(expr(), "unknown+1", &vars), "1");
  // With variables every word is a variable, calls and true included.
  EXPECT_EQ(evalString(expr(), "true+1", &vars), "1");
  EXPECT_TRUE(lines.empty());
  // With variables given, max is just an unset name, so this is no longer a call and ends as
  // malformed: "0" and one log line.
  EXPECT_EQ(evalString(expr(), "max(1,2)", &vars), "0");
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace vantrel
