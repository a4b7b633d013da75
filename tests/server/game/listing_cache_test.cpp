// A kept listing must never be served to a transaction whose view differs from the one it
// was made in: neither after a change of what it was made from, nor to an older reader.
#include <limits>

#include "game/listing_cache.hpp"
#include "game_fixture.hpp"

namespace backend::testing {
namespace {

using ListingCacheTest = GameTest;

TEST_F(ListingCacheTest, ServesAListingOnlyWhereItsRecordsAreAsWhenItWasMade) {
  const std::string stamp = "2026-01-01T00:00:00.000Z";
  auto write = [&](int n) {
    auto tx = store_->begin(TxMode::Write);
    const Value record{{"objectId", "r"}, {"createdAt", stamp}, {"updatedAt", stamp}, {"n", n}};
    if (n == 1)
      tx->insertObject("Thing", record);
    else
      tx->replaceObject("Thing", record);
    tx->commit();
  };
  auto entry = [](const char* text, std::int64_t goodUntilMs = std::numeric_limits<std::int64_t>::max()) {
    game::ListingCache::Entry made;
    made.madeFrom = {objectChangeKey("Thing", "r")};
    made.goodUntilMs = goodUntilMs;
    made.text = std::make_shared<const std::string>(text);
    return made;
  };
  auto found = [](const game::ListingCache::Text& text) { return text ? *text : std::string("(none)"); };
  game::ListingCache cache;
  write(1);

  auto older = store_->begin(TxMode::Read);  // sees n = 1
  write(2);
  {
    auto reader = store_->begin(TxMode::Read);  // sees n = 2
    cache.put("k", *reader, entry("two", 1000));
  }
  EXPECT_EQ(found(cache.find("k", *store_->begin(TxMode::Read), 999)), "two");
  EXPECT_EQ(found(cache.find("k", *store_->begin(TxMode::Read), 1000)), "(none)");  // time alone changed it
  EXPECT_EQ(found(cache.find("k", *older, 0)), "(none)");                           // made from a later view
  EXPECT_EQ(found(cache.find("other", *store_->begin(TxMode::Read), 0)), "(none)");

  // Made by a reader that began before the last change: never served after it.
  cache.put("k", *older, entry("one"));
  EXPECT_EQ(found(cache.find("k", *store_->begin(TxMode::Read), 0)), "two");  // the later view stays
  cache.put("k2", *older, entry("one"));
  EXPECT_EQ(found(cache.find("k2", *store_->begin(TxMode::Read), 0)), "(none)");

  write(3);
  EXPECT_EQ(found(cache.find("k", *store_->begin(TxMode::Read), 0)), "(none)");
}

}  // namespace
}  // namespace backend::testing
