// The category choice through the harness with its real layouts: which free
// categories a round offers (proposals, a draw kept for the choice, a new draw
// after a pick), the priced rows by country, sideways scrolling, the free pick into
// the round set-up, the price popup, the wider views, the tutorial and the way back.
#include "scenes/categories/choose_category.hpp"

#include <set>

#include "engine/display/text.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "new_match_fixture.hpp"
#include "popups/message_popup.hpp"
#include "scenes/categories/category_cells.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel::testing {
namespace {

// Builds a catalogue record whose texts derive from the id, so expected values can be written by
// hand: pFR gives the title Title pFR and, with icon version 2, the image id picto_pFR_v2.
Value category(const std::string& id, bool free, const Value& countries, double price = 0, bool online = true) {
  return {{"objectId", id},
          {"label", "l_" + id},
          {"title", "Title " + id},
          {"countries", countries},
          {"default", free},
          {"online", online},
          {"price", price},
          {"iconVersion", 2},
          {"preview", "http://127.0.0.1:1337/files/previews/" + id + ".mp3"}};
}

// Opens the real screen while the scenes it leads to are probes and the price popup is a recorder,
// so a test reads what was handed over without running the next step.
class ChooseCategoryTest : public NewMatchFixture {
 protected:
  // Leaves the tutorial on; tests that tap the screen call noTutorial() before open(). The
  // player's country is FR, which decides the contents of the country row.
  void start() {
    startNewMatch();
    player->country = "FR";
    for (const char* scene : {"game_loading", "premium_playlists", "playlist_list"}) probe(scene);
    // The recorder takes the name of the real price popup, and the registry is loaded again
    // afterwards so that its entry leads to the recorder. Each opening adds its parameters to the
    // list under that name.
    PopupManager::registerClass("BuyPlaylistPopup", [this](const PopupContext& c) {
      return std::make_shared<RecordingPopup>(c, opened["BuyPlaylistPopup"]);
    });
    popups->loadRegistry();
  }
  // Free: f1..f3 everywhere, fFR in France only; priced: p1 everywhere, pFR France,
  // pBoth France and everywhere, pGB elsewhere, pOff offline.
  void giveCatalogue() {
    const Value all = Value::array({"all"});
    // Free and priced categories are mixed on purpose, so that the order inside a row can only
    // come from the catalogue's order. pBoth spells its country in lower case and also lists all,
    // which tests both the case of the letters and the choice between the two rows.
    player->playlists().setPlaylists(Value::array({
        category("f1", true, all),
        category("p1", false, all, 50),
        category("f2", true, all),
        category("pFR", false, Value::array({"FR", "BE"}), 60),
        category("f3", true, all),
        category("pBoth", false, Value::array({"fr", "all"}), 70),
        category("pGB", false, Value::array({"GB"}), 60),
        category("pOff", false, all, 40, false),
        category("fFR", true, Value::array({"FR"})),
    }));
  }
  // Removes the other matches first, so the returned one is the only match. Proposals have to be
  // set on it before open(), since the screen settles its categories when it is shown.
  std::shared_ptr<Game> giveMatch(const std::string& id = "m1") {
    player->games.clear();
    return player->refresh().addGame(newMatch(id));
  }
  // The 400 ms let the change of scene finish before the screen is looked up.
  void open(const std::string& id = "m1") {
    ASSERT_TRUE(scenes().switchScene("choose_category", 0, Value{{"game", id}}));
    harness().advance(400);
    ASSERT_NE(screen(), nullptr);
  }
  // Passes through a probe scene, so the choice is shown again for the same match and settles its
  // categories anew.
  void leaveAndComeBack(const std::string& id = "m1") {
    ASSERT_TRUE(scenes().switchScene("playlist_list", 0));
    harness().advance(400);
    open(id);
  }
  ChooseCategory* screen() { return dynamic_cast<ChooseCategory*>(library().scene("choose_category")); }
  std::vector<std::string> ids(const Value& cells) {
    std::vector<std::string> out;
    for (const Value& c : cells) out.push_back(c["objectId"].get<std::string>());
    return out;
  }
  // Grid positions start at 1. Without a grid the list is empty, as when the screen shows its
  // error.
  std::vector<std::string> buttonTitles() {
    std::vector<std::string> titles;
    SpecialGrid* grid = screen()->freeButtons();
    for (int i = 1; grid && i <= grid->getNumberElements(); ++i)
      titles.push_back(dynamic_cast<engine::Text*>(grid->getElement(i, "category_title"))->text());
    return titles;
  }
  // Looks among the elements first and then among the groups. A result of -1 means that neither
  // has the name, which keeps a misspelt name apart from a hidden object at 0.
  double alphaOf(const std::string& name) {
    engine::DisplayObject* o = screen()->filler()->getElement(name);
    if (!o) o = screen()->filler()->getGroup(name);
    return o ? o->alpha : -1;
  }
  // Taps the centre of the named part of cell i, counted from 1. The bounds are read after the
  // wait, so they are those of the moment of the tap.
  void tapCell(SpecialGrid* grid, int i, const char* part) {
    harness().advance(600);  // grids take taps 500 ms after they are built
    const engine::Bounds b = grid->getElement(i, part)->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  // Stores the same value that the tutorial leaves after its last tap, so the screen opens as for
  // a player who has finished it.
  void noTutorial() { services_.localStorage->setKey(ChooseCategory::kTutoKey, false); }
};

TEST_F(ChooseCategoryTest, TheOfferedCategoriesComeFromProposalsThenTheKeptDrawThenANewDraw) {
  start();
  giveCatalogue();
  // An earlier draw is kept only if both the round and the match still hold it. A pick empties the
  // match's list and a restart the round's, and either one leads to a new draw. Proposals go
  // before both.
  struct Case {
    const char* name;
    Value proposals;                     // the match's category records
    std::vector<std::string> roundList;  // what the round held before
    std::vector<std::string> tempCats;   // what the match kept
    std::vector<std::string> expected;   // empty: a new draw among f1, f2, f3, fFR
  };
  const Value proposals = Value::array({{{"objectId", "f3"}}, {{"objectId", "fFR"}}, {{"objectId", "f1"}}});
  const Case cases[] = {
      {"proposals win over an earlier draw", proposals, {"f1", "f2", "fFR"}, {"f1", "f2", "fFR"}, {"f3", "fFR", "f1"}},
      {"the draw of this choice is kept",
       Value::array(),
       {"f2", "f1", "fFR"},
       {"f2", "f1", "fFR"},
       {"f2", "f1", "fFR"}},
      {"after a pick the match kept nothing", Value::array(), {"f2", "f1", "fFR"}, {}, {}},
      {"after a restart the round has nothing", Value::array(), {}, {"f2", "f1", "fFR"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto game = giveMatch();
    game->playlists = c.proposals;
    game->getCurrentRound()->playlists = c.roundList;
    game->tempCats = c.tempCats;
    // Calls the rule directly, without the screen, so each row of the table depends only on the
    // three lists set above.
    ASSERT_TRUE(categoryCells::settleFreeCategories(*game, *game->getCurrentRound(), "FR"));
    const std::vector<std::string>& offered = game->getCurrentRound()->playlists;
    // Whatever the source, the match's list ends up equal to the round's; that equality is what
    // lets the next visit find the draw again.
    EXPECT_EQ(game->tempCats, offered);
    if (!c.expected.empty()) {
      EXPECT_EQ(offered, c.expected);
      continue;
    }
    // A draw is random, so only its properties are checked: three ids, all free in France, none
    // twice. It may happen to equal the old list, so no difference is asked for.
    ASSERT_EQ(offered.size(), 3u);
    for (const auto& id : offered) EXPECT_TRUE(id == "f1" || id == "f2" || id == "f3" || id == "fFR") << id;
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()).size(), 3u) << "three different ones";
  }
}

TEST_F(ChooseCategoryTest, TheScreenShowsTheProposalsInOrderAndTheSameDrawWhenComingBack) {
  start();
  noTutorial();
  giveCatalogue();
  auto game = giveMatch();
  game->playlists = Value::array({{{"objectId", "f3"}}, {{"objectId", "f1"}}, {{"objectId", "fFR"}}});
  open();
  EXPECT_EQ(buttonTitles(), (std::vector<std::string>{"Title f3", "Title f1", "Title fFR"}));
  // Without proposals: whatever was drawn comes back on the next visit.
  game->playlists = Value::array();
  // With no proposals and nothing kept by the match, the next visit has to draw. The three visits
  // that follow must then show that same draw in the same order.
  game->tempCats.clear();
  leaveAndComeBack();
  const std::vector<std::string> drawn = buttonTitles();
  ASSERT_EQ(drawn.size(), 3u);
  for (int visit = 0; visit < 3; ++visit) {
    leaveAndComeBack();
    EXPECT_EQ(buttonTitles(), drawn);
  }
  // The last button closes the card.
  SpecialGrid* buttons = screen()->freeButtons();
  ASSERT_NE(buttons, nullptr);
  // The two numbers are heights: 66 for a normal button and 70 for the last one, which also gets
  // the bottom picture and the shadow.
  const Value rows = categoryCells::freeButtons(*game->getCurrentRound(), player->playlists(), 66, 70);
  EXPECT_EQ(rows[0]["pathBtn"], "assets/generic/buttons/box_white_middle");
  EXPECT_EQ(rows[2]["pathBtn"], "assets/generic/buttons/box_white_bottom");
  EXPECT_EQ(rows[2]["heightBtn"], 70);
  EXPECT_EQ(rows[2]["alpha_shadow"], 1);
  EXPECT_EQ(rows[0]["id"], player->playlists().getPlaylist(game->getCurrentRound()->playlists[0])->getImageId());
}

TEST_F(ChooseCategoryTest, PricedRowsHoldTheCountrysCategoriesThenThoseOfferedEverywhere) {
  start();
  noTutorial();
  giveCatalogue();
  auto game = giveMatch();
  game->playlists = Value::array({{{"objectId", "f1"}}, {{"objectId", "f2"}}, {{"objectId", "f3"}}});
  open();
  // pBoth counts for France although it is also offered everywhere, so it is in the country row
  // and not repeated in the other. pGB and pOff are in neither: one is for another country, the
  // other is offline.
  EXPECT_EQ(ids(screen()->countryCells()), (std::vector<std::string>{"pFR", "pBoth"}));
  EXPECT_EQ(ids(screen()->worldCells()), (std::vector<std::string>{"p1"}));
  EXPECT_EQ(screen()->countryRow()->getNumberElements(), 2);
  EXPECT_EQ(screen()->worldRow()->getNumberElements(), 1);
  const Value& cell = screen()->countryCells()[1];
  // The whole cell is compared, so an added or missing key fails here too. The image id carries
  // the icon version 2 from the record.
  EXPECT_EQ(cell, Value({{"price", 70},
                         {"title", "Title pBoth"},
                         {"icon", player->playlists().getPlaylist("pBoth")->picto},
                         {"id", "picto_pBoth_v2"},
                         {"objectId", "pBoth"},
                         {"dir", "doc"},
                         {"preview", "http://127.0.0.1:1337/files/previews/pBoth.mp3"},
                         {"alpha_coins", 1}}));
  // A free category offered for the round is in no row, nor is a priced one it offers.
  std::vector<Playlist> catalogue = player->playlists().playlists;
  // For GB the country row is pGB alone. p1 would belong to the other row but is among the round's
  // offers, which leaves pBoth; pFR is for neither GB nor everywhere.
  const auto rows = categoryCells::pricedRows(catalogue, {"p1", "f2", "f3"}, "GB");
  EXPECT_EQ(ids(rows.country), (std::vector<std::string>{"pGB"}));
  EXPECT_EQ(ids(rows.all), (std::vector<std::string>{"pBoth"}));
}

TEST_F(ChooseCategoryTest, ARowScrollsSidewaysOnlyWithMoreThanFourCells) {
  for (const int extra : {3, 4, 5}) {
    SCOPED_TRACE(extra);
    start();
    noTutorial();
    giveCatalogue();
    Value more = Value::array();
    // setPlaylists adds to the catalogue here: p1 is already in the row, so extra - 1 new ones
    // bring it to extra cells. For 4 these are p1, w0, w1 and w2.
    for (int i = 0; i < extra - 1; ++i) more.push_back(category("w" + std::to_string(i), false, {"all"}, 10));
    player->playlists().setPlaylists(more);
    giveMatch()->playlists = Value::array({{{"objectId", "f1"}}, {{"objectId", "f2"}}, {{"objectId", "f3"}}});
    open();
    ASSERT_EQ(screen()->worldRow()->getNumberElements(), extra);
    auto* row = dynamic_cast<engine::ScrollView*>(screen()->filler()->getGroup("recommended_scrollview"));
    ASSERT_NE(row, nullptr);
    // Three and four cells fit and keep the row locked sideways; the fifth unlocks it.
    EXPECT_EQ(row->isLocked("horizontal"), extra <= 4);
    const Value* frame = screens().findFrame("categories_grid", "categories_grid");
    const Value* icon = screens().findFrame("category_icn", "categories_grid");
    const double lineW = (*frame)["line_w"].get<double>();
    // The width is the grid's x, one line width per cell, and the gap that a cell leaves beside
    // its icon. Five cells give x plus five line widths plus that gap, so the last icon has the
    // same space after it as the others.
    EXPECT_DOUBLE_EQ(row->scrollWidth(),
                     (*frame)["x"].get<double>() + (extra - 1) * lineW + lineW + (lineW - (*icon)["w"].get<double>()));
  }
}

TEST_F(ChooseCategoryTest, AFreePickOpensTheRoundSetUpAndForgetsTheKeptList) {
  start();
  noTutorial();
  giveCatalogue();
  auto game = giveMatch();
  game->playlists = Value::array({{{"objectId", "f2"}}, {{"objectId", "f3"}}, {{"objectId", "f1"}}});
  open();
  // The second button stands for the second proposal, f3, and not for the second category of the
  // catalogue, so the id handed on shows that the order of the proposals is followed.
  tapCell(screen()->freeButtons(), 2, "category_title");
  harness().advance(100);
  EXPECT_EQ(current(), "game_loading");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "game_loading {\"game\":\"m1\",\"playlistId\":\"f3\"}");
  // An empty list makes the next choice draw again, as in the table of the first test.
  EXPECT_TRUE(game->tempCats.empty());
  EXPECT_EQ(analytics.events, std::vector<std::string>{"Categories:Free playlist:Title f3"});
}

TEST_F(ChooseCategoryTest, NoThreeFreeCategoriesShowsTheErrorAndNoRows) {
  start();
  noTutorial();
  // Only two free categories exist, one short of a draw. The priced p1 would fill a row, yet no
  // row is built: the error replaces the whole offer.
  player->playlists().setPlaylists(
      Value::array({category("f1", true, {"all"}), category("f2", true, {"all"}), category("p1", false, {"all"}, 5)}));
  giveMatch();
  open();
  auto* message = dynamic_cast<MessagePopup*>(popups->currentPopup());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(dynamic_cast<engine::Text*>(message->sceneFiller->getElement("message"))->text(),
            "No free category is available right now. - Code: -101");
  EXPECT_EQ(screen()->freeButtons(), nullptr);
  EXPECT_EQ(screen()->worldRow(), nullptr);
  popups->closeCurrentPopup();
  harness().advance(300);
  // With the message closed the screen must still let the player out, even though it has no rows.
  ASSERT_TRUE(tapOn("touchzone_back"));
  harness().advance(50);
  EXPECT_EQ(current(), "new_game");
}

TEST_F(ChooseCategoryTest, APricedCellOpensThePricePopupWithTheCategory) {
  start();
  noTutorial();
  giveCatalogue();
  giveMatch()->playlists = Value::array({{{"objectId", "f1"}}, {{"objectId", "f2"}}, {{"objectId", "f3"}}});
  open();
  // The first cell of the country row is pFR, the first French priced category in the catalogue.
  tapCell(screen()->countryRow(), 1, "category_icn");
  harness().advance(100);
  ASSERT_EQ(opened["BuyPlaylistPopup"].size(), 1u);
  // The parameters join the cell's own values with the match id, the button's text and colour, and
  // the full category record, which is what the purchase needs later on.
  const Value& params = opened["BuyPlaylistPopup"][0];
  EXPECT_EQ(params["popup_txt"], "Title pFR");
  EXPECT_EQ(params["price"], 60);
  EXPECT_EQ(params["objectId"], "pFR");
  EXPECT_EQ(params["id"], "picto_pFR_v2");
  EXPECT_EQ(params["game"], "m1");
  EXPECT_EQ(params["btn_txt"], "popup_button_confirm");
  EXPECT_EQ(params["color"], "green");
  EXPECT_EQ(params["preview"], "http://127.0.0.1:1337/files/previews/pFR.mp3");
  EXPECT_EQ(params["playlistObject"]["objectId"], "pFR");
  EXPECT_EQ(current(), "choose_category");
}

TEST_F(ChooseCategoryTest, TheWiderViewsOpenWithTheirRow) {
  struct Case {
    const char* control;
    const char* scene;
    std::vector<std::string> cells;
    bool withPrevScene;
  };
  // The first link belongs to the row offered everywhere and the second to the country row. The
  // browse button also passes the row offered everywhere, and it alone names the scene to return
  // to.
  const Case cases[] = {{"show_all_touchzone_1", "premium_playlists", {"p1"}, false},
                        {"show_all_touchzone_2", "premium_playlists", {"pFR", "pBoth"}, false},
                        {"browse_playlist", "playlist_list", {"p1"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    start();
    noTutorial();
    giveCatalogue();
    giveMatch()->playlists = Value::array({{{"objectId", "f1"}}, {{"objectId", "f2"}}, {{"objectId", "f3"}}});
    open();
    // Scrolls the page to its end without animation, so the controls are in view when they are
    // tapped.
    dynamic_cast<engine::ScrollView*>(screen()->filler()->getGroup(ChooseCategory::kPage))->scrollToBottom(0);
    harness().advance(50);
    ASSERT_TRUE(tapOn(c.control));
    harness().advance(50);
    EXPECT_EQ(current(), c.scene);
    ASSERT_FALSE(shown.empty());
    const std::string heard = shown.back();
    // A probe's entry is the scene name, a space and the parameters as JSON. Cutting at the first
    // space works because scene names contain none.
    const Value params = Value::parse(heard.substr(heard.find(' ') + 1));
    EXPECT_EQ(params["game"], "m1");
    EXPECT_EQ(ids(params["categories"]), c.cells);
    EXPECT_EQ(params.contains("prevScene"), c.withPrevScene);
    if (c.withPrevScene) {
      EXPECT_EQ(params["prevScene"], "choose_category");
    }
  }
}

TEST_F(ChooseCategoryTest, TheTutorialTakesTwoTapsAndIsStoredAsSeen) {
  start();
  giveCatalogue();
  giveMatch();
  open();
  auto* page = dynamic_cast<engine::ScrollView*>(screen()->filler()->getGroup(ChooseCategory::kPage));
  EXPECT_DOUBLE_EQ(alphaOf("overlay_tuto"), 1);
  EXPECT_DOUBLE_EQ(alphaOf("bulle_group_1"), 1);
  EXPECT_DOUBLE_EQ(alphaOf("bulle_group_2"), 0);
  // The page is locked while the tutorial is up, so it cannot scroll away under the bubbles.
  EXPECT_TRUE(page->isLocked("vertical"));
  // The bubble bounces between its two places.
  const Value* frame = screens().findFrame("bulle_group_1", "choose_category");
  // The values start out of range so that the first sample replaces both. y grows downwards, hence
  // the highest place is the smallest y.
  double highest = 1e9, lowest = -1e9;
  for (int t = 0; t < 40; ++t) {
    harness().advance(20);
    const double y = screen()->filler()->getGroup("bulle_group_1")->y;
    highest = std::min(highest, y);
    lowest = std::max(lowest, y);
  }
  // 40 samples of 20 ms cover 800 ms of the movement. A sample can fall just beside a turning
  // point, so 1.5 is allowed around the two places from the layout.
  EXPECT_NEAR(highest, (*frame)["y"].get<double>(), 1.5);
  EXPECT_NEAR(lowest, (*frame)["y_down"].get<double>(), 1.5);
  ASSERT_TRUE(tapOn("invisible_overlay"));
  harness().advance(50);
  EXPECT_DOUBLE_EQ(alphaOf("bulle_group_1"), 0);
  EXPECT_DOUBLE_EQ(alphaOf("bulle_group_2"), 1);
  // The key becomes true after the first tap and false after the second; false is the value that
  // keeps the tutorial from opening.
  EXPECT_EQ(services_.localStorage->getKey(ChooseCategory::kTutoKey), true);
  // Leaving in the middle: bubble 1 again, and the next tap ends it.
  leaveAndComeBack();
  EXPECT_DOUBLE_EQ(alphaOf("bulle_group_1"), 1);
  EXPECT_DOUBLE_EQ(alphaOf("bulle_group_2"), 0);
  // On this second visit one tap is enough: the stored key already says that the first one was
  // made, so bubble 2 is not shown again.
  ASSERT_TRUE(tapOn("invisible_overlay"));
  harness().advance(50);
  EXPECT_DOUBLE_EQ(alphaOf("overlay_tuto"), 0);
  EXPECT_DOUBLE_EQ(alphaOf("bulle_group_1"), 0);
  EXPECT_DOUBLE_EQ(alphaOf("bulle_group_2"), 0);
  EXPECT_FALSE(page->isLocked("vertical"));
  EXPECT_EQ(services_.localStorage->getKey(ChooseCategory::kTutoKey), false);
  EXPECT_FALSE(harness().find("invisible_overlay")) << "the tap catcher is gone for the run";
  // The screen takes taps again.
  ASSERT_TRUE(tapOn("touchzone_back"));
  harness().advance(50);
  EXPECT_EQ(current(), "new_game");
}

TEST_F(ChooseCategoryTest, TheCoinCounterShowsTheCoinsOfTheShowAndFitsThem) {
  start();
  noTutorial();
  giveCatalogue();
  giveMatch();
  // One digit and five digits: the text has to stay inside its background and clear of the coin
  // picture at both widths.
  for (const long long coins : {5LL, 12500LL}) {
    SCOPED_TRACE(coins);
    player->coins = coins;
    // The balance is changed before the screen is shown again, because the counter takes its
    // number at the show.
    leaveAndComeBack();
    harness().advance(100);
    auto* text = dynamic_cast<engine::Text*>(screen()->filler()->getElement("textCoins"));
    EXPECT_EQ(text->text(), std::to_string(coins));
    const engine::Bounds background = screen()->filler()->getElement("chooseCatFond")->contentBounds();
    expectInside(text->contentBounds(), background, "the coins");
    expectInside(screen()->filler()->getElement("imgCoins")->contentBounds(), background, "the coin");
    EXPECT_FALSE(overlap(text->contentBounds(), screen()->filler()->getElement("imgCoins")->contentBounds()));
  }
}

TEST_F(ChooseCategoryTest, BackLeadsToTheOpponentChoiceWithTheMatch) {
  start();
  noTutorial();
  giveCatalogue();
  giveMatch();
  open();
  // Goes through the back key rather than the touch zone the other tests tap; both lead to the
  // same scene.
  ASSERT_TRUE(services_.keysManager->onBackKey());
  harness().advance(50);
  EXPECT_EQ(current(), "new_game");
}

TEST_F(ChooseCategoryTest, AFreeButtonTheCatalogueNoLongerKnowsShowsTheErrorThenHome) {
  start();
  noTutorial();
  markPlayedBefore();
  giveCatalogue();
  auto game = giveMatch();
  game->playlists = Value::array({{{"objectId", "f1"}}, {{"objectId", "f2"}}, {{"objectId", "f3"}}});
  open();
  // The match offers three categories, so position 4 has none behind it. Calling the handler
  // directly is the way to get there, as no button exists to tap.
  screen()->playlistChosen(4);
  harness().advance(300);
  auto* message = dynamic_cast<MessagePopup*>(popups->currentPopup());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(dynamic_cast<engine::Text*>(message->sceneFiller->getElement("message"))->text(),
            "Something went wrong. Please try again. - Code: -2");
  popups->closeCurrentPopup();
  harness().advance(300);
  // The move to home comes after the message is closed, and the kept draw survives it because no
  // category was picked.
  EXPECT_EQ(current(), "home");
  EXPECT_FALSE(game->tempCats.empty()) << "nothing was chosen";
}

}  // namespace
}  // namespace vantrel::testing
