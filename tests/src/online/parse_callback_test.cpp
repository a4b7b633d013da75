#include <gtest/gtest.h>

#include "core/error_codes.hpp"
#include "core/shell_hooks.hpp"
#include "online_fixture.hpp"

namespace vantrel::testing {
namespace {

class ParseCallbackTest : public OnlineFixture {
 protected:
  ParseCallbackTest() {
    // The first api() call builds the client and later calls return the same one, so this handler
    // stays in place for the whole test.
    api().onMegaFail = [this] { hooks.events.push_back("megaFail"); };
  }
  // A null code stands for an answer that carried no code.
  static ParseAnswer failed(Value code, std::string error) {
    ParseAnswer a;
    a.code = std::move(code);
    a.error = std::move(error);
    return a;
  }
};

TEST_F(ParseCallbackTest, LostSessionShowsTheMessageThenResetsAndNeverAnswers) {
  // Bad keys answer "unauthorized"; a stale session answers code 209.
  for (const ParseAnswer& answer : {failed(Value(), "unauthorized"), failed(209, "invalid session token")}) {
    // The fixture outlives each turn, so without this the second answer would be compared with the
    // events of both.
    hooks.events.clear();
    api().setToken("r:stale");
    Heard heard;
    api().parseCallback(answer, heard.callback());
    settle();
    ASSERT_EQ(hooks.events, (std::vector<std::string>{"showError"})) << *answer.error;
    EXPECT_EQ(hooks.shownErrors.back()["code"], 999);
    EXPECT_EQ(getErrorMessage(log(), hooks.shownErrors.back()).txt, "error_parse_unauthorized");
    EXPECT_EQ(api().rest().sessionToken(), "");  // a new log-in must not carry it

    // Plays the player closing the popup. The reset hangs on this callback and runs inside it:
    // megaFail and closeLoading are there before the loop moves again.
    hooks.closePopup();
    EXPECT_EQ(hooks.events, (std::vector<std::string>{"showError", "megaFail", "closeLoading"}));
    settle();
    EXPECT_EQ(heard.calls, 0);
  }
}

TEST_F(ParseCallbackTest, LostSessionWithoutPopupStillResetsOnALaterTurn) {
  hooks.events.clear();
  // With no popup there is no close to wait for, so the reset has to be started by the loop. The
  // list is still empty right after the call and filled after settle.
  api().hooks.errors = nullptr;
  Heard heard;
  api().parseCallback(failed(Value(), "unauthorized"), heard.callback());
  EXPECT_TRUE(hooks.events.empty());
  settle();
  EXPECT_EQ(hooks.events, (std::vector<std::string>{"megaFail", "closeLoading"}));
  EXPECT_EQ(heard.calls, 0);
}

// Stands in for the shell's popup manager.
struct ShellPopups : PopupHooks {
  // Refers to the fixture's own list, so the shell's calls are ordered together with those of the
  // hooks.
  std::vector<std::string>& events;
  explicit ShellPopups(std::vector<std::string>& e) : events(e) {}
  bool backKey() override { return false; }
  void closeCurrentPopup() override {}
  void open(const std::string&, const Value&, std::function<void(const Values&)>) override {}
  void showError(const Value&, const std::string&, const std::string&) override {}
  void closeLoadingOverlay() override { events.push_back("shellCloseLoading"); }
};

TEST_F(ParseCallbackTest, WithoutHooksTheShellAndTheCoreUpdateAnswer) {
  // Only the loading and update hooks are removed below. The error hook stays, so a popup still
  // opens, but its close must now reach the shell's popups.
  services_.shell.popups = std::make_shared<ShellPopups>(hooks.events);
  api().hooks.loading = nullptr;
  api().hooks.update = nullptr;
  // This file is the witness for the core update: its reset deletes the file, and no hook is left
  // to record the event.
  ASSERT_TRUE(files_.write("connection_cookie.json", R"({"sessionToken":"r:x","objectId":"u1"})"));

  Heard heard;
  api().parseCallback(failed(141, R"({"code":109})"), heard.callback());
  EXPECT_FALSE(files_.exists("connection_cookie.json", engine::Folder::Documents));  // the update's reset ran
  hooks.events.clear();
  // The popup opens inside this call, which is why closePopup can be used on the next line without
  // running the loop.
  api().parseCallback(failed(209, "invalid session token"), heard.callback());
  hooks.closePopup();
  EXPECT_EQ(hooks.events, (std::vector<std::string>{"showError", "megaFail", "shellCloseLoading"}));
  settle();
  EXPECT_EQ(heard.calls, 0);
}

// The backend's own code travels as JSON inside the error text, under the outer code 141. For
// example, 141 with {"code":109} forces the update, while 141 with {"code":304} goes to the
// caller. Text that is not a JSON object, such as "username taken" or "109", has no inner code and
// is passed on as an ordinary error.
TEST_F(ParseCallbackTest, ErrorsByTheirInnerCode) {
  const std::string update = R"({"code":109,"message":"old build"})";
  const std::string coins = R"({"code":304,"message":"coins"})";
  struct Case {
    Value code;
    std::string error;
    bool forcesUpdate;
  } cases[] = {
      {141, update, true},
      {141, coins, false},
      {202, "username taken", false},  // a plain text with a backend code
      {Value(), "no code at all", false},
      {141, "109", false},  // JSON, but not a record
  };
  for (const Case& c : cases) {
    hooks.events.clear();
    Heard heard;
    api().parseCallback(failed(c.code, c.error), heard.callback());
    settle();
    if (c.forcesUpdate) {
      EXPECT_EQ(hooks.events, (std::vector<std::string>{"forceUpdate"}));
      EXPECT_EQ(heard.calls, 0);
      continue;
    }
    EXPECT_TRUE(hooks.events.empty()) << c.error;
    ASSERT_EQ(heard.calls, 1) << c.error;
    EXPECT_TRUE(heard.isError);
    Value expected = {{"error", c.error}};
    // An answer without a code must give a record without that key, not one with a null in it.
    if (!c.code.is_null()) expected["code"] = c.code;
    EXPECT_EQ(heard.data, expected);  // the text reaches the caller unchanged
  }
}

TEST_F(ParseCallbackTest, ResultsForQueriesBodyOtherwiseAndTheCountLine) {
  ParseAnswer query;
  query.results = Value::array({{{"objectId", "a"}}});
  query.response = {{"results", query.results}, {"count", 7}};
  Heard rows;
  api().parseCallback(query, rows.callback());
  EXPECT_EQ(rows.calls, 1);
  EXPECT_FALSE(rows.isError);
  // A query hands its caller the bare rows. The count of 7 beside them shows up in the log line
  // instead.
  EXPECT_EQ(rows.data, query.results);
  EXPECT_TRUE(logged("Count res: 7"));

  // Drops the first answer's log lines, or its count line would break the check that the second
  // answer logs none.
  lines.clear();
  ParseAnswer body;
  body.response = {{"result", {{"lives", 3}}}};
  Heard object;
  api().parseCallback(body, object.callback());
  EXPECT_EQ(object.data, body.response);
  EXPECT_FALSE(logged("Count res"));
  EXPECT_TRUE(logged("[PARSE]"));
  EXPECT_TRUE(logged("Result: "));
}

TEST_F(ParseCallbackTest, NetworkAnswers) {
  const Value requestError = {{"message", "There was a request error!"}};
  struct Case {
    // The first field marks a failed request and the second is the body. A body that is not JSON
    // gives the same error as a failed request. With isError true, the code becomes the message,
    // so code 12 gives {"message": 12}; otherwise the parsed body is passed on whole, flag
    // included.
    NetworkAnswer answer;
    bool isError;
    Value data;
  } cases[] = {
      {{true, ""}, true, requestError},
      {{false, "<html>"}, true, requestError},
      {{false, R"({"isError":true,"code":12})"}, true, {{"message", 12}}},
      {{false, R"({"isError":false,"x":1})"}, false, {{"isError", false}, {"x", 1}}},
      {{false, "[1,2]"}, false, {1, 2}},
  };
  for (const Case& c : cases) {
    Heard heard;
    api().networkCallback(c.answer, heard.callback());
    EXPECT_EQ(heard.calls, 1) << c.answer.response;
    EXPECT_EQ(heard.isError, c.isError) << c.answer.response;
    EXPECT_EQ(heard.data, c.data) << c.answer.response;
  }
}

}  // namespace
}  // namespace vantrel::testing
