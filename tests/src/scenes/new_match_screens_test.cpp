// The new-match screens as a player sees them: on every device class and in both
// languages nothing leaves the screen, overlaps or stays a raw text key, and the
// controls are big enough to tap; on two device classes they are compared with
// committed pictures (regenerate with VANTREL_UPDATE_GOLDEN=1 after a deliberate
// change of the layouts, the texts or the art).
#include <filesystem>
#include <string>
#include <vector>

#include "engine/display/text.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "engine/widgets/table_view.hpp"
#include "new_match_fixture.hpp"
#include "popups/buy_playlist_popup.hpp"
#include "scenes/categories/category_cells.hpp"
#include "scenes/categories/choose_category.hpp"
#include "scenes/categories/playlist_list.hpp"
#include "scenes/categories/premium_playlists.hpp"
#include "scenes/new_game/new_game.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/special_grid.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

// Tests set the stage in a fixed order: start() builds the player for a device and language,
// giveFriends() or giveCatalogueAndMatch() fills in the data, and openScene() comes last so the
// scene finds it. After that the helpers look parts up by name in the scene's SceneFiller and
// compare their bounds. Layout sizes are multiplied by scale(), so one limit serves phones and
// tablets.
class NewMatchScreens : public NewMatchFixture {
 protected:
  // The picture is looked for before anything is built, so a missing art build is reported with
  // its remedy and not as many layout failures. A fatal assertion leaves just the function it
  // stands in, which is why helpers that use one return void.
  void start(const Device& device, const std::string& language) {
    ASSERT_TRUE(fs::exists(kResources.locate("assets/newgame/icn_random.png"))) << "build the vantrel_art target first";
    startNewMatch(device, language);
    markPlayedBefore();
  }
  // The clock runs on by 600 after the switch, and bounds are measured after that. The params
  // reach the scene as they are; null stands for a scene opened without any.
  void openScene(const std::string& name, const Value& params = nullptr) {
    ASSERT_TRUE(scenes().switchScene(name, 0, params));
    harness().advance(600);
  }

