#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"

namespace vantrel {

// Whether a record field holds a secret by its name: passwords, session and
// access tokens, application and REST keys (case does not matter).
bool isSecretField(std::string_view name);

// A copy of the value with every secret field left out, at any depth. Texts that
// are themselves JSON records (error texts of the game server) are cleaned inside.
Value withoutSecrets(const Value& value);

// The text with every occurrence of each non-empty secret replaced by "***".
std::string maskSecrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace vantrel
