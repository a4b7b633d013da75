#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "util/api_error.hpp"

namespace re2 {
class RE2;
}

namespace backend {

// $regex runs on RE2, whose matching time is linear in the text, with the pattern's size and
// its compiled program bounded: no client pattern can keep a store busy.
constexpr std::size_t kMaxRegexBytes = 1024;

// The RE2 text of a client's pattern and options ("i", "m", "s"), checked to compile within
// the bounds; 102 otherwise.
Result<std::string> regexText(const std::string& pattern, const std::string& options);

// A compiled regexText.
class BoundedRegex {
 public:
  explicit BoundedRegex(const std::string& text);
  ~BoundedRegex();
  BoundedRegex(const BoundedRegex&) = delete;
  BoundedRegex& operator=(const BoundedRegex&) = delete;

  bool ok() const;
  // Somewhere in the text (unanchored, as Parse's $regex).
  bool matches(std::string_view text) const;

 private:
  std::unique_ptr<re2::RE2> re_;
};

}  // namespace backend
