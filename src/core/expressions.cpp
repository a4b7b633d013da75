/*
 * Evaluates arithmetic texts while parsing them, without building a tree. Parser has one method
 * per precedence level, from parseOr (loosest) down to parseOperand, each calling the next tighter
 * one; brackets and call arguments start again at parseOr. Any malformed input throws Malformed,
 * which the functions outside the class catch and turn into "no value" or "0". evalString prepares
 * a text by removing whitespace and replacing names, and evaluateCode unwraps a placeholder,
 * evaluates it and rounds the result.
 */
#include "core/expressions.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/log.hpp"

namespace vantrel {

namespace {

// Thrown only inside this file's parsing code; the callers of Parser catch it, so it does not
// reach users of the header.
struct Malformed {};

// Results are written back with 14 significant digits between stages.
double keep14(double x) {
  // An overflow to infinity or a NaN ends the evaluation as malformed instead of spreading through
  // later steps.
  if (!std::isfinite(x)) throw Malformed{};
  return std::strtod(numberToText(x).c_str(), nullptr);
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads the text once from left to right, with pos_ as the only cursor, so an instance serves for
// one parse. Whitespace matches no rule and makes the text malformed.
class Parser {
 public:
  // The outermost parseOr already counts as one level, so 199 nested brackets pass and the 200th
  // fails.
  static constexpr int kMaxDepth = 200;

  Parser(const std::string& text, std::mt19937_64& random) : text_(text), random_(random) {}

  double parse() {
    const double value = parseOr();
    if (pos_ != text_.size()) throw Malformed{};
    return value;
  }

 private:
  // Moves the cursor only when the whole token matches, so a failed attempt leaves it in place for
  // the next rule.
  bool take(const char* token) {
    const std::size_t length = std::char_traits<char>::length(token);
    if (text_.compare(pos_, length, token) != 0) return false;
    pos_ += length;
    return true;
  }
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  double parseOr() {
    // Every nesting (brackets, call arguments) comes through here: bound it so
    // that hostile text cannot exhaust the stack.
    if (++depth_ > kMaxDepth) throw Malformed{};
    // Leaves the level on return and on a throw alike, so depth_ measures nesting and not the
    // number of brackets in the text.
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth_};
    double left = parseAnd();
    while (take("||")) {
      // The right side is evaluated even when the left one already decides: 1||1/0 is malformed,
      // not 1. The same holds for &&.
      const double right = parseAnd();
      left = (left != 0 || right != 0) ? 1 : 0;
    }
    return left;
  }

  double parseAnd() {
    double left = parseComparison();
    while (take("&&")) {
      const double right = parseComparison();
      left = (left != 0 && right != 0) ? 1 : 0;
    }
    return left;
  }

  double parseComparison() {
    double left = parseSum();
    for (;;) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && std::string_view("~<>=").find(text_[pos_]) != std::string_view::npos) ++pos_;
      if (pos_ == start) return left;
      // The whole run of characters counts as one operator, so 1=1 is read with the operator "="
      // and gives 0. Chains bind from the left: 3>2>1 becomes 1>1, which is 0.
      const std::string op = text_.substr(start, pos_ - start);
      const double right = parseSum();
      bool holds = false;
      if (op == ">")
        holds = left > right;
      else if (op == ">=")
        holds = left >= right;
      else if (op == "<")
        holds = left < right;
      else if (op == "<=")
        holds = left <= right;
      else if (op == "==")
        holds = left == right;
      else if (op == "~=")
        holds = left != right;
      left = holds ? 1 : 0;  // any other run of these characters gives 0
    }
  }

  double parseSum() {
    double left = parseProduct();
    for (;;) {
      const char c = peek();
      if (c != '+' && c != '-') return left;
      ++pos_;
      const double right = parseProduct();
      // Rounding after each step hides binary residue, so 0.1+0.2==0.3 gives 1.
      left = keep14(c == '+' ? left + right : left - right);
    }
  }

  double parseProduct() {
    double left = parseOperand();
    for (;;) {
      const char c = peek();
      if (c != '*' && c != '/' && c != '%') return left;
      ++pos_;
      const double right = parseOperand();
      if (c == '*') {
        left = keep14(left * right);
      } else {
        if (right == 0) throw Malformed{};
        // Flooring the quotient gives the remainder the divisor's sign: -7%3 is -7 - (-3)*3 = 2,
        // and 7%-3 is 7 - (-3)*(-3) = -2.
        left = keep14(c == '/' ? left / right : left - std::floor(left / right) * right);
      }
    }
  }

  // One "-" may lead an operand (2--3 is 2 minus -3); a second one is malformed.
  double parseOperand() {
    const bool negative = take("-");
    double value;
    if (take("(")) {
      value = parseOr();
      if (!take(")")) throw Malformed{};
    } else if (isLetter(peek())) {
      value = parseCall();
    } else {
      value = parseNumber();
    }
    return negative ? -value : value;
  }