  // Elements are tried before groups, so one helper serves both and an element wins if a group
  // bears the same name. A name found in neither fails the test but does not end it: the caller
  // goes on with default bounds.
  engine::Bounds boundsOf(SceneFiller& filler, const std::string& name) {
    engine::DisplayObject* object = filler.getElement(name);
    if (!object) object = filler.getGroup(name);
    EXPECT_NE(object, nullptr) << name;
    return object ? object->contentBounds() : engine::Bounds{};
  }
  // A raw key is known by its form: an underscore and no space. "show_all" would fail, "Show all"
  // passes, and so does a text with both. The name must belong to a Text element; groups are not
  // searched here.
  static void expectTranslated(SceneFiller& filler, const std::string& name) {
    auto* text = dynamic_cast<engine::Text*>(filler.getElement(name));
    ASSERT_NE(text, nullptr) << name;
    const std::string& t = text->text();
    EXPECT_FALSE(t.find('_') != std::string::npos && t.find(' ') == std::string::npos) << name << ": " << t;
  }
  // Each part drawn, on screen, clear of the others.
  void expectApart(SceneFiller& filler, const std::vector<std::string>& parts) {
    // Kept in the order of the parts, so that index i means the same part in both lists when the
    // pairs are compared.
    std::vector<engine::Bounds> bounds;
    for (const auto& part : parts) {
      bounds.push_back(boundsOf(filler, part));
      EXPECT_GT(bounds.back().width(), 0) << part << " is drawn";
      expectInside(bounds.back(), screen(), part);
    }
    // Starting j at i + 1 compares each pair once and no part with itself: five parts give ten
    // pairs.
    for (std::size_t i = 0; i < parts.size(); ++i)
      for (std::size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_FALSE(overlap(bounds[i], bounds[j])) << parts[i] << " and " << parts[j];
  }
  // A control needs 44 layout units both ways, times the device's scale, with half a unit of
  // slack. At a scale of 2 the limit is 87.5. Where a control has a touch zone, pass the zone's
  // name, since the drawn picture may be smaller.
  void expectTappable(SceneFiller& filler, const std::vector<std::string>& controls) {
    for (const auto& control : controls) {
      const engine::Bounds b = boundsOf(filler, control);
      EXPECT_GE(b.height(), 44 * scale() - 0.5) << control;
      EXPECT_GE(b.width(), 44 * scale() - 0.5) << control;
    }
  }
  // Read from the symbols the layouts themselves use, so it is valid only after start() has loaded
  // a device.
  double scale() { return field(screens().symbols(), "GAME_SCALE").get<double>(); }

  // The long name gives the check of name against play button something to catch, and the accented
  // one goes through the same text path.
  void giveFriends() {
    addFriend("f1", "Alice", 12, 7);
    addFriend("f2", "Bartholomew-Maximilian Long", 1, 2);
    addFriend("f3", "Chloé", 0, 1);
  }
  // Both getters give null when the scene is absent or of another type, so tests assert on them
  // before use.
  NewGame* newGame() { return dynamic_cast<NewGame*>(library().scene("new_game")); }
  ChooseCategory* chooseCategory() { return dynamic_cast<ChooseCategory*>(library().scene("choose_category")); }

  // The server's kind of catalogue: three free categories everywhere, one free in
  // France, priced ones for the player's country and everywhere (more than a row shows).
  void giveCatalogueAndMatch() {
    // The label repeats the id, and the free flag is stored under "default". Free records carry
    // the price 0.
    auto record = [](const std::string& id, const std::string& title, bool free, const Value& countries, double price) {
      return Value{{"objectId", id},  {"label", id},    {"title", title}, {"countries", countries},
                   {"default", free}, {"online", true}, {"price", price}};
    };
    const Value all = Value::array({"all"});
    // The order matters: the price popup test picks a world cell by its index. Three records are
    // free and six are priced, one of these for the US and Canada alone.
    player->playlists().setPlaylists(Value::array({
        record("classical", "Classical Themes", true, all, 0),
        record("carols", "Christmas Carols", true, all, 0),
        record("children", "Children's Songs", true, all, 0),
        record("masterpieces", "Great Masterpieces", false, all, 50),
        record("opera", "Opera Arias", false, all, 80),
        record("hymns", "Hymns & Spirituals", false, all, 50),
        record("american", "American Folk", false, Value::array({"US", "CA"}), 60),
        record("world", "Songs of Many Lands", false, all, 60),
        record("jazz", "Jazz Standards of the Twenties", false, all, 120),
    }));
    // Matches the countries of "american", which puts a priced category in the country's row.
    player->country = "US";
    player->coins = 1250;
    // Emptied first, so that "m1" is the one match added here and the id given to the scenes
    // cannot meet an older one.
    player->games.clear();
    auto game = player->refresh().addGame(matchRecord("m1", 1, 1, 0, 0, "choose_playlist", 0, false));
    // The match gets its three categories by hand, the free ones above, so the screen has a known
    // draw. The category test counts on exactly three buttons from it.
    game->playlists = Value::array({{{"objectId", "classical"}}, {{"objectId", "carols"}}, {{"objectId", "children"}}});
  }
};

// Each device and language pair gets a fresh start, and the trace names the pair in a failure. The
// scene is asserted before its filler is used, and the log is read before the measuring, so a
// layout that failed to build shows up as such.
TEST_F(NewMatchScreens, TheOpponentChoiceFitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(std::string(device.profile) + " " + language);
      start(device, language);
      giveFriends();
      openScene("new_game");
      ASSERT_NE(newGame(), nullptr);
      EXPECT_EQ(linesWith({"[LAYOUT]"}) + linesWith({"[SCENEFILLER]"}), 0u) << "the layouts build cleanly";
      SceneFiller& f = *newGame()->filler();
      // The top bar and the page are checked as two groups, so an overlap is looked for within
      // each group and not between them.
      expectApart(f, {"touchzone_back", "title", "BtnInviteFriendsTopbar"});
      expectApart(f, {"btnFacebook", "btnRandom", "btnRecherche", "friends_title", "invite_link"});
      for (const char* text : {"title", "card_title", "label_random", "sub_random", "label_facebook", "sub_facebook",
                               "friends_title", "invite_link"})
        expectTranslated(f, text);
      // Touch zones are measured where a control has one; "invite_friends" and its zone
      // "touchzone_invite" must both be large enough.
      expectTappable(f, {"touchzone_back", "BtnInviteFriendsTopbar", "btnFacebook", "btnRandom", "btnRecherche",
                         "touchzone_invite", "invite_friends"});
      // The window of the page ends on the screen; rows keep their texts inside.
      auto* view = dynamic_cast<engine::ScrollView*>(f.getGroup(NewGame::kScroll));
      ASSERT_NE(view, nullptr);
      // The window's lower edge is its top plus its visible height, not the height of the content,
      // which may be longer and scroll.
      EXPECT_LE(view->y + view->viewHeight(), screen().yMax + 0.5);
      SpecialGrid& grid = *newGame()->friendsGrid();
      // Rows of a SpecialGrid count from 1, so the last index is the number of elements itself.
      for (int row = 1; row <= grid.getNumberElements(); ++row) {
        SCOPED_TRACE(row);
        const engine::Bounds bg = grid.getElement(row, "row_bg")->contentBounds();
        for (const char* part : {"username", "wins", "avatar", "play_pill"})
          expectInside(grid.getElement(row, part)->contentBounds(), bg, part);
        // Both parts can lie inside the row and still collide, which the check above would not
        // notice.
        EXPECT_FALSE(overlap(grid.getElement(row, "username")->contentBounds(),
                             grid.getElement(row, "play_pill")->contentBounds()));
      }
    }
  }
}

