/*
 * Makes ids, session tokens and token digests with libsodium, and compares secrets.
 */
#include "util/random_ids.hpp"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace backend {
namespace {

std::string toHex(const unsigned char* bytes, size_t size) {
  // sodium_bin2hex also writes a closing zero byte, so 32 bytes need 65 characters, of which 64
  // remain.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

}  // namespace

void initCrypto() {
  static std::once_flag once;
  // If the start throws, call_once leaves the flag unset and the next call tries again.
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  });
}

std::string newObjectId() {
  initCrypto();
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string id(10, '0');
  // The - 1 leaves out the literal's closing zero byte, so indexes run from 0 to 61, all equally
  // likely.
  for (char& c : id) c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return id;
}

std::string newSessionToken() {
  initCrypto();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return "r:" + toHex(bytes, sizeof bytes);
}

std::string tokenDigest(std::string_view token) {
  initCrypto();
  unsigned char digest[32];
  // No key is used, so equal tokens give equal digests and can be looked up by them.
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                     0);
  return toHex(digest, sizeof digest);
}

bool secretsEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace backend
