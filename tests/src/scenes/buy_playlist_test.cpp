// The price popup of a coin-priced category over the category choice: paying with
// exactly the price or too few coins, the preview fetched once into the temporary
// folder and played only while the popup is up, and the ways of closing it.
#include "popups/buy_playlist_popup.hpp"

#include <filesystem>

#include "engine/display/text.hpp"
#include "new_match_fixture.hpp"
#include "popups/message_popup.hpp"
#include "scenes/categories/category_cells.hpp"
#include "scenes/categories/choose_category.hpp"
#include "ui/layout/scene_filler.hpp"

namespace vantrel::testing {
namespace {

// Shared by the catalogue entry and the fake route, so the popup's download is answered by the
// handler in start() and counted there.
constexpr const char* kPreview = "http://127.0.0.1:1337/files/previews/opera.mp3";

// Puts the real category choice below the real price popup, with one priced category, opera at 60
// coins, and three free ones.
class BuyPlaylistTest : public NewMatchFixture {
 protected:
  // Runs again for each case of a looping test. It does not reset previewDownloads or
  // previewFails, so a test that loops has to set the flag itself.
  void start() {
    startNewMatch();
    // Turns the tutorial off, because its overlay would catch the taps meant for the screen.
    services_.localStorage->setKey(ChooseCategory::kTutoKey, false);
    probe("game_loading");
    const Value all = Value::array({"all"});
    Value list = Value::array();
    // The choice needs three free categories; with fewer it shows an error in place of its rows.
    for (const char* id : {"f1", "f2", "f3"})
      list.push_back(
          {{"objectId", id}, {"label", id}, {"title", id}, {"countries", all}, {"default", true}, {"online", true}});
    list.push_back({{"objectId", "opera"},
                    {"label", "opera"},
                    {"title", "Opera Arias"},
                    {"countries", all},
                    {"default", false},
                    {"online", true},
                    {"price", 60},
                    {"preview", kPreview}});
    player->playlists().setPlaylists(list);
    player->games.clear();
    game = player->refresh().addGame(newMatch("m1"));
    game->playlists = Value::array({{{"objectId", "f1"}}, {{"objectId", "f2"}}, {{"objectId", "f3"}}});
    // The flag is read when a request is answered, not when the route is set, so a test may change
    // previewFails after start().
    http().route("GET", kPreview, [this](const engine::HttpRequest&) {
      ++previewDownloads;
      engine::HttpResponse r;
      r.status = previewFails ? 404 : 200;
      r.body = "ID3 fake mp3";
      return r;
    });
    // A failed ASSERT in a helper leaves only the helper, so the test itself would go on from
    // here.
    ASSERT_TRUE(scenes().switchScene("choose_category", 0, Value{{"game", "m1"}}));
    harness().advance(400);
  }
  // The popup as the category choice opens it for the priced cell.
  BuyPlaylistPopup* openPopup() {
    // Opera is the only priced category and is offered everywhere, so it is the first cell of the
    // world row. Returns null if the screen, the cell or the popup is absent; callers check this
    // before using the pointer, which is borrowed from the manager.
    auto* screen = dynamic_cast<ChooseCategory*>(library().scene("choose_category"));
    EXPECT_NE(screen, nullptr);
    if (!screen || screen->worldCells().empty()) return nullptr;
    const Value params =
        categoryCells::buyParams(screen->worldCells()[0], "m1", player->playlists().getPlaylist("opera"));
    popups->show("buy_playlist", params);
    return dynamic_cast<BuyPlaylistPopup*>(popups->currentPopup());
  }
  // The marker text stands for no message popup or one whose filler is already released, so a
  // comparison fails with readable text instead of a null access.
  std::string messageText() {
    auto* popup = dynamic_cast<MessagePopup*>(popups->currentPopup());
    auto* body =
        popup && popup->sceneFiller ? dynamic_cast<engine::Text*>(popup->sceneFiller->getElement("message")) : nullptr;
    return body ? body->text() : "<no message>";
  }
  // Built from the popup's own file name function, so the test looks where the popup stores its
  // download.
  std::filesystem::path previewPath() { return harness().temporary() / BuyPlaylistPopup::previewFile("opera"); }