TEST_F(NewMatchScreens, TheOpponentChoiceLooksAsCommittedOnAPhoneAndATablet) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    SCOPED_TRACE(suffix);
    start(device, "en");
    giveFriends();
    openScene("new_game");
    // With the wait in openScene() the picture is taken 1200 after the switch. The committed
    // picture shows that moment, so a change of either wait can call for a new one.
    harness().advance(600);
    expectLooksAsCommitted("new_match", std::string("new_game_") + suffix);
  }
}

TEST_F(NewMatchScreens, TheCategoryChoiceFitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      // The screen is measured with and without the tutorial, since its bubbles lie over the same
      // page and the page must fit in both states.
      for (const bool tutorial : {true, false}) {
        SCOPED_TRACE(std::string(device.profile) + " " + language + (tutorial ? " tutorial" : ""));
        start(device, language);
        // Set after start() and before the scene opens, so that the scene already finds the wanted
        // state.
        services_.localStorage->setKey(ChooseCategory::kTutoKey, tutorial);
        giveCatalogueAndMatch();
        // The id must be that of the match added by giveCatalogueAndMatch().
        openScene("choose_category", Value{{"game", "m1"}});
        ASSERT_NE(chooseCategory(), nullptr);
        EXPECT_EQ(linesWith({"[LAYOUT]"}) + linesWith({"[SCENEFILLER]"}), 0u) << "the layouts build cleanly";
        SceneFiller& f = *chooseCategory()->filler();
        expectApart(f, {"touchzone_back", "title", "chooseCatFond"});
        expectInside(boundsOf(f, "textCoins"), boundsOf(f, "chooseCatFond"), "the coins");
        for (const char* text : {"title", "free_title", "world_title", "show_all_1", "show_all_2"})
          expectTranslated(f, text);
        expectTappable(f, {"touchzone_back", "show_all_touchzone_1", "show_all_touchzone_2", "browse_playlist"});
        // The country's title is not among the translated texts above; what is checked here is
        // that it leaves room for the link of its row.
        EXPECT_FALSE(overlap(boundsOf(f, "country_title"), boundsOf(f, "show_all_2")));
        // The page holds its content: the browse button is within its scroll height.
        auto* page = dynamic_cast<engine::ScrollView*>(f.getGroup(ChooseCategory::kPage));
        ASSERT_NE(page, nullptr);
        const engine::Bounds browse = boundsOf(f, "browse_playlist");
        // Subtracting the top of the page turns the button's lower edge into a distance within the
        // content. With the page at 100 and the button ending at 900, the scroll height must be at
        // least 799.5, or the player could not scroll down to the button.
        EXPECT_LE(browse.yMax - page->contentBounds().yMin, page->scrollHeight() + 0.5);
        EXPECT_LE(page->y + page->viewHeight(), screen().yMax + 0.5);
        for (SpecialGrid* row : {chooseCategory()->countryRow(), chooseCategory()->worldRow()}) {
          ASSERT_NE(row, nullptr);
          for (int i = 1; i <= row->getNumberElements(); ++i) {
            const engine::Bounds cell = row->getElement(i, "cell_bg")->contentBounds();
            for (const char* part : {"category_icn", "category_name", "price_pill"})
              expectInside(row->getElement(i, part)->contentBounds(), cell, part);
          }
        }
        SpecialGrid& buttons = *chooseCategory()->freeButtons();
        // The three playlists of "m1". It is fatal because the loop below asks for rows 1 to 3
        // without looking at the count again.
        ASSERT_EQ(buttons.getNumberElements(), 3);
        for (int i = 1; i <= 3; ++i) {
          const engine::Bounds bg = buttons.getElement(i, "category_button")->contentBounds();
          for (const char* part : {"picto", "category_title", "play_pill"})
            expectInside(buttons.getElement(i, part)->contentBounds(), bg, part);
          // A stricter limit than the 44 of expectTappable(), as these are the main choices of the
          // screen.
          EXPECT_GE(bg.height(), 56 * scale() - 0.5);
        }
        // Looked for in the tutorial pass alone, because boundsOf() fails on a name it cannot
        // find.
        if (tutorial) {
          for (int n : {1, 2}) {
            const std::string group = "bulle_group_" + std::to_string(n);
            // The checks build on each other: the bubble lies on the screen and its text in the
            // bubble, so the text is on the screen too. The mascot may touch the bubble but not
            // cover the words.
            expectInside(boundsOf(f, "bulle_" + std::to_string(n)), screen(), group);
            expectInside(boundsOf(f, "bulle_text_" + std::to_string(n)), boundsOf(f, "bulle_" + std::to_string(n)),
                         "bubble text");
            EXPECT_FALSE(overlap(boundsOf(f, "bulle_mascot_" + std::to_string(n)),
                                 boundsOf(f, "bulle_text_" + std::to_string(n))));
          }
        }
      }
    }
  }
}

