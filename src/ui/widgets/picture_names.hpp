#pragma once

#include <string>

namespace vantrel {

// A file-name part from outside data (user names, ids): letters, digits, '-'
// and '_' only, at most 64 characters. When anything had to change, a hash of
// the original is appended, so two different inputs never meet in one file.
std::string safeFileName(const std::string& raw);

}  // namespace vantrel
