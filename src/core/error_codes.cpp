/*
 * Turns an error response into a text key by means of a fixed table ordered by source, then
 * family, then number. getErrorMessage decides which source and code apply, asks findErrorKey for
 * that source and then for the other one, and falls back to a default key. The table is built on
 * first use and is only read afterwards. Source, code and outcome are logged on the way, so a
 * wrong text can be traced to the lookup that chose it.
 */
#include "core/error_codes.hpp"

#include <cmath>

#include "core/collections.hpp"
#include "core/log.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

namespace {

// Both sources get the same named families. When a named family misses in the first source, asking
// the second can therefore only add a hit from its generic codes.
ErrorSource makeSource(ErrorFamily generic) {
  return {
      {"generic", std::move(generic)},
      {"login", {{101, "error_username_incorrect"}}},
      {"sendLives", {{600, "error_wait_to_send_lives"}}},
      {"fbConnect", {{101, "error_facebook_feature"}, {208, "error_facebook_account_already_used"}}},
  };
}

std::map<std::string, ErrorSource> makeTable() {
  ErrorFamily parse = {
      {-1, "error_no_internet"},
      {-2, "error_unknown"},
      {-3, "error_download_error"},
      {-4, "error_network_error"},
      {-101, "error_no_free_playlists"},
      {119, "error_unauthorized"},
      {125, "error_invalid_email"},
      {142, "error_username_length"},
      {202, "error_username_taken"},
      {203, "error_mail_taken"},
      {204, "error_empty_email"},
      {205, "error_request_password_no_user"},
      {500, "error_fb_not_connected"},
      {700, "error_match_problem_no_questions"},
      {800, "error_fb_not_connected"},
      {900, "error_facebook"},
      {999, "error_parse_unauthorized"},
      {1993, "error_no_input"},
      {1994, "error_no_sms"},
  };
  // Some numbers stand in both sources with different keys: 202 is error_username_taken under
  // "parse" but error_username_restriction here. The source that is asked first decides the text.
  ErrorFamily vtl = {
      {100, "error_request"},
      {101, "error_save"},
      {102, "error_field_missing"},
      {103, "error_impossible_update"},
      {104, "error_user_doesnt_exist"},
      {105, "error_authentication_failed"},
      {106, "error_object_not_found"},
      {109, "force_update"},
      {200, "error_username_taken"},
      {201, "error_username_length"},
      {202, "error_username_restriction"},
      {203, "error_username_alphanumeric"},
      {204, "error_username_first_char"},
      {205, "error_username_incorrect"},
      {206, "error_country_incorrect"},
      {207, "error_gender_incorrect"},
      {208, "error_email_empty"},
      {300, "error_pending_random_match"},
      {301, "error_no_more_lives"},
      {302, "error_in_progress"},
      {303, "error_not_your_turn"},
      {304, "error_not_enough_coins"},
      {305, "error_not_your_game"},
      {306, "error_answers_count"},
      {308, "error_cant_defy_yourself"},
      {500, "error_already_friend"},
      {501, "error_cant_add_yourself"},
      {502, "error_cant_add_friend_to_other"},
  };
  return {{"parse", makeSource(std::move(parse))}, {"vtl", makeSource(std::move(vtl))}};
}

std::optional<std::string> lookup(const ErrorSource& source, const std::string& family, long long code) {
  const auto fam = source.find(family);
  if (fam == source.end()) return std::nullopt;
  const auto it = fam->second.find(code);
  if (it == fam->second.end()) return std::nullopt;
  return it->second;
}

}  // namespace

const std::map<std::string, ErrorSource>& errorCodes() {
  // findErrorKey compares iterators from separate calls, which is valid only because each call
  // returns this same map.
  static const std::map<std::string, ErrorSource> table = makeTable();
  return table;
}

std::optional<std::string> findErrorKey(Log& log, const std::string& sourceName, const std::string& family,
                                        const Value& code) {
  const auto source = errorCodes().find(sourceName);
  if (source == errorCodes().end() || !code.is_number()) return std::nullopt;
  const double number = code.get<double>();
  // Rejects fractions, NaN (which differs from its own floor) and infinities before the cast,
  // which is undefined for values outside the range of long long. 101.0 is looked up as 101, while
  // 101.5 gives nothing.
  if (number != std::floor(number) || std::fabs(number) > 1e15) return std::nullopt;
  const auto whole = static_cast<long long>(number);
  log.write("UTILS", "findErrorKey " + sourceName + " " + family + " " + valueToText(code));
  if (auto key = lookup(source->second, family, whole)) return key;
  return lookup(source->second, "generic", whole);
}

ErrorMessage getErrorMessage(Log& log, const Value& response, const std::string& family,
                             const std::string& defaultKey) {
  log.write("UTILS", "getErrorMessage " + val_to_str(response) + " " + family);
  std::string source = "parse";
  // Lives outside the block below because error may still point at it after that block ends.
  Value decoded;
  const Value* error = &response;
  const Value& text = field(response, "error");
  if (text.is_string()) {
    // Ordinary text, or JSON that is just a number or string, leaves the response itself as the
    // error and "parse" as the source.
    if (auto parsed = engine::parseJson(text.get<std::string>());
        parsed && (parsed->is_object() || parsed->is_array())) {
      decoded = std::move(*parsed);
      error = &decoded;
      source = "vtl";
    }
  }
  log.write("UTILS", "error used " + val_to_str(*error));
  const Value& codeField = field(*error, "code");
  // A missing code becomes 0, which no family lists, so the result is the default key.
  const Value code = codeField.is_null() ? Value(0) : codeField;
  log.write("UTILS", "code " + val_to_str(code));

  const std::string other = source == "parse" ? "vtl" : "parse";
  // With family "login" and an error text of {"code":301}, "vtl" is asked first: its login family
  // lists only 101, then its generic family gives error_no_more_lives.
  auto key = findErrorKey(log, source, family, code);
  if (!key) key = findErrorKey(log, other, family, code);
  log.write("UTILS", key ? "found " + *key : "no entry found");

  ErrorMessage message;
  message.error_code = code;
  message.txt = key ? *key : (!defaultKey.empty() ? defaultKey : "error_unknown");
  return message;
}

}  // namespace vantrel
