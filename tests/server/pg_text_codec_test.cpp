// Texts with U+0000 go through the PostgreSQL store one to one: nothing else may read the same.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "store/pg_text_codec.hpp"
#include "util/value.hpp"

namespace backend {
namespace {

using namespace std::string_literals;

TEST(PgTextCodec, TextsAndJsonComeBackAsTheyWentAndStayApart) {
  const std::string texts[] = {
      "",
      "plain",
      "\0"s,
      "a\0b"s,
      "\1"s,
      "a\1"
      "0b"s,
      "\1\0"s,
      "\0\1"s,
      "ends \1"s,
      "\\u0000 typed"s,
      "\\\0"s,
      "\1"
      "1"s,
  };
  std::set<std::string> stored, storedJson;
  for (const std::string& text : texts) {
    const std::string kept = toStoredText(text);
    EXPECT_EQ(kept.find('\0'), std::string::npos) << Value(text).dump();
    EXPECT_EQ(fromStoredText(kept), text) << Value(text).dump();
    stored.insert(kept);

    const std::string json = dumpValue(Value{{"k" + text, text}});
    const std::string keptJson = toStoredJson(json);
    EXPECT_EQ(fromStoredJson(keptJson), json) << json;
    // The JSON form holds the very texts the plain form does, so no U+0000 either.
    const Value parsed = Value::parse(keptJson);
    EXPECT_EQ(parsed.begin().key(), toStoredText("k" + text)) << json;
    EXPECT_EQ(parsed.begin().value(), kept) << json;
    storedJson.insert(keptJson);
  }
  EXPECT_EQ(stored.size(), std::size(texts));
  EXPECT_EQ(storedJson.size(), std::size(texts));
}

}  // namespace
}  // namespace backend