TEST_F(NewMatchScreens, TheCategoryChoiceLooksAsCommittedOnAPhoneAndATablet) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    for (const bool tutorial : {false, true}) {
      SCOPED_TRACE(std::string(suffix) + (tutorial ? " tutorial" : ""));
      start(device, "en");
      services_.localStorage->setKey(ChooseCategory::kTutoKey, tutorial);
      giveCatalogueAndMatch();
      openScene("choose_category", Value{{"game", "m1"}});
      // The tutorial is pictured 750 after the switch and the plain screen 1200 after it, counting
      // the wait in openScene(). The committed pictures hold these two moments.
      harness().advance(tutorial ? 150 : 600);
      // Gives names such as "choose_category_tutorial_ipad" and "choose_category_iphone5".
      expectLooksAsCommitted("new_match", std::string("choose_category_") + (tutorial ? "tutorial_" : "") + suffix);
    }
  }
}

TEST_F(NewMatchScreens, ThePricePopupFitsEveryDeviceAndLooksAsCommittedOnTwo) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(std::string(device.profile) + " " + language);
      start(device, language);
      services_.localStorage->setKey(ChooseCategory::kTutoKey, false);
      giveCatalogueAndMatch();
      openScene("choose_category", Value{{"game", "m1"}});
      // The priced categories for everywhere keep the catalogue's order: masterpieces, opera,
      // hymns, world, jazz. Index 1 is therefore opera, and the playlist fetched in the next line
      // must stay the same one.
      const Value cell = chooseCategory()->worldCells()[1];  // Opera Arias, 80 coins
      popups->show("buy_playlist", categoryCells::buyParams(cell, "m1", player->playlists().getPlaylist("opera")));
      harness().advance(600);
      auto* popup = dynamic_cast<BuyPlaylistPopup*>(popups->currentPopup());
      ASSERT_NE(popup, nullptr);
      SceneFiller& f = *popup->sceneFiller;
      EXPECT_EQ(linesWith({"[LAYOUT]"}) + linesWith({"[SCENEFILLER]"}), 0u) << "the layouts build cleanly";
      const engine::Bounds card = boundsOf(f, "card");
      expectInside(card, screen(), "card");
      for (const char* part : {"icon", "title", "listen", "price_bg", "ok_btn"})
        expectInside(boundsOf(f, part), card, part);
      expectApart(f, {"icon_frame", "title", "listen", "price_bg", "ok_btn"});
      expectInside(boundsOf(f, "price"), boundsOf(f, "price_bg"), "price");
      expectInside(boundsOf(f, "price_coin"), boundsOf(f, "price_bg"), "coin");
      // Either name may belong to something other than a Text, and expectTranslated() would fail
      // on that, so the type is tried first.
      for (const char* text : {"listen", "ok_btn"}) {
        auto* t = dynamic_cast<engine::Text*>(f.getElement(text));
        if (t) expectTranslated(f, text);
      }
      expectTappable(f, {"ok_btn", "touchzone_close"});
      // One side is made a std::string because == between two char pointers would compare
      // addresses and not letters.
      if (language == std::string("en") &&
          (device.profile == std::string("iphone5") || device.profile == std::string("ipad")))
        expectLooksAsCommitted("new_match", std::string("buy_playlist_") + device.profile);
    }
  }
}

