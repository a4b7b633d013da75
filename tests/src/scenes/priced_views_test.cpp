// The two wider views of the coin-priced categories: the strip and the padded
// four-column grid, and the plain list, with the way between them and back.
#include "engine/display/text.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "engine/widgets/table_view.hpp"
#include "new_match_fixture.hpp"
#include "scenes/categories/category_cells.hpp"
#include "scenes/categories/playlist_list.hpp"
#include "scenes/categories/premium_playlists.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/special_grid.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel::testing {
namespace {

// Opens the grid and the list directly, with as many priced cells as a case needs, and watches
// what comes out of them: scene changes are read back through heard(), and the params of opened
// price popups through the map "opened". The catalogue has four free categories, one of them for
// the US alone, and nine priced ones.
class PricedViewsTest : public NewMatchFixture {
 protected:
  // Tests with several cases call it again for each, so it sets everything the cases rely on:
  // catalogue, match and popup class.
  void start() {
    startNewMatch();
    // The category choice is where both views can lead back to; with a probe in its place a test
    // can see that it was reached and with which params.
    probe("choose_category");
    // A recording popup takes the place of the real one. Its params end up in
    // opened["BuyPlaylistPopup"], so the size of that list is the number of popups opened since
    // the test began.
    PopupManager::registerClass("BuyPlaylistPopup", [this](const PopupContext& c) {
      return std::make_shared<RecordingPopup>(c, opened["BuyPlaylistPopup"]);
    });
    popups->loadRegistry();
    Value list = Value::array();
    for (const char* id : {"f1", "f2", "f3"})
      list.push_back({{"objectId", id},
                      {"label", id},
                      {"title", id},
                      {"countries", {"all"}},
                      {"default", true},
                      {"online", true}});
    // The one free category bound to a country. The last test relies on it being left out of a
    // draw.
    list.push_back({{"objectId", "fUS"},
                    {"label", "fUS"},
                    {"title", "fUS"},
                    {"countries", {"US"}},
                    {"default", true},
                    {"online", true}});
    // Id, title and price all follow from i: p1 is "Priced 1" at 10 coins and p9 is "Priced 9" at
    // 90.
    for (int i = 1; i <= 9; ++i) {
      const std::string id = "p" + std::to_string(i);
      list.push_back({{"objectId", id},
                      {"label", id},
                      {"title", "Priced " + std::to_string(i)},
                      {"countries", {"all"}},
                      {"default", false},
                      {"online", true},
                      {"price", 10 * i}});
    }
    player->playlists().setPlaylists(list);
    player->games.clear();
    game = player->refresh().addGame(newMatch("m1"));
  }
  // The first n priced categories in order. n may be 0, which gives an empty array, and at most 9,
  // since the playlist is dereferenced without a check.
  Value cells(int n) {
    Value out = Value::array();
    for (int i = 1; i <= n; ++i)
      out.push_back(categoryCells::priceCell(*player->playlists().getPlaylist("p" + std::to_string(i))));
    return out;
  }
  // Goes to the grid without the screens before it. Params are taken as given, so a test can leave
  // the categories out.
  void openPremium(const Value& params) {
    ASSERT_TRUE(scenes().switchScene("premium_playlists", 0, params));
    harness().advance(400);
    ASSERT_NE(premium(), nullptr);
  }
  void openList(const Value& params) {
    ASSERT_TRUE(scenes().switchScene("playlist_list", 0, params));
    harness().advance(400);
    ASSERT_NE(list(), nullptr);
  }
  PremiumPlaylists* premium() { return dynamic_cast<PremiumPlaylists*>(library().scene("premium_playlists")); }
  PlaylistList* list() { return dynamic_cast<PlaylistList*>(library().scene("playlist_list")); }
  // Expected places are worked out from the layout's own numbers, so a changed layout does not
  // break the tests as long as the rule holds. The frame must exist in the named layout.
  double frame(const char* name, const char* key, const char* layout) {
    return screens().findFrame(name, layout)->at(key).get<double>();
  }
  // Entries have the form of a scene's name, a space and its params as JSON. The walk goes from
  // the newest back, so a scene opened twice gives its latest params. The prefix includes " {",
  // which keeps a name from matching a longer one. Skipping the name and the space leaves the
  // JSON. A scene never shown gives null.
  Value heard(const std::string& scene) {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if (it->rfind(scene + " {", 0) == 0) return Value::parse(it->substr(scene.size() + 1));
    return Value();
  }
  std::shared_ptr<Game> game;
};

TEST_F(PricedViewsTest, TheGridIsPaddedToWholeLinesAndTheBackgroundFollowsIt) {
  struct Case {
    int cells, blanks;
  };
  // The number of blanks is 4 - cells % 4, so a full last line is followed by a whole blank one: 9
  // cells get 3 blanks, while 8 get 4 and not 0.
  for (const Case& c : {Case{8, 4}, Case{9, 3}, Case{1, 3}, Case{4, 4}}) {
    SCOPED_TRACE(c.cells);
    start();
    openPremium(Value{{"game", "m1"}, {"categories", cells(c.cells)}});
    // The strip shows the real categories alone; the blanks go into the grid.
    EXPECT_EQ(premium()->strip()->getNumberElements(), c.cells);
    ASSERT_EQ(premium()->grid()->getNumberElements(), c.cells + c.blanks);
    int fakes = 0;
    for (const Value& cell : premium()->categories()) fakes += presentAndNotFalse(cell, "fake") ? 1 : 0;
    EXPECT_EQ(fakes, c.blanks);
    // The last cell is compared as a whole, because a blank must still carry the fields a real
    // cell has, with its coins made invisible.
    EXPECT_EQ(premium()->categories().back(), Value({{"price", 0},
                                                     {"title", ""},
                                                     {"icon", "assets/generic/unknown_cover.png"},
                                                     {"dir", "rsc"},
                                                     {"alpha_coins", 0},
                                                     {"fake", true}}));
    const double lineH = frame("categories_grid", "line_h", "categories_grid");
    // The integer division counts full lines, and one more is always added. For 9 cells that is 2
    // + 1 = 3 lines, for 8 cells also 3, which agrees with the 12 cells the grid holds in both
    // cases.
    const double height =
        frame("all_playlists_background", "h_base", "premium_playlists") + lineH + (c.cells / 4) * lineH;
    const engine::Bounds background = premium()->filler()->getElement("all_playlists_background")->contentBounds();
    EXPECT_NEAR(background.height(), height, 1);
    auto* page = dynamic_cast<engine::ScrollView*>(premium()->filler()->getGroup(PremiumPlaylists::kPage));
    EXPECT_NEAR(page->scrollHeight(), height + frame("vertical_cover_grid", "y", "premium_playlists") - 40, 0.01);
    // Blanks are counted here, so the result is whole: (9 + 3) / 4 = 3. The closing line of text
    // belongs to the last line of the grid, two line heights below the first in that case, and one
    // interline under the place of a category's name.
    const double lines = (c.cells + c.blanks) / 4.0;
    EXPECT_NEAR(premium()->filler()->getElement("more_playlist_txt")->y,
                (lines - 1) * frame("categories_grid_huge", "line_h", "categories_grid_huge") +
                    frame("category_name", "y", "categories_grid_huge") +
                    frame("category_name", "interline", "categories_grid_huge"),
                0.01);
  }
}

TEST_F(PricedViewsTest, ABlankCellOnlySoundsAndARealOneOpensThePricePopup) {
  start();
  // Two cells are padded with two blanks, so cell 2 is the last real one and cell 3 the first
  // blank.
  openPremium(Value{{"game", "m1"}, {"categories", cells(2)}});
  harness().advance(600);
  SpecialGrid* grid = premium()->grid();
  // Taps the middle of the cell's picture and then gives a popup time to open.
  auto tap = [&](int i) {
    const engine::Bounds b = grid->getElement(i, "category_icn")->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    harness().advance(600);
  };
  // The blank comes first: the list of popups must still be empty, and the single entry afterwards
  // can then come only from cell 2.
  tap(3);
  EXPECT_TRUE(opened["BuyPlaylistPopup"].empty());
  tap(2);
  ASSERT_EQ(opened["BuyPlaylistPopup"].size(), 1u);
  EXPECT_EQ(opened["BuyPlaylistPopup"][0]["objectId"], "p2");
  EXPECT_EQ(opened["BuyPlaylistPopup"][0]["game"], "m1");
}

TEST_F(PricedViewsTest, TheListShowsOnlyRealCategoriesAndTheGridIsPaddedAnewOnTheWayBack) {
  start();
  openPremium(Value{{"game", "m1"}, {"categories", cells(5)}});
  ASSERT_TRUE(tapOn("browse_playlist"));
  harness().advance(400);
  const Value params = heard("playlist_list");
  ASSERT_NE(list(), nullptr);
  // The grid holds eight cells for these five categories; the three blanks must not turn into rows
  // of the list.
  ASSERT_EQ(list()->list()->tableView()->getNumRows(), 5);
  ASSERT_TRUE(tapOn("touchzone_back"));
  harness().advance(400);
  EXPECT_EQ(scenes().currentScene(), "premium_playlists");
  // Five categories come back and are padded to eight again. Had the blanks travelled along, eight
  // cells would have grown to twelve.
  EXPECT_EQ(premium()->grid()->getNumberElements(), 8);
  EXPECT_EQ(premium()->strip()->getNumberElements(), 5);
  // Without a list the previous one stays.
  openPremium(Value{{"game", "m1"}});
  EXPECT_EQ(premium()->grid()->getNumberElements(), 8);
}

TEST_F(PricedViewsTest, ListRowsUseTheirPositionsPicturesAndTheLastCarriesTheShadow) {
  // Names the picture wanted for each row. A single row uses "top", and "middle" appears from
  // three rows on.
  struct Case {
    int n;
    std::vector<std::string> positions;
  };
  for (const Case& c :
       {Case{0, {}}, Case{1, {"top"}}, Case{2, {"top", "bottom"}}, Case{4, {"top", "middle", "middle", "bottom"}}}) {
    SCOPED_TRACE(c.n);
    start();
    // The records are checked by themselves first, then the scene is opened with the same cells to
    // see that the table has as many rows.
    const Value records = PlaylistList::rows(cells(c.n));
    ASSERT_EQ(records.size(), c.positions.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string base = "assets/chooseCat/screen_parcourir/box_white_parcourir_" + c.positions[i];
      EXPECT_EQ(records[i]["file"], base + ".png");
      EXPECT_EQ(records[i]["overfile"], base + "_over.png");
      EXPECT_EQ(records[i]["text"], "Priced " + std::to_string(i + 1));
      // The shadow is 1 on the last row and 0 on the others: 0, 0, 0, 1 for four rows.
      EXPECT_EQ(records[i]["shadow_alpha"], i + 1 == records.size() ? 1 : 0);
    }
    openList(Value{{"game", "m1"}, {"categories", cells(c.n)}});
    EXPECT_EQ(list()->list()->tableView()->getNumRows(), c.n);
  }
}

TEST_F(PricedViewsTest, AListRowOpensThePricePopupAndEveryBackLeadsToTheScreenBefore) {
  // Two of the ways are places to tap; "key" stands for the device's back key, which goes through
  // the keys manager.
  for (const char* back : {"btnBack", "touchzone_back", "key"}) {
    SCOPED_TRACE(back);
    start();
    // The scene before the list is probed, so the params handed back to it can be read with
    // heard().
    probe("premium_playlists");
    openList(Value{{"game", "m1"}, {"categories", cells(3)}, {"prevScene", "premium_playlists"}});
    harness().advance(600);
    list()->list()->tableView()->reloadData();
    harness().advance(20);
    SceneFiller* row = list()->list()->itemFiller(2);
    ASSERT_NE(row, nullptr);
    const engine::Bounds b = row->getElement("row_title")->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    harness().advance(300);
    ASSERT_EQ(opened["BuyPlaylistPopup"].size(), 1u);
    EXPECT_EQ(opened["BuyPlaylistPopup"][0]["objectId"], "p2");
    // Closed before going back, so that the way back is tried on the list and not on the popup
    // above it.
    popups->closeCurrentPopup();
    harness().advance(300);
    if (std::string(back) == "key")
      ASSERT_TRUE(services_.keysManager->onBackKey());
    else
      ASSERT_TRUE(tapOn(back));
    harness().advance(300);
    EXPECT_EQ(scenes().currentScene(), "premium_playlists");
    const Value params = heard("premium_playlists");
    EXPECT_EQ(params["game"], "m1");
    // The three categories are handed back along with the match, so the grid can be filled again.
    EXPECT_EQ(params["categories"].size(), 3u);
  }
  // Without a scene before it, back leads to the category choice.
  start();
  openList(Value{{"game", "m1"}, {"categories", cells(1)}});
  ASSERT_TRUE(tapOn("touchzone_back"));
  harness().advance(300);
  EXPECT_EQ(scenes().currentScene(), "choose_category");
}

TEST_F(PricedViewsTest, BackFromTheGridLeadsToTheCategoryChoiceAndAMissingDrawHappensEverywhereOnly) {
  start();
  // Set to the country of "fUS", so that leaving that category out of the draw is a result and not
  // a matter of the player living elsewhere.
  player->country = "US";
  openPremium(Value{{"game", "m1"}, {"categories", cells(2)}});
  const auto& drawn = game->getCurrentRound()->playlists;
  // Three categories are free everywhere, f1 to f3, so a draw of three without "fUS" must take
  // them all. The match keeps the same draw in tempCats.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "fUS"), 0) << "no country here: only categories of everywhere";
  EXPECT_EQ(game->tempCats, drawn);
  ASSERT_TRUE(tapOn("touchzone_back"));
  harness().advance(300);
  EXPECT_EQ(scenes().currentScene(), "choose_category");
  // The whole params are compared: the match goes back to the category choice and the grid's
  // categories do not.
  EXPECT_EQ(heard("choose_category"), Value({{"game", "m1"}}));
}

}  // namespace
}  // namespace vantrel::testing
