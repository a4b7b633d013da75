/*
 * Checks what the log prints and what it forwards to an error reporter. Printing depends on the
 * config flags and the level: they decide whether a line appears, how its head is padded or
 * coloured, and whether callers are appended. Forwarding is separate and ignores the debug flag:
 * warnings and worse go to the reporter, limited in each minute, with configured secrets masked.
 * The tests read the printed lines captured by the fixture and the events kept by a recording
 * reporter, and move the clock by hand for the limit.
 */
#include <gtest/gtest.h>

#include "core/log.hpp"
#include "core_fixture.hpp"

namespace vantrel {
namespace {

// Stands in for the real reporter and keeps each forwarded event in order of arrival.
class RecordingReporter : public ErrorReporter {
 public:
  struct Event {
    std::string message, severity, area;
  };
  void reportError(const std::string& message, const std::string& severity, const std::string& area) override {
    events.push_back({message, severity, area});
  }
  std::vector<Event> events;
};

struct FormatCase {
  // Becomes part of the test name, so it must be unique and hold just letters, digits and
  // underscores.
  const char* name;
  bool debug, apple, simulator;
  const char* tag;
  int level;
  // With -1 the level decides: an error appends its caller and lower levels do not. 0 asks for no
  // callers, and a positive number for that many.
  int depth;
  // Empty means that nothing is printed, one entry is the complete line, and two are the head
  // followed by the start of the caller line.
  std::vector<std::string> expected;  // printed lines; a caller line is checked by prefix
};

class LogFormatTest : public testing::CoreFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(LogFormatTest, Line) {
  const FormatCase& c = GetParam();
  config()["debug"] = c.debug;
  config()["apple"] = c.apple;
  config()["simulator"] = c.simulator;
  services_.log->write(c.tag, "x", c.level, c.depth);
  ASSERT_EQ(lines.size(), c.expected.empty() ? 0u : 1u);
  if (c.expected.empty()) return;
  const std::string& line = lines[0];
  const std::string& head = c.expected[0];
  ASSERT_EQ(line.substr(0, head.size()), head);
  // The caller's line number shifts with each edit of this file, so that part is compared by its
  // prefix alone.
  if (c.expected.size() == 1) {
    EXPECT_EQ(line, head);
  } else {
    // "\n\t\t\t" + the path after the source folder + ":" + line + " #" + function.
    EXPECT_EQ(line.substr(head.size(), 4), "\n\t\t\t");
    EXPECT_EQ(line.substr(head.size() + 4, c.expected[1].size()), c.expected[1]);
    EXPECT_NE(line.find(" #"), std::string::npos);
  }
}

// The bracketed tag is padded to nine columns: "[GAME]" has six and gets three blanks, "[SERVER]"
// has eight and gets one, and a longer tag gets none. The colour codes do not count towards the
// width. An Apple device gets neither padding nor caller, even for an error. Without debug, levels
// 1 and 2 are dropped.
INSTANTIATE_TEST_SUITE_P(
    Formats, LogFormatTest,
    ::testing::Values(
        FormatCase{"ReleaseDropsDebug", false, false, false, "GAME", 1, -1, {}},
        FormatCase{"ReleaseDropsInfo", false, false, false, "GAME", 2, -1, {}},
        FormatCase{"ReleasePrintsWarning", false, false, false, "GAME", 3, 0, {"[GAME]   > x "}},
        FormatCase{"DebugAndroidLevel1", true, false, false, "GAME", 1, -1, {"[GAME]   > x "}},
        FormatCase{"SixByteTagOneBlank", true, false, false, "SERVER", 1, -1, {"[SERVER] > x "}},
        FormatCase{"LongTagNoPadding", true, false, false, "NOTIFICATION", 1, -1, {"[NOTIFICATION]> x "}},
        FormatCase{"EmptyTag", true, false, false, "", 1, -1, {"[]       > x "}},
        FormatCase{"AppleDevicePlain", true, true, false, "GAME", 4, -1, {"[GAME] x"}},
        FormatCase{"SimulatorColoursHead", true, true, true, "GAME", 1, -1, {"\x1b[94m[GAME]\x1b[0m   > x "}},
        FormatCase{"SimulatorWarningYellow", true, false, true, "GAME", 3, 0, {"\x1b[93m[GAME]\x1b[0m   > x "}},
        FormatCase{"SimulatorErrorRed", true, false, true, "GAME", 5, 0, {"\x1b[91m[GAME]\x1b[0m   > x "}},
        FormatCase{"ErrorAppendsCaller", true, false, false, "GAME", 4, -1, {"[GAME]   > x ", "core/log_test.cpp:"}},
        FormatCase{"ExplicitDepth", true, false, false, "GAME", 1, 1, {"[GAME]   > x ", "core/log_test.cpp:"}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

using LogTest = testing::CoreFixture;

}  // namespace

// Out of line and exported, so that they show in the call chain.
__attribute__((noinline)) void logThreeUp(Log& log, int depth) { log.write("GAME", "deep", 1, depth); }
// Each function in the chain needs a stack frame of its own. Inlining or a tail call would remove
// the frame, and the function's name would be absent from the logged chain.
__attribute__((noinline)) void callerOfTheLogger(Log& log, int depth) {
  logThreeUp(log, depth);
  asm volatile("");  // no tail call
}
__attribute__((noinline)) void outermostCaller(Log& log, int depth) {
  callerOfTheLogger(log, depth);
  asm volatile("");
}

namespace {

TEST_F(LogTest, DepthAppendsTheFunctionsUpTheChain) {
  config()["debug"] = true;
  for (int depth : {1, 2, 3}) {
    lines.clear();
    outermostCaller(*services_.log, depth);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_NE(line.find("core/log_test.cpp:"), std::string::npos) << line;
    EXPECT_NE(line.find("logThreeUp"), std::string::npos) << line;
    // The name must appear exactly when the depth reaches it: depth 1 shows logThreeUp alone,
    // depth 2 adds this function and depth 3 the outermost one. Too many names fail the test just
    // as too few do.
    EXPECT_EQ(line.find("#vantrel::callerOfTheLogger(") != std::string::npos, depth >= 2) << line;
    EXPECT_EQ(line.find("#vantrel::outermostCaller(") != std::string::npos, depth >= 3) << line;
    std::size_t breaks = 0;
    // Each caller starts with its own line break, so the number of breaks is the number of callers
    // appended.
    for (auto at = line.find("\n\t\t\t"); at != std::string::npos; at = line.find("\n\t\t\t", at + 1)) ++breaks;
    EXPECT_EQ(breaks, static_cast<std::size_t>(depth)) << line;
  }
}

TEST_F(LogTest, LogWidthIsReadAtEveryCall) {
  log().write("AB", "m");
  // Three columns come on top of the setting for brackets and a blank: width 3 pads "[AB]" to six
  // columns, hence two blanks instead of five.
  config()["logWidth"] = 3;
  log().write("AB", "m");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[AB]     > m ");
  EXPECT_EQ(lines[1], "[AB]  > m ");
}

TEST_F(LogTest, NothingForwardedBeforeAReporterExists) {
  RecordingReporter reporter;
  // This event is not kept for later: setting a reporter afterwards does not deliver it.
  log().write("GAME", "early", 4);
  services_.log->setReporter(&reporter);
  log().write("GAME", "late", 4);
  ASSERT_EQ(reporter.events.size(), 1u);
  EXPECT_EQ(reporter.events[0].message, "late");
}

TEST_F(LogTest, ForwardsWarningsAndWorseWithSeverity) {
  RecordingReporter reporter;
  services_.log->setReporter(&reporter);
  config()["debug"] = false;  // forwarding happens in every build
  log().write("A", "debug", 1);
  log().write("A", "info", 2);
  log().write("A", "w", 3);
  log().write("B", "e", 4);
  log().write("C", "c", 5);
  ASSERT_EQ(reporter.events.size(), 3u);
  EXPECT_EQ(reporter.events[0].severity, "warning");
  EXPECT_EQ(reporter.events[1].severity, "error");
  EXPECT_EQ(reporter.events[2].severity, "critical");
  EXPECT_EQ(reporter.events[2].area, "C");
  EXPECT_EQ(reporter.events[2].message, "c");
  // Three lines and not five, because without debug the levels 1 and 2 are not printed either.
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(LogTest, AtMostTenEventsInEachFixedMinute) {
  RecordingReporter reporter;
  services_.log->setReporter(&reporter);
  advance(30000);  // windows are counted from start, not from the first event
  // Ten of the twelve use up the first window, and the last two are not forwarded.
  for (int i = 0; i < 12; ++i) log().write("GAME", "e" + std::to_string(i), 4);
  EXPECT_EQ(reporter.events.size(), 10u);
  EXPECT_EQ(lines.size(), 12u);  // every line is still printed
  advance(29000);                // still the first window (59 s)
  log().write("GAME", "same window", 3);
  EXPECT_EQ(reporter.events.size(), 10u);
  advance(1100);  // 60.1 s: a new window
  // Ten of these eleven pass, which makes 20. The earlier ten came only about 30 s before, so a
  // limit over the last 60 seconds would have blocked them.
  for (int i = 0; i < 11; ++i) log().write("GAME", "next", 3);
  EXPECT_EQ(reporter.events.size(), 20u);
  advance(60000);
  // At 120.1 s the third window has begun, so this single event passes.
  log().write("GAME", "third", 5);
  EXPECT_EQ(reporter.events.size(), 21u);
}

TEST_F(LogTest, SecretsNeverReachALine) {
  RecordingReporter reporter;
  services_.log->setReporter(&reporter);
  // The key is put into the config before the write, since the log masks values it finds there.
  // The names in front of the values stay readable.
  config()["parse"]["prod"]["apiKey"] = "Zq45lKoa1g1Id0iU4A9uDdo5zDbA7bV3Sv3cAk6f";
  log().write("SERVER", "headers: X-Parse-REST-API-Key=Zq45lKoa1g1Id0iU4A9uDdo5zDbA7bV3Sv3cAk6f app=vantrel-dev-app-id",
              4);
  ASSERT_EQ(lines.size(), 1u);
  // Searching for the beginning of the key also catches a line where just its tail was masked.
  EXPECT_EQ(lines[0].find("Zq81bKkq"), std::string::npos);
  EXPECT_EQ(lines[0].find("vantrel-dev-app-id"), std::string::npos);
  EXPECT_NE(lines[0].find("X-Parse-REST-API-Key=*** app=***"), std::string::npos);
  // The reporter must get the masked text as well, so masking cannot be left to the printing step.
  ASSERT_EQ(reporter.events.size(), 1u);
  EXPECT_EQ(reporter.events[0].message.find("Zq81bKkq"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
