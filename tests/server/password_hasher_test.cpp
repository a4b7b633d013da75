#include <gtest/gtest.h>

#include "auth/password_hasher.hpp"
#include "util/random_ids.hpp"

namespace backend {
namespace {

TEST(PasswordHasher, BothCostsHashSaltedAndVerify) {
  for (const PasswordCost cost : {PasswordCost::Fast, PasswordCost::Interactive}) {
    PasswordHasher hasher(cost);
    const auto first = hasher.hash("correct horse");
    const auto second = hasher.hash("correct horse");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->rfind("$argon2id$", 0), 0u);
    EXPECT_NE(*first, *second);  // salted
    EXPECT_EQ(first->find("correct horse"), std::string::npos);
    EXPECT_TRUE(hasher.verify(*first, "correct horse"));
    EXPECT_FALSE(hasher.verify(*first, "correct horse "));
    EXPECT_FALSE(hasher.verify("not a hash", "correct horse"));
  }
  // A hash keeps its own parameters: a server with another cost still verifies it.
  const auto fast = PasswordHasher(PasswordCost::Fast).hash("pw");
  EXPECT_TRUE(PasswordHasher(PasswordCost::Interactive).verify(*fast, "pw"));
}

TEST(Tokens, AreRandomAndStoredOnlyAsDigests) {
  const std::string a = newSessionToken(), b = newSessionToken();
  EXPECT_NE(a, b);
  EXPECT_EQ(tokenDigest(a), tokenDigest(a));
  EXPECT_NE(tokenDigest(a), tokenDigest(b));
  EXPECT_EQ(tokenDigest(a).find(a.substr(2)), std::string::npos);
  EXPECT_TRUE(secretsEqual("key", "key"));
  EXPECT_FALSE(secretsEqual("key", "kez"));
  EXPECT_FALSE(secretsEqual("key", "key2"));
  EXPECT_EQ(newObjectId().size(), 10u);
}

}  // namespace
}  // namespace backend
