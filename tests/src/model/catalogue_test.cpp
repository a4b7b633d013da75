/*
 * Drives the playlist catalogue through its three inputs (a list handed to setPlaylists, the cache
 * read at construction, and a canned HTTP answer to refresh) and checks what each leaves behind.
 * Results show in three places: the merged list in memory, the playlists_list file and one folder
 * per category id. These can differ, because a record may be kept out of the list and still be
 * cached and given a folder. The tests compare labels in order, so a change of position fails them
 * just as a missing entry does.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "core/file_utils.hpp"
#include "model_fixture.hpp"

namespace vantrel::testing {
namespace {

class CatalogueTest : public ModelFixture {
 protected:
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const Playlist& p : catalogue->playlists) out.push_back(p.label);
    return out;
  }
  bool folderFor(const std::string& id) const {
    return std::filesystem::is_directory(root_ / "docs" / "playlists" / id);
  }
  // The refresh request carries a query such as order=-weight, so the canned answer is registered
  // under a pattern ending in a star instead of one exact address.
  std::string playlistUrl() const { return std::string(kBase) + "/classes/Playlist*"; }
};

// The steps share one catalogue, so each runs on the list left by the one before and their order
// matters. In the second step c, d, a arrive: rock stays first, jazz third, pop keeps its place
// although the list leaves it out, and folk is appended.
TEST_F(CatalogueTest, MergeByLabelKeepsFirstPositions) {
  struct Step {
    const char* what;
    Value list;
    std::vector<std::string> labels;
  } steps[] = {
      {"first list in backend order",
       Value::array({category("a", "rock"), category("b", "pop"), category("c", "jazz")}),
       {"rock", "pop", "jazz"}},
      {"swapped known ones keep their places, a new one goes last",
       Value::array({category("c", "jazz"), category("d", "folk"), category("a", "rock")}),
       {"rock", "pop", "jazz", "folk"}},
      {"an offline newcomer is not added",
       Value::array({category("e", "metal", true, false)}),
       {"rock", "pop", "jazz", "folk"}},
      {"a known one back offline stays",
       Value::array({category("b", "pop", true, false)}),
       {"rock", "pop", "jazz", "folk"}},
      {"the same label twice: the later record stands",
       Value::array({category("a", "rock"), category("a2", "rock")}),
       {"rock", "pop", "jazz", "folk"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    catalogue->setPlaylists(s.list);
    EXPECT_EQ(labels(), s.labels);
    // The cache holds exactly the backend's last list.
    EXPECT_EQ(loadJSON(files_, "playlists_list"), s.list);
  }
  // Merging goes by label, but the newest record replaces the old one under that label. So b is
  // now its offline record, and id a finds nothing because a2 has taken over "rock".
  EXPECT_FALSE(catalogue->getPlaylist("b")->online);
  EXPECT_EQ(catalogue->getPlaylist("a"), nullptr);
  EXPECT_EQ(catalogue->getPlaylist("a2")->label, "rock");
  EXPECT_EQ(catalogue->getPlaylist("missing"), nullptr);
  // Folders follow the records received, not the list: e never entered it and a was replaced, yet
  // both have one.
  for (const char* id : {"a", "b", "c", "d", "e", "a2"}) EXPECT_TRUE(folderFor(id)) << id;
}

TEST_F(CatalogueTest, RecordFieldsAndDefaults) {
  // category() sets neither anims nor iconVersion, so this record shows the defaults for both.
  Value record = category("x", "hits80");
  const Playlist plain(record, config());
  EXPECT_EQ(plain.anims, std::vector<std::string>{"hits"});
  EXPECT_EQ(plain.iconVersion, 1);
  EXPECT_EQ(plain.getImageId(), "picto_hits80_v1");
  EXPECT_EQ(plain.price_multiplicator, 1);
  EXPECT_EQ(plain.getPicto(), "http://127.0.0.1:1337/files/playlists/hits80/icons/icon@2x.png");
  EXPECT_EQ(plain.getAnimation(services_.random), "hits");

  record["anims"] = Value::array({"disco", "dance"});
  record["iconVersion"] = 3;
  // The config is changed only after the checks on plain, which rely on the default address and
  // the icon without the iPad suffix.
  config()["tablet"] = true;
  config()["playlists"]["iconBaseUrl"] = "http://icons.test/";
  const Playlist tablet(record, config());
  EXPECT_EQ(tablet.getImageId(), "picto_hits80_v3");
  EXPECT_EQ(tablet.getPicto(), "http://icons.test/hits80/icons/icon_iPad@2x.png");
  // The draw is random, so ten tries check that each result belongs to the list, not that both
  // names turn up.
  for (int i = 0; i < 10; ++i) {
    const std::string anim = tablet.getAnimation(services_.random);
    EXPECT_TRUE(anim == "disco" || anim == "dance") << anim;
  }
  // An empty list falls back to "hits" just as a missing one does.
  record["anims"] = Value::array();
  EXPECT_EQ(Playlist(record, config()).anims, std::vector<std::string>{"hits"});
}

// The same rule as the backend's, which refuses a match in a category it does
// not offer in the player's country.
TEST_F(CatalogueTest, CountriesCompareWithoutCaseAndAllMeansEverywhere) {
  struct Case {
    Value countries;
    std::string country;
    bool offered;
  };
  // "FRA" against "FR" rules out a match on a prefix, and an empty list means offered nowhere,
  // unlike "all".
  const Case cases[] = {
      {Value::array({"FR", "BE"}), "FR", true},
      {Value::array({"fr"}), "FR", true},
      {Value::array({"FR"}), "fr", true},
      {Value::array({"FR"}), "US", false},
      {Value::array({"FRA"}), "FR", false},
      {Value::array({"all"}), "JP", true},
      {Value::array(), "FR", false},
  };
  for (const Case& c : cases) {
    Value record = category("x", "hits80");
    record["countries"] = c.countries;
    EXPECT_EQ(Playlist(record, config()).offeredIn(c.country), c.offered) << c.countries.dump() << " " << c.country;
  }
}

// A cache file is kept as long as it parses: "[1,2]" is valid JSON and stays, though its numbers
// give no playlist. Broken text is removed, and so is the array nested 100000 deep, which must be
// refused without exhausting the stack.
TEST_F(CatalogueTest, StartsFromTheCacheWhenItIsUsable) {
  struct Case {
    const char* what;
    std::string content;  // "" : no file
    std::vector<std::string> labels;
    bool kept;  // a damaged file is removed
  } cases[] = {
      {"no file", "", {}, false},
      {"five characters", "[1,2]", {}, true},
      {"not JSON", "[{\"label\": ", {}, false},
      {"nested beyond reason", std::string(100000, '[') + std::string(100000, ']'), {}, false},
      {"a list",
       Value::array({category("a", "rock", true, true), category("z", "off", true, false)}).dump(),
       {"rock"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A kept file from the previous case would otherwise be read by the next one.
    std::filesystem::remove(root_ / "docs" / "playlists_list");
    if (!c.content.empty()) {
      ASSERT_TRUE(engine::writeFileAtomic(root_ / "docs" / "playlists_list", c.content));
    }
    // The cache is read in the constructor, so the file has to be in place before this line.
    PlaylistsManager fresh(app);
    std::vector<std::string> got;
    for (const Playlist& p : fresh.playlists) got.push_back(p.label);
    EXPECT_EQ(got, c.labels);
    EXPECT_EQ(std::filesystem::exists(root_ / "docs" / "playlists_list"), c.kept);
  }
  // The last case held z offline: left out of the list, but its folder was still made.
  EXPECT_TRUE(folderFor("z"));
}

TEST_F(CatalogueTest, RefreshMergesThenAnswersOk) {
  const Value list = Value::array({category("a", "rock"), category("b", "pop")});
  http_.respond("GET", playlistUrl(), 200, Value({{"results", list}}).dump());
  Outcome outcome(loop_);
  outcome.run([this](Deferred d, const Values&) { catalogue->refresh(d, "US"); });
  // The request and its callbacks run on the loop, so outcome is filled in only once this returns.
  settle();
  ASSERT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.values.at(0), toInt(Status::OK));
  EXPECT_EQ(labels(), (std::vector<std::string>{"rock", "pop"}));
  EXPECT_NE(http_.requests().back().url.find("order=-weight"), std::string::npos);

  http_.respond("GET", playlistUrl(), 200, R"({"results": []})");
  PlaylistsManager empty(app);
  // The constructor may have loaded the list cached by the first refresh. Clearing it leaves an
  // empty answer meeting an empty catalogue, which must still count as a success.
  empty.playlists.clear();
  Outcome none(loop_);
  none.run([&empty](Deferred d, const Values&) { empty.refresh(d); });
  settle();
  EXPECT_EQ(none.successes, 1);
}

TEST_F(CatalogueTest, FailedRefreshIsLoggedAndChangesNothing) {
  catalogue->setPlaylists(Value::array({category("a", "rock")}));
  http_.respond("GET", playlistUrl(), 500, R"({"code": 1, "error": "internal"})");
  // Drops what was logged so far, so the matches below can only come from this refresh.
  lines.clear();
  Outcome outcome(loop_);
  outcome.run([this](Deferred d, const Values&) { catalogue->refresh(d); });
  settle();
  ASSERT_EQ(outcome.failures, 1);
  EXPECT_EQ(outcome.values.at(0)["code"], 1);
  EXPECT_TRUE(logged("[PLAYLISTS]"));
  EXPECT_TRUE(logged("Error refreshing"));
  EXPECT_EQ(labels(), std::vector<std::string>{"rock"});
  EXPECT_EQ(loadJSON(files_, "playlists_list"), Value::array({category("a", "rock")}));
}

TEST_F(CatalogueTest, CategoryIdsThatAreNoPlainNameGetNoFolder) {
  // Seen from docs/playlists, "../../escape" leads to escape directly under the root, which is
  // where the next check looks. Such a record loses only its folder; it still joins the list.
  catalogue->setPlaylists(Value::array({category("../../escape", "bad"), category("ok_1", "good")}));
  EXPECT_FALSE(std::filesystem::exists(root_ / "escape"));
  EXPECT_TRUE(folderFor("ok_1"));
  EXPECT_EQ(labels(), (std::vector<std::string>{"bad", "good"}));
}

}  // namespace
}  // namespace vantrel::testing