  std::shared_ptr<Game> game;
  int previewDownloads = 0;
  bool previewFails = false;
};

TEST_F(BuyPlaylistTest, ConfirmingPaysExactlyThePriceOrSaysThereAreTooFewCoins) {
  struct Case {
    long long coins;
    bool pays;
  };
  // The border lies at the price: 60 coins leave 0, 59 are refused and stay 59, 500 leave 440.
  for (const Case& c : {Case{60, true}, Case{59, false}, Case{500, true}}) {
    SCOPED_TRACE(c.coins);
    start();
    player->coins = c.coins;
    BuyPlaylistPopup* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    harness().advance(300);
    auto* price = dynamic_cast<engine::Text*>(popup->sceneFiller->getElement("price"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->text(), "60");
    ASSERT_TRUE(tapOn("ok_btn"));
    harness().advance(400);
    if (c.pays) {
      EXPECT_EQ(player->coins, c.coins - 60);
      EXPECT_EQ(current(), "game_loading");
      // The entry is searched for anywhere in the list, so the check does not rely on it being the
      // last scene shown.
      EXPECT_NE(std::find(shown.begin(), shown.end(), "game_loading {\"game\":\"m1\",\"playlistId\":\"opera\"}"),
                shown.end());
      EXPECT_TRUE(game->tempCats.empty());
      // The whole list is compared, so a repeated event would fail. The third case expects the
      // same two entries as the first, which needs a list that starts empty on each start().
      EXPECT_EQ(analytics.events, (std::vector<std::string>{"Categories:Buy a Playlist:Opera Arias:Click",
                                                            "Categories:Buy a Playlist:Opera Arias:Buy:60"}));
    } else {
      EXPECT_EQ(player->coins, c.coins);
      EXPECT_EQ(messageText(), "You don't have enough coins.");
      EXPECT_EQ(current(), "choose_category");
      EXPECT_FALSE(game->tempCats.empty()) << "nothing was chosen";
      // Once the message is closed nothing is current, so the price popup does not come back and
      // the player is on the choice again.
      popups->closeCurrentPopup();
      harness().advance(300);
      EXPECT_EQ(popups->currentPopup(), nullptr);
      EXPECT_EQ(current(), "choose_category");
    }
  }
}

TEST_F(BuyPlaylistTest, ThePreviewIsFetchedOnceIntoTheTemporaryFolderAndPlaysWhileShown) {
  start();
  BuyPlaylistPopup* popup = openPopup();
  ASSERT_NE(popup, nullptr);
  harness().advance(300);
  EXPECT_EQ(previewDownloads, 1);
  EXPECT_TRUE(std::filesystem::exists(previewPath()));
  ASSERT_EQ(audio().calls("play").size(), 1u);
  // The stream is loaded from the file in the temporary folder, which links the sound played to
  // the download checked above.
  EXPECT_EQ(audio().calls("loadStream").back().file.filename(), BuyPlaylistPopup::previewFile("opera"));
  EXPECT_TRUE(popup->playing());
  // Closing stops it; opening again plays the same file, not fetched again.
  ASSERT_TRUE(tapOn("close_btn"));
  harness().advance(400);
  // Closing both stops the sound and disposes of it, once each, so no stream is left behind by a
  // closed popup.
  EXPECT_EQ(audio().calls("stop").size(), 1u);
  EXPECT_EQ(audio().calls("dispose").size(), 1u);
  EXPECT_EQ(popups->currentPopup(), nullptr);
  ASSERT_NE(openPopup(), nullptr);
  harness().advance(300);
  // The second opening raises the plays to 2 while the downloads stay at 1: the stored file is
  // used again.
  EXPECT_EQ(previewDownloads, 1);
  EXPECT_EQ(audio().calls("play").size(), 2u);
}

TEST_F(BuyPlaylistTest, APreviewArrivingAfterTheCloseOrNeverArrivingPlaysNothing) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the download fails" : "closed first");
    start();
    previewFails = fails;
    BuyPlaylistPopup* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // The clock has not moved since the popup opened, so the download's answer comes only during
    // the next advance, when the popup is already hiding.
    if (!fails) popup->hide();  // before the answer's turn
    harness().advance(400);
    EXPECT_TRUE(audio().calls("play").empty());
    if (fails) {
      // A failure is logged once and leaves no file under the preview's name.
      EXPECT_EQ(linesWith({"Error download music buy_playlist_music_opera.mp3"}), 1u);
      EXPECT_FALSE(std::filesystem::exists(previewPath()));
      // The popup still works.
      player->coins = 100;
      // 100 coins cover the price of 60, so the purchase goes through: a missing preview does not
      // hold up the sale.
      ASSERT_TRUE(tapOn("ok_btn"));
      harness().advance(400);
      EXPECT_EQ(current(), "game_loading");
    }
  }
}

TEST_F(BuyPlaylistTest, TheOutsideZoneClosesItAndNothingChangesBelow) {
  start();
  // Enough coins for the purchase, so a tap wrongly taken as a confirmation would show as 40 coins
  // and a change of scene.
  player->coins = 100;
  ASSERT_NE(openPopup(), nullptr);
  harness().advance(300);
  ASSERT_TRUE(tapOn("touchzone_close"));
  harness().advance(400);
  EXPECT_EQ(popups->currentPopup(), nullptr);
  EXPECT_EQ(player->coins, 100);
  EXPECT_EQ(current(), "choose_category");
}

}  // namespace
}  // namespace vantrel::testing
