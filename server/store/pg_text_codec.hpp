#pragma once

#include <string>
#include <string_view>

namespace backend {

// PostgreSQL texts cannot hold U+0000, which a client's text may. Texts are stored with it
// written as U+0001 '0' and U+0001 itself as U+0001 '1': one to one, and texts without
// either control character are stored as they are.
std::string toStoredText(std::string_view text);
std::string fromStoredText(std::string_view stored);

// The same inside a JSON text, whose strings write the two characters as \u0000 and \u0001.
std::string toStoredJson(std::string_view json);
std::string fromStoredJson(std::string_view stored);

}  // namespace backend
