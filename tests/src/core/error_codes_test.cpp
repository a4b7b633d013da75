/*
 * Follows a failed server response to the text key shown for it: which source is searched first,
 * how a family falls back to generic and then to the other source, and what is used when nothing
 * matches. Further tests fix the table sizes and enum numbers, and check that the keys in the
 * tables have texts in the string files. The lookups need CoreFixture only for its log.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/enums.hpp"
#include "core/error_codes.hpp"
#include "core_fixture.hpp"
#include "engine/io/json.hpp"

namespace vantrel {
namespace {

struct MessageCase {
  const char* name;
  // The record as it arrives. Its error field can be plain text or can itself hold a JSON record
  // with a code of its own.
  Value response;
  const char* family;
  const char* defaultKey;
  // A Value and not an int, because a code given as text or as a fraction must come back unchanged
  // even though it matches no entry.
  Value code;
  const char* txt;
};

class ErrorMessageTest : public testing::CoreFixture, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ErrorMessageTest, Lookup) {
  const MessageCase& c = GetParam();
  const ErrorMessage m = getErrorMessage(log(), c.response, c.family, c.defaultKey);
  EXPECT_EQ(m.error_code, c.code);
  EXPECT_EQ(m.txt, c.txt);
  EXPECT_EQ(m.toValue(), (Value{{"error_code", c.code}, {"txt", c.txt}}));
}

// The error text decides the source. If it decodes to a JSON object, the game server's tables come
// first and the inner code replaces the outer one; otherwise the Parse tables are searched with
// the outer code. So 500 inside the text gives error_already_friend, but as the outer code beside
// broken text it gives error_fb_not_connected. The text 304 is valid JSON but not an object, so
// the outer 202 stays in force. A decoded record without a code counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Order, ErrorMessageTest,
    ::testing::Values(
        // First source, first the family...
        MessageCase{
            "ParseGeneric", {{"code", 202}, {"error", "username taken"}}, "generic", "", 202, "error_username_taken"},
        MessageCase{"ParseFamilyFirst", {{"code", 101}}, "login", "", 101, "error_username_incorrect"},
        MessageCase{"FbConnectFamily", {{"code", 101}}, "fbConnect", "", 101, "error_facebook_feature"},
        MessageCase{"FbConnect208", {{"code", 208}}, "fbConnect", "", 208, "error_facebook_account_already_used"},
        // ... then its generic family ...
        MessageCase{"FamilyFallsBackToGeneric", {{"code", -4}}, "login", "", -4, "error_network_error"},
        MessageCase{"UnknownFamily", {{"code", 119}}, "nope", "", 119, "error_unauthorized"},
        // ... then the other source.
        MessageCase{"OtherSourceGeneric", {{"code", 101}}, "generic", "", 101, "error_save"},
        MessageCase{"GameServerRecord",
                    {{"code", 141}, {"error", R"({"code": 304, "message": "coins"})"}},
                    "generic",
                    "",
                    304,
                    "error_not_enough_coins"},
        // 500 is in both generic families: the game server's wins once its record decoded.
        MessageCase{"GameServerSourceFirst",
                    {{"code", 1}, {"error", R"({"code": 500})"}},
                    "generic",
                    "",
                    500,
                    "error_already_friend"},
        MessageCase{"GameServerFallsBackToParse",
                    {{"code", 1}, {"error", R"({"code": 1993})"}},
                    "generic",
                    "",
                    1993,
                    "error_no_input"},
        MessageCase{
            "ErrorTextNotJson", {{"code", 500}, {"error", "{broken"}}, "generic", "", 500, "error_fb_not_connected"},
        MessageCase{
            "ErrorTextIsAJsonNumber", {{"code", 202}, {"error", "304"}}, "generic", "", 202, "error_username_taken"},
        // The outer code is not used once the error text decoded.
        MessageCase{"DecodedRecordWithoutCode",
                    {{"code", 202}, {"error", R"({"message": "x"})"}},
                    "generic",
                    "error_update_failed",
                    0,
                    "error_update_failed"},
        MessageCase{"SendLivesOnlyInItsFamily", {{"code", 600}}, "generic", "", 600, "error_unknown"},
        MessageCase{"SendLivesFamily", {{"code", 600}}, "sendLives", "", 600, "error_wait_to_send_lives"},
        MessageCase{"DefaultKey", {{"code", 12345}}, "generic", "error_update_failed", 12345, "error_update_failed"},
        MessageCase{"EmptyRecordDefaultText", Value::object(), "generic", "An error happened", 0, "An error happened"},
        MessageCase{"CodeAsTextMatchesNothing", {{"code", "202"}}, "generic", "", "202", "error_unknown"},
        MessageCase{"FractionalCode", {{"code", 202.5}}, "generic", "", 202.5, "error_unknown"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

using FindErrorKey = testing::CoreFixture;

// Unlike getErrorMessage, findErrorKey stays within one source: 301 is found from the login family
// of vtl but not in parse. An unknown source gives no key instead of an error.
TEST_F(FindErrorKey, SourceThenGeneric) {
  EXPECT_EQ(findErrorKey(log(), "vtl", "login", 101), "error_username_incorrect");
  EXPECT_EQ(findErrorKey(log(), "vtl", "login", 301), "error_no_more_lives");
  EXPECT_EQ(findErrorKey(log(), "parse", "generic", 301), std::nullopt);
  EXPECT_EQ(findErrorKey(log(), "parse", "generic", -101), "error_no_free_playlists");
  EXPECT_EQ(findErrorKey(log(), "vtl", "generic", 109), "force_update");
  EXPECT_EQ(findErrorKey(log(), "other", "generic", 101), std::nullopt);
}

// The counts must change together with the tables: adding or removing a code in a generic family,
// or a whole family, fails here until the number is updated.
TEST(ErrorCodes, FullTables) {
  EXPECT_EQ(errorCodes().at("parse").at("generic").size(), 19u);
  EXPECT_EQ(errorCodes().at("vtl").at("generic").size(), 28u);
  for (const char* source : {"parse", "vtl"}) {
    EXPECT_EQ(errorCodes().at(source).size(), 4u);
  }
}

TEST(Enums, Numbers) {
  EXPECT_EQ(toInt(Status::NONE), 1);
  // STOP and NONE are one number, as are PLAY and SUCCESS below, so a switch cannot have separate
  // cases for both names of a pair.
  EXPECT_EQ(Status::STOP, Status::NONE);
  EXPECT_EQ(Status::PLAY, Status::SUCCESS);
  EXPECT_EQ(toInt(Status::SUCCESS), 2);
  EXPECT_EQ(toInt(Status::FAIL), 3);
  EXPECT_EQ(toInt(Status::OK), 4);
  EXPECT_EQ(toInt(Status::FINISHED), 5);
  EXPECT_EQ(toInt(Status::PROCESSING), 6);
  EXPECT_EQ(toInt(PopupTypes::SELECT), 2);
  EXPECT_EQ(toInt(SearchMethods::ASK_LIVES), 5);
  EXPECT_EQ(Value(Status::FAIL), 3);  // statuses travel in popup answers and records
}

// The error popup shows the text of the key it is given; a key without a text would show raw.
TEST(ErrorTexts, EveryKeyTheTableCanGiveHasATextInBothLanguages) {
  // The fallback key is added by hand, since it is used when no table entry matches. A set is
  // enough because several codes can share one key.
  std::set<std::string> keys = {"error_unknown"};
  for (const auto& [sourceName, source] : errorCodes()) {
    for (const auto& [familyName, family] : source) {
      for (const auto& [code, key] : family) keys.insert(key);
    }
  }
  // The path starts at the source tree, so the test does not depend on the folder it is run from.
  for (const char* lang : {"en", "fr"}) {
    const auto texts =
        engine::readJsonFile(std::string(VANTREL_SOURCE_DIR) + "/res/data/strings/strings_" + lang + ".json");
    // Must stop the test on failure because texts is dereferenced below. The check for each key
    // only records its failure, so one run names all the missing texts.
    ASSERT_TRUE(texts && texts->is_object()) << lang;
    for (const std::string& key : keys) {
      const auto it = texts->find(key);
      // An empty text counts as missing, just like an absent key or a value that is not a string.
      EXPECT_TRUE(it != texts->end() && it->is_string() && !it->get<std::string>().empty()) << lang << ": " << key;
    }
  }
}

}  // namespace
}  // namespace vantrel
