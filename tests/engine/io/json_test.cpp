#include <gtest/gtest.h>

#include <string>

#include "engine/io/json.hpp"

namespace {

std::string nested(int depth, const char* open, const char* close, const std::string& inside = "1") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inside;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// A damaged kept file or a hostile answer nested without end must be refused
// as any other broken text, not crash the writer or the comparisons later.
TEST(JsonDepth, DeepNestingIsRefusedAndOrdinaryNestingKept) {
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"lists at the limit", nested(256, "[", "]"), true},
      {"lists past the limit", nested(257, "[", "]"), false},
      {"records past the limit", nested(300, "{\"a\":", "}"), false},
      {"hundred thousand lists", nested(100000, "[", "]"), false},
      {"brackets inside texts do not count", "[\"" + std::string(1000, '[') + "\"]", true},
      {"an escaped quote does not end a text", "[\"\\\"" + std::string(1000, '{') + "\"]", true},
  };
  for (const Case& c : cases) {
    const auto parsed = engine::parseJson(c.text);
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.what;
    if (parsed) {
      EXPECT_FALSE(parsed->dump().empty()) << c.what;
    }
  }
}

}  // namespace