  double parseNumber() {
    const std::size_t start = pos_;
    std::size_t points = 0, digits = 0;
    while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
      if (text_[pos_] == '.')
        ++points;
      else
        ++digits;
      ++pos_;
    }
    // Both "5." and ".5" are numbers; "." and "1.2.3" are not. Exponents are not read, so "1e5"
    // stops after the 1 and fails as leftover text.
    if (digits == 0 || points > 1) throw Malformed{};
    return std::strtod(text_.substr(start, pos_ - start).c_str(), nullptr);
  }

  double parseCall() {
    const std::size_t start = pos_;
    while (isLetter(peek())) ++pos_;
    const std::string name = text_.substr(start, pos_ - start);
    if (!take("(")) throw Malformed{};  // a bare word is no number
    std::vector<double> args;
    if (!take(")")) {
      do {
        // Each argument is a full expression and is evaluated before the name is checked, so an
        // error in an argument counts even for an unknown function.
        args.push_back(parseOr());
      } while (take(","));
      if (!take(")")) throw Malformed{};
    }
    return keep14(call(name, args));
  }

  double call(const std::string& name, const std::vector<double>& args) {
    // Checked before the name, so four arguments give 0 for every function, even random, which
    // treats three as malformed.
    if (args.size() > 3) return 0;
    if (name == "random") return random(args);
    if (name == "sin" || name == "cos" || name == "tan") {
      if (args.empty()) throw Malformed{};
      return name == "sin" ? std::sin(args[0]) : name == "cos" ? std::cos(args[0]) : std::tan(args[0]);
    }
    if (name == "min" || name == "max") {
      if (args.empty()) throw Malformed{};
      double result = args[0];
      for (double a : args) result = name == "min" ? std::min(result, a) : std::max(result, a);
      return result;
    }
    return 0;  // unknown function
  }

  // No argument gives a fraction from 0 up to but not including 1; random(n) gives a whole number
  // from 1 to n, and random(a,b) one from a to b, with both ends included. Bounds are floored, so
  // random(2.7) gives 1 or 2.
  double random(const std::vector<double>& args) {
    std::mt19937_64& rng = random_;
    if (args.empty()) return std::uniform_real_distribution<double>(0, 1)(rng);
    const auto low = static_cast<long long>(args.size() == 1 ? 1 : std::floor(args[0]));
    const auto high = static_cast<long long>(std::floor(args.size() == 1 ? args[0] : args[1]));
    // The distribution requires low <= high; random(0) would ask for 1 to 0 and is malformed.
    if (args.size() > 2 || low > high) throw Malformed{};
    return static_cast<double>(std::uniform_int_distribution<long long>(low, high)(rng));
  }

  const std::string& text_;
  std::mt19937_64& random_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

std::string withoutSpaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // cannot loop forever.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::optional<double> evaluate(const ExpressionContext& context, const std::string& text) {
  try {
    return Parser(text, context.random).parse();
  } catch (const Malformed&) {
    context.log.write("EVAL", "Cannot evaluate the expression \"" + text + "\"; 0 is used", 3);
    return std::nullopt;
  }
}

}  // namespace

// Unlike evalString, this neither removes whitespace nor logs: "1 + 2" gives nothing.
std::optional<double> evaluateExpression(const std::string& expression, std::mt19937_64& random) {
  try {
    return Parser(expression, random).parse();
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

std::string evalMath(const ExpressionContext& context, const std::string& text) {
  const auto value = evaluate(context, text);
  return value ? numberToText(*value) : "0";
}

std::string evalString(const ExpressionContext& context, const std::string& expression, const Value* variables) {
  std::string text = withoutSpaces(expression);
  if (variables) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      if (!isLetter(text[i])) {
        out += text[i++];
        continue;
      }
      const std::size_t start = i;
      while (i < text.size() && isLetter(text[i])) ++i;
      const Value& v = field(*variables, text.substr(start, i - start));
      // With w = 320, "w/2+10" becomes "320/2+10" and gives 170. A negative value still works
      // after a minus: with w = -5, "3-w" becomes "3--5", which is 8.
      out += v.is_number() ? numberToText(v.get<double>()) : "0";
    }
    text = std::move(out);
  }
  // Matters only without variables; with them, "true" and "false" were already looked up as names
  // above.
  replaceAll(text, "true", "1");
  replaceAll(text, "false", "0");
  return evalMath(context, text);
}

std::optional<long long> evaluateCode(const ExpressionContext& context, const Value& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.find("!{") == std::string::npos) return std::nullopt;
  // The whole value is one placeholder: "!{" and the closing "}" are dropped.
  if (text.size() < 3 || text.compare(0, 2, "!{") != 0 || text.back() != '}') {
    context.log.write("EVAL", "The value \"" + text + "\" is not one whole expression; 0 is used", 3);
    return 0;
  }
  // Three characters go: two in front and one behind. "!{}" leaves an empty text, which is
  // malformed and gives 0.
  const std::string inner = text.substr(2, text.size() - 3);
  // Adding 0.5 before the floor rounds halves upward: 3.5 gives 4, and -2.5 gives -2.
  const double result = std::floor(std::strtod(evalString(context, inner).c_str(), nullptr) + 0.5);
  // Up to 9e15, below 2 to the power 53, a double holds whole numbers exactly and the cast is well
  // defined.
  if (!std::isfinite(result) || std::fabs(result) > 9e15) {
    context.log.write("EVAL", "The expression \"" + inner + "\" is out of range; 0 is used", 3);
    return 0;
  }
  return static_cast<long long>(result);
}

}  // namespace vantrel