TEST_F(NewMatchScreens, TheWiderViewsFitEveryDeviceAndLookAsCommittedOnTwo) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(std::string(device.profile) + " " + language);
      start(device, language);
      giveCatalogueAndMatch();
      // The cells are made straight from the catalogue and given as params, so both views open
      // without passing through the category choice.
      Value cells = Value::array();
      for (const char* id : {"masterpieces", "opera", "hymns", "world", "jazz"})
        cells.push_back(categoryCells::priceCell(*player->playlists().getPlaylist(id)));
      const bool golden = language == std::string("en") &&
                          (device.profile == std::string("iphone5") || device.profile == std::string("ipad"));

      openScene("premium_playlists", Value{{"game", "m1"}, {"categories", cells}});
      auto* premium = dynamic_cast<PremiumPlaylists*>(library().scene("premium_playlists"));
      ASSERT_NE(premium, nullptr);
      EXPECT_EQ(linesWith({"[LAYOUT]"}) + linesWith({"[SCENEFILLER]"}), 0u) << "the layouts build cleanly";
      SceneFiller& p = *premium->filler();
      expectApart(p, {"touchzone_back", "title", "chooseCatFond"});
      expectApart(p, {"all_title", "browse_playlist"});
      for (const char* text : {"title", "all_title"}) expectTranslated(p, text);
      expectTappable(p, {"touchzone_back", "browse_playlist"});
      const engine::Bounds panel = boundsOf(p, "all_playlists_background");
      // The grid counts its blank cells as well: five categories are padded to eight cells, and
      // the blanks must lie on the panel too.
      for (int i = 1; i <= premium->grid()->getNumberElements(); ++i)
        expectInside(premium->grid()->getElement(i, "category_icn")->contentBounds(), panel, "grid cell");
      expectInside(boundsOf(p, "more_playlist_txt"), panel, "the closing line");
      if (golden) expectLooksAsCommitted("new_match", std::string("premium_playlists_") + device.profile);

      // Opened in the same session with the same cells, so the list is also tried as a second
      // scene after the grid.
      openScene("playlist_list", Value{{"game", "m1"}, {"categories", cells}});
      auto* list = dynamic_cast<PlaylistList*>(library().scene("playlist_list"));
      ASSERT_NE(list, nullptr);
      SceneFiller& l = *list->filler();
      expectApart(l, {"btnBack", "title", "chooseCatFond"});
      expectTranslated(l, "title");
      expectTappable(l, {"touchzone_back"});
      engine::TableView* table = list->list()->tableView();
      ASSERT_NE(table, nullptr);
      EXPECT_LE(table->contentBounds().yMax, screen().yMax + 0.5);
      // Rows are rebuilt and given a moment on the clock before itemFiller() is asked for them.
      table->reloadData();
      harness().advance(20);
      // Five rows for the five ids put into the cells above; the two must change together.
      for (int i = 1; i <= 5; ++i) {
        SceneFiller* row = list->list()->itemFiller(i);
        ASSERT_NE(row, nullptr);
        expectInside(boundsOf(*row, "row_title"), boundsOf(*row, "row_bg"), "title");
        EXPECT_GE(boundsOf(*row, "row_bg").height(), 56 * scale() - 0.5);
      }
      if (golden) expectLooksAsCommitted("new_match", std::string("playlist_list_") + device.profile);
    }
  }
}

}  // namespace
}  // namespace vantrel::testing
