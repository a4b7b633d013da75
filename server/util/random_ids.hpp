#pragma once

#include <string>
#include <string_view>

namespace backend {

// Prepares libsodium; every function below calls it, callers may too.
void initCrypto();

// Ten random letters and digits, as Parse object ids look.
std::string newObjectId();

// A revocable session token: "r:" and 32 random bytes in hex.
std::string newSessionToken();

// Hex digest under which a token is stored, so the database never holds it in clear.
std::string tokenDigest(std::string_view token);

// Compares secrets in constant time.
bool secretsEqual(std::string_view a, std::string_view b);

}  // namespace backend
