#include "store/query_regex.hpp"

#include <re2/re2.h>

namespace backend {
namespace {

// Enough for any pattern of kMaxRegexBytes that is not built to blow up.
constexpr std::int64_t kMaxProgramBytes = 1 << 20;

RE2::Options boundedOptions() {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kMaxProgramBytes);
  return options;
}

}  // namespace

BoundedRegex::BoundedRegex(const std::string& text) : re_(std::make_unique<RE2>(text, boundedOptions())) {}
BoundedRegex::~BoundedRegex() = default;

bool BoundedRegex::ok() const { return re_->ok(); }

bool BoundedRegex::matches(std::string_view text) const {
  return re_->ok() && RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *re_);
}

Result<std::string> regexText(const std::string& pattern, const std::string& options) {
  if (pattern.size() > kMaxRegexBytes)
    return ApiError{ParseCode::INVALID_QUERY,
                    "$regex pattern longer than " + std::to_string(kMaxRegexBytes) + " bytes"};
  std::string flags;
  for (const char option : options) {
    // Mongo's letters that RE2 knows the same way; "x" (free spacing) it does not.
    if (option != 'i' && option != 'm' && option != 's')
      return ApiError{ParseCode::INVALID_QUERY, std::string("unsupported $options letter: ") + option};
    if (flags.find(option) == std::string::npos) flags += option;
  }
  std::string text = flags.empty() ? pattern : "(?" + flags + ")" + pattern;
  if (!BoundedRegex(text).ok()) return ApiError{ParseCode::INVALID_QUERY, "invalid $regex pattern"};
  return text;
}

}  // namespace backend
