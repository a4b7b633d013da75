// The home screen as a player sees it: on every device class and in both languages
// nothing leaves the screen, overlaps or stays a raw text key, and the controls are
// big enough to tap; on two device classes the screen with matches in every state
// is compared with committed pictures (regenerate with VANTREL_UPDATE_GOLDEN=1 after
// a deliberate change of the layouts, the texts or the art).
#include <filesystem>
#include <string>
#include <vector>

#include "engine/display/text.hpp"
#include "engine/testing/golden.hpp"
#include "engine/widgets/table_view.hpp"
#include "home_fixture.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/pull_to_refresh.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

class HomeScreens : public HomeFixture {
 protected:
  // One match in every state a row can show, for an unlinked player after the first run.
  void openWithEveryState(const Device& device, const std::string& language = "en",
                          const char* topBar = "layout_topbar_triple_coins") {
    ASSERT_TRUE(fs::exists(kResources.locate("assets/home/icn_life.png"))) << "build the vantrel_art target first";
    startHome(device, language);
    markPlayedBefore();
    config()["quadrupleTopbar"] = std::string(topBar) == "layout_topbar_quadruple";
    config()["coinsTopbar"] = std::string(topBar) != "layout_topbar_triple";
    player->coins = 1250;
    player->lives = 2;
    giveMatches({
        matchRecord("m2", 1, 2, 0, 5, "in_progress", 40 * 3600, true, "Bob"),            // my turn, expiring
        matchRecord("m8", 1, 4, 0, 5, "in_progress", 3600, true, "Hannah"),              // my turn
        matchRecord("m1", 1, 3, 5, 5, "in_progress", 3600, true, "Alice"),               // round 4 to choose
        matchRecord("m3", 1, 2, 5, 2, "in_progress", 3600, true, "Charlotte"),           // their turn
        matchRecord("m4", 1, 6, 5, 5, "finished", 3600, true, "Dimitri"),                // won
        matchRecord("m5", 2, 6, 5, 5, "finished", 3600, true, "Eve", 40),                // lost
        matchRecord("m9", 1, 6, 5, 5, "finished", 3600, true, "Ines", 60),               // tie
        matchRecord("m6", 1, 2, 3, 5, "cancelled_1", 3600, true, "Frank"),               // forfeited
        matchRecord("m7", 1, 2, 5, 0, "expired_2", 3600, true, "Gwendolyn-Marie Long"),  // expired
    });
    openHome();
    // Running: the countdown shows minutes and seconds.
    player->nextLifeIn = 245;
    player->livesKeeper().refreshLivesCountdown();
    home()->launchCountdown();
    home()->refresh();
    harness().advance(700);
    home()->list()->tableView()->reloadData();
    harness().advance(20);
  }

  engine::Bounds boundsOf(SceneFiller& filler, const std::string& name) {
    engine::DisplayObject* object = filler.getElement(name);
    if (!object) object = filler.getGroup(name);
    EXPECT_NE(object, nullptr) << name;
    return object ? object->contentBounds() : engine::Bounds{};
  }
  engine::Bounds boundsOf(const std::string& name) { return boundsOf(*home()->filler(), name); }

  static void expectTranslated(SceneFiller& filler, const std::string& name) {
    auto* text = dynamic_cast<engine::Text*>(filler.getElement(name));
    ASSERT_NE(text, nullptr) << name;
    const std::string& t = text->text();
    EXPECT_FALSE(t.find('_') != std::string::npos && t.find(' ') == std::string::npos) << name << ": " << t;
  }
  double scale() { return field(screens().symbols(), "GAME_SCALE").get<double>(); }
};

