#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// Bytes of the UTF-8 character starting at text[at] (1 for a stray byte).
std::size_t utf8CharLength(std::string_view text, std::size_t at);

// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace vantrel
