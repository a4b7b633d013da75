/*
 * Checks how catalogue categories and songs become Playlist and Music rows, and how files are
 * served next to them. The fixture has already seeded its three small categories with kFilesUrl,
 * so the first test reads those rows over HTTP and then seeds the same store again. The shipped
 * catalogue goes into a store of its own, and the last test uses plain paths outside the /parse
 * API.
 */
#include <fstream>

#include "game/catalogue_seed.hpp"
#include "game_fixture.hpp"

namespace backend::testing {
namespace {

using CatalogueSeedTest = GameTest;

TEST_F(CatalogueSeedTest, RowsFollowTheCatalogueAndASecondRunWritesNothing) {
  const Reply list = get("/classes/Playlist", {{"order", "-weight"}});
  ASSERT_EQ(list.body["results"].size(), 3u);
  // A reference into list, which therefore has to live until the ids are compared at the end.
  const Value& first = list.body["results"][0];
  EXPECT_EQ(first["label"], "alpha");
  EXPECT_EQ(first["default"], true);
  EXPECT_EQ(first["online"], true);
  // Sorted by falling weight, the fixture's categories come as alpha 30, beta 20 and gamma 10, so
  // index 2 is the priced one.
  EXPECT_EQ(list.body["results"][2]["price"], 50);
  EXPECT_EQ(list.body["results"][2]["default"], false);
  // rfind with position 0 can only match at the start, which makes this a prefix test.
  EXPECT_EQ(first["preview"].get<std::string>().rfind(std::string(kFilesUrl) + "previews/", 0), 0u);

  const game::SeedReport again = game::seedCatalogueRows(*store_, *catalogue_, kFilesUrl);
  EXPECT_EQ(again.playlistsWritten, 0u);
  EXPECT_EQ(again.musicWritten, 0u);
  // Another files address rewrites the addresses in place, keeping the ids.
  const game::SeedReport moved = game::seedCatalogueRows(*store_, *catalogue_, "http://elsewhere/files/");
  EXPECT_EQ(moved.playlistsWritten, 3u);
  // All songs are rewritten too: 3 categories of 15.
  EXPECT_EQ(moved.musicWritten, 45u);
  EXPECT_EQ(get("/classes/Playlist", {{"order", "-weight"}}).body["results"][0]["objectId"], first["objectId"]);
}

TEST_F(CatalogueSeedTest, TheShippedCatalogueFillsTheStore) {
  CatalogueLoad load = loadCatalogue(defaultCatalogueDataDir());
  ASSERT_TRUE(load.catalogue);
  // A separate database file keeps the fixture's rows out of the counts.
  auto store = std::make_shared<SqliteStore>(dataDir_ / "shipped.sqlite");
  const game::SeedReport report = game::seedCatalogueRows(*store, *load.catalogue, kFilesUrl);
  EXPECT_GE(report.playlistsWritten, 10u);
  auto tx = store->begin(TxMode::Read);
  Query all;
  all.limit = 1000;
  const auto playlists = tx->findObjects("Playlist", all);
  bool free = false, priced = false;
  // The conditional picks which of the two flags to set, so both end up true only if both kinds of
  // category occur.
  for (const Value& p : playlists) (p["default"].get<bool>() ? free : priced) = true;
  EXPECT_TRUE(free && priced);
  for (const Value& p : playlists) {
    Query songs;
    // Songs refer to their category by pointer, so the filter compares with a pointer value and
    // not a bare id.
    songs.where.children.push_back(Condition::match("playlist", Op::Eq, pointerValue("Playlist", p["objectId"])));
    EXPECT_GE(tx->countObjects("Music", songs.where), 15) << p["label"];
  }
}

TEST_F(CatalogueSeedTest, FilesAreServedFromTheFilesFolderOnly) {
  std::filesystem::create_directories(dataDir_ / "files" / "previews");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // request.
  std::ofstream(dataDir_ / "files" / "previews" / "tune.mp3") << "ID3 tune";
  auto client = newClient();
  const auto served = client->Get("/files/previews/tune.mp3");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, "ID3 tune");
  // No headers needed, but nothing outside the folder.
  for (const char* path : {"/files/../vantrel.sqlite", "/files/%2e%2e/vantrel.sqlite",
                           "/files/previews/../../vantrel.sqlite", "/files/nothing.mp3"}) {
    const auto refused = client->Get(path);
    ASSERT_TRUE(refused) << path;
    // The exact refusal may vary with the path, so any status but 200 will do. A SQLite database
    // file begins with the text "SQLite", so the body check would notice its content.
    EXPECT_NE(refused->status, 200) << path;
    EXPECT_EQ(refused->body.find("SQLite"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace backend::testing