TEST_F(HomeScreens, TheScreenFitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      for (const char* bar : {"layout_topbar_triple_coins", "layout_topbar_triple", "layout_topbar_quadruple"}) {
        SCOPED_TRACE(std::string(device.profile) + " " + language + " " + bar);
        openWithEveryState(device, language, bar);
        SceneFiller& f = *home()->filler();
        EXPECT_EQ(linesWith({"[LAYOUT]"}) + linesWith({"[SCENEFILLER]"}), 0u) << "the layouts build cleanly";
        // The top bar's parts and the controls below it neither leave the screen nor cover each other.
        std::vector<std::string> parts = {"avatar_profil", "lives_box",       "settingsBtn",
                                          "newGame",       "facebook_banner", "bottom_bar"};
        if (std::string(bar) != "layout_topbar_triple") parts.push_back("coins_box");
        std::vector<engine::Bounds> bounds;
        for (const auto& part : parts) {
          bounds.push_back(boundsOf(part));
          EXPECT_GT(bounds.back().width(), 0) << part << " is drawn";
          expectInside(bounds.back(), screen(), part);
        }
        for (std::size_t i = 0; i < parts.size(); ++i)
          for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(overlap(bounds[i], bounds[j])) << parts[i] << " and " << parts[j];
        // The counters stay in their boxes; the list starts below the banner and ends above the bottom bar.
        expectInside(boundsOf("nbLives"), boundsOf("lives_box"), "nbLives");
        expectInside(boundsOf("timer_group"), boundsOf("lives_box"), "the countdown");
        if (std::string(bar) != "layout_topbar_triple")
          expectInside(boundsOf("credits"), boundsOf("coins_box"), "credits");
        // The list's window (its content may reach above it: the pull spinner waits there).
        auto* view = dynamic_cast<engine::ScrollView*>(f.getGroup(Home::kList));
        ASSERT_NE(view, nullptr);
        const engine::Bounds list{view->x, view->y, view->x + view->viewWidth(), view->y + view->viewHeight()};
        EXPECT_GE(list.yMin, boundsOf("facebook_banner").yMax - 0.5);
        EXPECT_LE(list.yMax, boundsOf("bottom_bar").yMin + 0.5);
        // Every text is translated; the countdown shows minutes and seconds.
        for (const char* text : {"label_achievement", "label_leaderboard", "label_stats"}) expectTranslated(f, text);
        EXPECT_EQ(dynamic_cast<engine::Text*>(f.getElement("timerSeconds"))->text().size(), 2u);
        // Rows: names and statuses inside the row, clear of the scores; headers translated.
        TableList& rows = *home()->list();
        rows.tableView()->setProperty("height", 5000);  // every row drawn
        rows.tableView()->reloadData();
        harness().advance(20);
        for (int id = 1; id <= static_cast<int>(home()->ordered().games.size()); ++id) {
          SCOPED_TRACE(id);
          SceneFiller* row = rows.itemFiller(id);
          ASSERT_NE(row, nullptr);
          const engine::Bounds bg = boundsOf(*row, "row_bg");
          for (const char* part : {"username", "round", "p1Score", "p2Score", "avatar"})
            expectInside(boundsOf(*row, part), bg, part);
          EXPECT_FALSE(overlap(boundsOf(*row, "username"), boundsOf(*row, "p1Score")));
          EXPECT_FALSE(overlap(boundsOf(*row, "round"), boundsOf(*row, "p1Score")));
          expectTranslated(*row, "round");
          EXPECT_GE(bg.height(), 56 * scale() - 0.5) << "a row is big enough to tap";
        }
        expectTranslated(*rows.headerFiller(1), "header_title");
        // Touch targets of at least 44 points.
        for (const char* control : {"btn_lives", "settingsBtn", "newGame", "btn_profil", "facebook_banner",
                                    "touchzone_btn_achievement", "touchzone_btn_leaderboard", "touchzone_btn_stats"}) {
          const engine::Bounds b = boundsOf(control);
          EXPECT_GE(b.height(), 44 * scale() - 0.5) << control;
          EXPECT_GE(b.width(), 44 * scale() - 0.5) << control;
        }
      }
    }
  }
}

TEST_F(HomeScreens, MatchesInEveryStateLookAsCommittedOnAPhoneAndATablet) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    SCOPED_TRACE(suffix);
    openWithEveryState(device);
    for (const char* part : {"top", "scrolled"}) {
      const std::string name = std::string("home_") + part + "_" + suffix;
      if (std::string(part) == "scrolled") {
        auto* view = dynamic_cast<engine::ScrollView*>(home()->filler()->getGroup(Home::kList));
        ASSERT_NE(view, nullptr);
        view->scrollToBottom(0);
        harness().advance(50);
        home()->list()->tableView()->reloadData();
        harness().advance(20);
      }
      expectLooksAsCommitted("home", name);
    }
  }
}

TEST_F(HomeScreens, APullShowsTheSpinnerAboveTheListAsCommitted) {
  openWithEveryState(kIphone5);
  http().hang("POST", "http://127.0.0.1:1337/parse/functions/me");  // the refresh stays under way
  // The finger holds the list pulled down: the spinner shows in the gap.
  harness().touch("began", 160, 260);
  for (int step = 1; step <= 14; ++step) {
    harness().touch("moved", 160, 260 + 10 * step);
    harness().advance(16);
  }
  auto spinner = harness().find("pull_spinner");
  ASSERT_NE(spinner, nullptr);
  EXPECT_TRUE(spinner->onStage());
  const engine::Bounds b = spinner->contentBounds();
  const engine::Bounds list = boundsOf(Home::kList);
  EXPECT_GE(b.yMin, list.yMin) << "the spinner shows inside the list's view";
  EXPECT_GE(b.xMax - b.xMin, 20);
  expectLooksAsCommitted("home", "home_pull_iphone5");
  harness().touch("ended", 160, 400);
  harness().advance(300);
  EXPECT_TRUE(home()->pull()->refreshing());
}

}  // namespace
}  // namespace vantrel::testing
