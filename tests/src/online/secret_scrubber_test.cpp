/*
 * Checks that secret fields are dropped from JSON answers and that given secret strings are masked
 * in plain text.
 */
#include "online/secret_scrubber.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(SecretScrubber, DropsSecretFieldsAtAnyDepthAndInsideJsonTexts) {
  const Value answer = {
      {"objectId", "u1"},
      {"sessionToken", "r:tok"},
      {"Password", "pw"},
      {"authData", {{"facebook", {{"id", "fb1"}, {"access_token", "EAAB"}}}}},
      {"list", {{{"apiKey", "k"}, {"keep", 1}}}},
      {"error", Value({{"code", 1}, {"sessionToken", "r:inner"}}).dump()},
      {"note", "{not json"},
  };
  const Value clean = withoutSecrets(answer);
  const std::string text = clean.dump();
  // The quotes around k matter: a bare k would also match the kept field "keep".
  for (const char* secret : {"r:tok", "pw\"", "EAAB", "\"k\"", "r:inner"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
  EXPECT_EQ(clean["objectId"], "u1");
  EXPECT_EQ(clean["authData"]["facebook"]["id"], "fb1");
  EXPECT_EQ(clean["list"][0]["keep"], 1);
  // The nested text still has to parse once its token is gone.
  EXPECT_EQ(Value::parse(clean["error"].get<std::string>())["code"], 1);
  EXPECT_EQ(clean["note"], "{not json");
}

TEST(SecretScrubber, MasksEveryOccurrenceAndIgnoresEmptySecrets) {
  // An empty string matches at any position, so it has to be skipped. Two adjacent hits give two
  // masks of three stars.
  EXPECT_EQ(maskSecrets("a SECRET b SECRETSECRET", {"SECRET", ""}), "a *** b ******");
  EXPECT_EQ(maskSecrets("nothing here", {}), "nothing here");
}

}  // namespace
}  // namespace vantrel
