// The round summary, the end-of-match and the level-up cards over the match
// board, with their real layouts: the song rows and playback, the streaming and
// store links, the share boxes and their daily re-tick, the stories, the winner's
// row and the level-up steps; on every device class and in both languages nothing
// is clipped or left as a raw key; each card is compared with committed pictures
// on a phone and a tablet (VANTREL_UPDATE_GOLDEN=1).
#include <functional>
#include <string>
#include <vector>

#include "engine/display/text.hpp"
#include "home_fixture.hpp"
#include "model/round.hpp"
#include "popups/end_match_popup.hpp"
#include "popups/level_up_popup.hpp"
#include "popups/result_card_factories.hpp"
#include "popups/resume_popup.hpp"
#include "scenes/stats_end/end_match_card.hpp"
#include "scenes/stats_end/stats_end.hpp"
#include "ui/widgets/checkbox.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel::testing {
namespace {

// Opens the round summary, the end-of-match card and the level-up card over a board and checks
// what they show, play, open and post. startCards restarts the home scene and registers the three
// popup classes with a context whose callbacks only record into the fixture's vectors. openBoardOn
// then loads one match and enters the board, and openSummary, openCard or openLevelUp brings up a
// card; the calls are needed in that order. Tests steer the cards through linked, storeAnswer and
// pendingLoads and read the result from the recorders. kDay is in seconds, like the clock it is
// compared with.
constexpr std::int64_t kDay = 86400;

// The registered popup classes capture this fixture, so their callbacks write into the members at
// the end of the class.
class ResultCardsTest : public HomeFixture {
 protected:
  // Empties the recorders and puts storeAnswer back, so a test may call it for each row of a
  // table. linked is not touched here: a value set by an earlier row stays until the test changes
  // it.
  void startCards(const Device& device = kIphone5, const std::string& language = "en") {
    startHome(device, language);
    stories.clear();
    loads.clear();
    played.clear();
    urls.clear();
    terms.clear();
    pendingLoads.clear();
    saves = 0;
    storeAnswer = "https://store.test/song";
    // cards() runs anew for each popup that is created. A later registration under the same name
    // takes over, which TheStoreIsAskedInThePlayersCountry relies on to put the game's own cards
    // in.
    PopupManager::registerClass("ResumePopup",
                                [this](const PopupContext& c) { return std::make_shared<ResumePopup>(c, cards()); });
    PopupManager::registerClass("EndMatchPopup",
                                [this](const PopupContext& c) { return std::make_shared<EndMatchPopup>(c, cards()); });
    PopupManager::registerClass("LevelUpPopup",
                                [this](const PopupContext& c) { return std::make_shared<LevelUpPopup>(c, cards()); });
    popups->loadRegistry();
    for (const char* name : {"home", "game_loading", "new_game"}) probe(name);
    player->profile->displayName = "Me";
    player->playlists().setPlaylists(
        Value::array({{{"objectId", "cat1"}, {"label", "classics"}, {"title", "Classics"}, {"online", true}}}));
  }

  // Stands in for the game around the cards. Stories, previews, links and saves are noted rather
  // than carried out, while settings, clock, games and current scene are those of the running
  // fixture.
  ResultCardContext cards() {
    return ResultCardContext{
        .settings = *services_.localStorage,
        .now = [this] { return now(); },
        .isFacebookConnected = [this] { return linked; },
        .savePlayer = [this] { ++saves; },
        .findGame = [this](const std::string& id) -> std::shared_ptr<Game> {
          // A linear search by id; an unknown id gives null.
          for (const auto& g : player->games)
            if (g->objectId == id) return g;
          return nullptr;
        },
        .currentScene = [this] { return scenes().currentScene(); },
        .winMatch = [this](const std::string& id, bool won) { stories.push_back((won ? "win " : "play ") + id); },
        .levelUp = [this] { stories.push_back("reach"); },
        .launchPlaylist = [this](const std::string& id) { stories.push_back("round " + id); },
        .loadPreview =
            [this](const std::string&, const std::string& file, std::function<void(bool)> done) {
              // The download stays open until the test calls the stored function with true or
              // false, so a test can act while it is still under way.
              loads.push_back(file);
              pendingLoads.push_back(std::move(done));
            },
        .playPreview = [this](const std::string& file) { played.push_back(file); },
        .stopPreview = [this] { played.push_back("stop"); },
        .openUrl = [this](const std::string& url) { urls.push_back(url); },
        .storeLink =
            [this](const std::string& term, std::function<void(std::optional<std::string>)> found) {
              // Answers within the call itself, with whatever storeAnswer holds at that moment; an
              // empty optional means nothing was found.
              terms.push_back(term);
              found(storeAnswer);
            },
        .embedPlayerUrl = "https://embed.test/player",
    };
  }
  // The cards read this same clock, so a test can place a stored time in the past by subtracting
  // seconds from it.
  std::int64_t now() { return harness().app().wallClock().now(); }

  // A match whose round 1 has five songs; the board is the current scene.
  void openBoardOn(const std::string& status = "in_progress", int mySide = 1) {
    // mySide says which player of the match is me, and the status decides whether the match is
    // running or over.
    Value record = matchRecord("m1", mySide, 1, 5, 5, status);
    Value qs = Value::array(), bad = Value::array();
    const char* titles[] = {"Ode to Joy", "Frere Jacques", "Jingle Bells", "Canon in D", "Scarborough Fair"};
    // Ids and addresses count from 1 while the loop counts from 0: i = 0 gives q1, sp1 and 1.mp3.
    for (int i = 0; i < 5; ++i) {
      qs.push_back({{"objectId", "q" + std::to_string(i + 1)},
                    {"type", "title"},
                    {"music",
                     {{"title", titles[i]},
                      {"artist", "Trad " + std::to_string(i + 1)},
                      {"url", "http://audio.test/" + std::to_string(i + 1) + ".mp3"},
                      {"spotifyId", "sp" + std::to_string(i + 1)}}}});
      bad.push_back(Value::array({"Greensleeves", "Swan Lake", "Fur Elise"}));
    }
    record["rounds"][0]["questions"] = qs;
    record["rounds"][0]["badAnswers"] = bad;
    record["rounds"][0][mySide == 1 ? "answers2" : "answers1"] =
        Value::array({{{"score", 0}, {"time", 10}, {"isGood", false}, {"answer", "x"}},
                      {{"score", 80}, {"time", 2}, {"isGood", true}, {"answer", "Frere Jacques"}}});
    giveMatches({record});
    ASSERT_TRUE(scenes().switchScene("stats_end", 0, {{"game", "m1"}}));
    harness().advance(400);
    // A match that is over gets its popup closed here, with time to fade, so that the card a test
    // opens itself is the current one.
    if (status != "in_progress") {
      popups->closeCurrentPopup();
      harness().advance(400);
    }
  }
  // Needs a match in the player, so it is valid only after openBoardOn.
  Game& game() { return *player->games.front(); }

  template <class P>
  P* open(const std::string& name, const Value& data) {
    // Shows the popup and waits 300 ms. The cast gives null both when nothing came up and when the
    // popup is of another class, so callers check the pointer before using it.
    popups->show(name, data);
    harness().advance(300);
    return dynamic_cast<P*>(popups->currentPopup());
  }
  ResumePopup* openSummary() {
    return open<ResumePopup>("resume", {{"game", "m1"}, {"roundId", 1}, {"nbManche", 1}, {"nameManche", "Classics"}});
  }
  EndMatchPopup* openCard() {
    // The sizes the board reads from the card's layout.
    CardAvatarSizes sizes[2];
    // Index 0 reads avatar_1 and index 1 avatar_2. The frames are dereferenced without a test, so
    // both names have to stay in the layout with their four sizes.
    for (int n = 0; n < 2; ++n) {
      const Value& f = *screens().findFrame(n == 0 ? "avatar_1" : "avatar_2", "end_match_popup");
      sizes[n] = {f["w_big"].get<double>(), f["h_big"].get<double>(), f["w_little"].get<double>(),
                  f["h_little"].get<double>()};
    }
    return open<EndMatchPopup>("end_match_popup", endMatchCardData(game(), sizes));
  }
  // The step is from level 3 to level 4; nb_text_1 shows the old number and nb_text_2 the new one.
  LevelUpPopup* openLevelUp() {
    return open<LevelUpPopup>("level_up_popup",
                              {{"lvl_1", 3}, {"lvl_2", 4}, {"avatar", kAvatarCode}, {"objectId", kMe}});
  }
  // A card without the box also reads as unticked. ShareBoxesStartByTheirRules tells the two apart
  // by tapping and expecting the state to flip.
  static bool ticked(Popup& popup) {
    Element* e = popup.sceneFiller->getElementClass("share_fb_checkbox");
    auto* box = e ? dynamic_cast<Checkbox*>(e->widget.get()) : nullptr;
    return box && box->state() == toInt(Status::SUCCESS);
  }
  static std::string textIn(Popup& popup, const std::string& name) {
    auto* t = dynamic_cast<engine::Text*>(popup.sceneFiller->getElement(name));
    return t ? t->text() : "<none>";
  }
  // Rows count from 1, as in the grid, so row 2 is songRows()[1] and question q2. The bounds are
  // read just before the tap because the zone changes place while its song plays.
  void tapRow(ResumePopup& summary, int i) {
    harness().advance(250);  // touch zones take one tap per 200 ms
    const engine::Bounds b = summary.grid()->getElement(i, "touchzone")->contentBounds();
    harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    harness().advance(50);
  }

  // Read each time a card asks, so a test can change it after startCards as long as it does so
  // before opening the card.
  bool linked = true;
  int saves = 0;
  std::optional<std::string> storeAnswer;
  std::vector<std::string> stories, loads, played, urls, terms;
  // One entry per requested download, with the latest at the back; calling it ends that download
  // as a success or a failure.
  std::vector<std::function<void(bool)>> pendingLoads;
};

TEST_F(ResultCardsTest, TheSummaryListsTheRoundsSongsWithBothSides) {
  startCards();
  openBoardOn();
  ResumePopup* summary = openSummary();
  ASSERT_NE(summary, nullptr);
  // A copy of the rows as data, counted from 0, whereas the grid checked below counts its elements
  // from 1.
  const Value rows = summary->songRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0]["title"], "Ode to Joy");
  EXPECT_EQ(rows[0]["artist"], "Trad 1");
  // The left side is mine and comes from matchRecord; the right side is the opponent's, filled in
  // by openBoardOn.
  EXPECT_EQ(rows[0]["score_left"], 90);
  EXPECT_EQ(rows[0]["state_left"], toInt(Status::SUCCESS));
  EXPECT_EQ(rows[0]["score_right"], 0);
  EXPECT_EQ(rows[0]["state_right"], toInt(Status::NONE)) << "no points: the wrong mark";
  EXPECT_EQ(rows[1]["score_right"], 80);
  EXPECT_EQ(rows[1]["alpha_result_droite"], 1);
  EXPECT_EQ(rows[2]["alpha_result_droite"], 0) << "the opponent has not answered it";
  EXPECT_EQ(rows[2]["alpha_spotify"], 1);
  EXPECT_EQ(summary->grid()->getNumberElements(), 5);
  EXPECT_EQ(textIn(*summary, "category_title"), "Classics");
  EXPECT_EQ(textIn(*summary, "round_title"), "ROUND 1");

  // Left the board: the summary does not come up.
  ASSERT_TRUE(scenes().switchScene("home", 0));
  harness().advance(400);
  // The same request as before, now with "home" as the current scene. No summary at all and a
  // summary that is not active both count as not coming up.
  popups->show("resume", {{"game", "m1"}, {"roundId", 1}, {"nbManche", 1}, {"nameManche", "Classics"}});
  harness().advance(300);
  auto* late = dynamic_cast<ResumePopup*>(popups->currentPopup());
  EXPECT_TRUE(!late || !late->active);
}

TEST_F(ResultCardsTest, PreviewsPlayOneAtATime) {
  startCards();
  openBoardOn();
  ResumePopup* summary = openSummary();
  ASSERT_NE(summary, nullptr);
  tapRow(*summary, 2);
  // The file name is built from the question's id, not from its address, which ends in 2.mp3.
  EXPECT_EQ(loads, std::vector<std::string>{"question_q2.mp3"});
  EXPECT_TRUE(summary->downloading());
  tapRow(*summary, 3);
  EXPECT_EQ(loads.size(), 1u) << "a tap while a preview downloads does nothing";
  // Ending the download with true is what starts the playback; until then nothing has been played.
  pendingLoads.back()(true);
  EXPECT_EQ(played, std::vector<std::string>{"question_q2.mp3"});
  EXPECT_EQ(summary->songRows()[1]["play_state"], toInt(Status::SUCCESS));
  EXPECT_EQ(summary->songRows()[1]["alpha_listen"], 1);
  const Value* zone = screens().findFrame("touchzone", "resume_popup_grid");
  // The layout holds a second position, x_new, for the touch zone of the row that is playing.
  EXPECT_EQ(summary->grid()->getElement(2, "touchzone")->x, (*zone)["x_new"].get<double>()) << "widened while playing";
  // Another song while one plays only stops the first.
  tapRow(*summary, 4);
  EXPECT_EQ(played.back(), "stop");
  EXPECT_FALSE(summary->playing());
  EXPECT_EQ(loads.size(), 1u);
  // The first tap on row 4 only stopped row 2, so it takes this second tap to load q4, the second
  // download of the test.
  tapRow(*summary, 4);
  EXPECT_EQ(loads.back(), "question_q4.mp3");
  // A failed download clears the playing state: the row rests again.
  pendingLoads.back()(false);
  EXPECT_FALSE(summary->playing());
  EXPECT_FALSE(summary->downloading());
  EXPECT_EQ(summary->songRows()[3]["play_state"], toInt(Status::NONE));
  tapRow(*summary, 5);
  EXPECT_EQ(loads.back(), "question_q5.mp3") << "the next tap plays again";
  pendingLoads.back()(true);
  // The preview of row 5 is playing at this point, so hiding has something to stop.
  summary->hide({false});
  EXPECT_EQ(played.back(), "stop") << "closing stops the preview";
}

TEST_F(ResultCardsTest, StreamingAndStoreLinks) {
  startCards();
  openBoardOn();
  ResumePopup* summary = openSummary();
  ASSERT_NE(summary, nullptr);
  // The address is the player's base, the category title and the Spotify ids in row order, with a
  // comma after each id including the last.
  EXPECT_EQ(summary->trackSetUrl(), "https://embed.test/player?uri=spotify:trackset:Classics:sp1,sp2,sp3,sp4,sp5,");
  ASSERT_TRUE(tapOn("spotify_btn"));
  harness().advance(50);
  EXPECT_EQ(urls, std::vector<std::string>{summary->trackSetUrl()});
  // Without a song heard the store looks up the first one.
  ASSERT_TRUE(tapOn("itunes_btn"));
  harness().advance(50);
  // The search term joins title and artist with a plus sign; the blanks inside them are still
  // there at this stage.
  EXPECT_EQ(terms, std::vector<std::string>{"Ode to Joy+Trad 1"});
  EXPECT_EQ(urls.back(), "https://store.test/song");
  // Taps the picture in row 3 itself, which has to open that song alone (sp3) and not the whole
  // track set.
  const engine::Bounds b = summary->grid()->getElement(3, "listen_spotify_img")->contentBounds();
  harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  harness().advance(50);
  EXPECT_EQ(urls.back(), "https://open.spotify.com/track/sp3");
  // A look-up without result opens nothing.
  storeAnswer.reset();
  const std::size_t opened = urls.size();
  ASSERT_TRUE(tapOn("itunes_btn"));
  harness().advance(50);
  EXPECT_EQ(urls.size(), opened);

  // A category title with blanks loses them in the address.
  Round& round = *game().rounds[0];
  // The id is changed in the loaded round, so the summary has to be opened again to build its
  // address from it. "s p1" must come out as sp1 and "Folk Songs" as FolkSongs.
  round.questions[0].spotifyId = "s p1";
  popups->closeCurrentPopup();
  harness().advance(400);
  summary =
      open<ResumePopup>("resume", {{"game", "m1"}, {"roundId", 1}, {"nbManche", 1}, {"nameManche", "Folk Songs"}});
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->trackSetUrl().find(' '), std::string::npos);
  EXPECT_NE(summary->trackSetUrl().find("trackset:FolkSongs:sp1,"), std::string::npos);
}

TEST_F(ResultCardsTest, TheStoreIsAskedInThePlayersCountry) {
  for (const char* country : {"FR", "DE"}) {
    SCOPED_TRACE(country);
    startCards();
    // The cards as the game registers them, over the fixture's player.
    registerResultCards(services_);
    // Set after the cards are registered and still expected in the request, so the country must be
    // read when the store is asked. Two countries show that it is not a fixed default.
    player->country = country;
    std::vector<std::string> asked;
    // Plays the store's search over the fake network, and keeps each address asked for so that the
    // query can be examined.
    http().route("GET", "https://www.vantrel.example/search*", [&asked](const engine::HttpRequest& r) {
      asked.push_back(r.url);
      engine::HttpResponse response;
      response.status = 200;
      response.body = R"({"resultCount":1,"results":[{"trackViewUrl":"https://store.test/ode"}]})";
      return response;
    });
    openBoardOn();
    ASSERT_NE(openSummary(), nullptr);
    ASSERT_TRUE(tapOn("itunes_btn"));
    harness().advance(400);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(std::string("country=") + country), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("Ode+to+Joy"), std::string::npos) << asked[0];
    // The game's own cards open links through the native layer, so the result is looked for there
    // and not in the fixture's urls.
    const auto opened = native().calls("openUrl");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].args.dump().find("https://store.test/ode") != std::string::npos, true) << opened[0].args.dump();
  }
}

TEST_F(ResultCardsTest, ShareBoxesStartByTheirRules) {
  // linked to shared describe the state before the card opens, ticked the box expected on opening.
  // A choice to untick lasts a day: 3600 seconds ago it still holds, at 86401 the box is ticked
  // again.
  struct Case {
    const char* what;
    bool linked;
    const char* stored;  // the unticked choice, if any
    std::int64_t ago;
    bool shared;
    bool ticked;
  } cases[] = {
      {"linked, no choice", true, nullptr, 0, false, true},
      {"not linked", false, nullptr, 0, false, false},
      {"unticked an hour ago", true, "false", 3600, false, false},
      {"unticked over a day ago", true, "false", kDay + 1, false, true},
      {"ticked choice an hour ago", true, "true", 3600, false, true},
      {"already shared in the run", true, nullptr, 0, true, false},
  };
  // The prefix picks the card and also the settings keys, such as fb_round_checked and
  // fb_round_lastcheck, so each card keeps its own choice.
  for (const char* prefix : {"fb_round", "fb_endmatch", "fb_levelup"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(prefix) + ": " + c.what);
      if (std::string(prefix) == "fb_levelup" && c.shared) continue;  // the level-up card has no shared test
      startCards();
      openBoardOn(std::string(prefix) == "fb_endmatch" ? "finished" : "in_progress");
      linked = c.linked;
      if (c.stored) {
        // Both keys are written before the card opens, because the box takes its first state from
        // them.
        services_.localStorage->setKey(std::string(prefix) + "_checked", std::string(c.stored) == "true");
        services_.localStorage->setKey(std::string(prefix) + "_lastcheck", now() - c.ago);
      }
      if (c.shared) {
        // Marks the match and its round together, so the same case serves the end card and the
        // summary.
        game().shared = true;
        game().rounds[0]->shared = true;
      }
      Popup* card = nullptr;
      if (std::string(prefix) == "fb_round") card = openSummary();
      if (std::string(prefix) == "fb_endmatch") card = openCard();
      if (std::string(prefix) == "fb_levelup") card = openLevelUp();
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(ticked(*card), c.ticked);
      // A tap on the zone flips it and remembers the choice with its time.
      ASSERT_TRUE(tapOn("share_fb_touchzone"));
      harness().advance(50);
      // The flip is expected in every case, so a player who is not linked, or who has already
      // shared, can still tick the box by hand.
      EXPECT_EQ(ticked(*card), !c.ticked);
      EXPECT_EQ(services_.localStorage->getKey(std::string(prefix) + "_checked"), !c.ticked);
      EXPECT_EQ(services_.localStorage->getKey(std::string(prefix) + "_lastcheck"), now());
    }
  }
}

TEST_F(ResultCardsTest, GoingOnWithTheBoxTickedPostsTheStory) {
  // The number in the status is the side that lost: cancelled_1 is a win for player 2 and a defeat
  // for player 1. The story's word follows the result.
  struct Case {
    const char* what;
    int mySide;
    const char* status;
    const char* story;
  } cases[] = {
      {"won as player 2", 2, "cancelled_1", "win m1"},
      {"lost", 1, "cancelled_1", "play m1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startCards();
    openBoardOn(c.status, c.mySide);
    EndMatchPopup* card = openCard();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(ticked(*card));
    std::vector<Value> answers;
    // Keeps the first value of the answer, or null if the card closes without one, so the
    // comparison below also catches a missing answer.
    card->hideCallback = [&answers](const Values& v) { answers.push_back(v.empty() ? Value() : v[0]); };
    ASSERT_TRUE(tapOn("details_btn"));
    harness().advance(400);
    EXPECT_EQ(stories, std::vector<std::string>{c.story});
    EXPECT_TRUE(game().shared);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(answers, std::vector<Value>{true}) << "details answers true";
    // The match now opens its card unticked.
    card = openCard();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(ticked(*card));
  }
  startCards();
  openBoardOn();
  ResumePopup* summary = openSummary();
  ASSERT_NE(summary, nullptr);
  ASSERT_TRUE(tapOn("continue_btn"));
  harness().advance(400);
  EXPECT_EQ(stories, std::vector<std::string>{"round m1r1"});
  EXPECT_TRUE(game().rounds[0]->shared);
  EXPECT_EQ(saves, 1);

  // Unticked: nothing is posted.
  startCards();
  openBoardOn();
  // Has to come before openSummary: without a link the box starts unticked, and continuing then
  // leaves both the stories and the round's shared mark alone.
  linked = false;
  summary = openSummary();
  ASSERT_TRUE(tapOn("continue_btn"));
  harness().advance(400);
  EXPECT_TRUE(stories.empty());
  EXPECT_FALSE(game().rounds[0]->shared);
}

TEST_F(ResultCardsTest, TheWinnersRowIsRaised) {
  struct Case {
    const char* what;
    const char* status;
    int raised;
  } cases[] = {{"won", "cancelled_2", 1}, {"lost", "cancelled_1", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startCards();
    openBoardOn(c.status);
    EndMatchPopup* card = openCard();
    ASSERT_NE(card, nullptr);
    const std::string n = std::to_string(c.raised);
    // Expected positions are read from the layout, so moving a part there does not call for new
    // numbers here.
    auto frame = [this](const std::string& name) { return *screens().findFrame(name, "end_match_popup"); };
    EXPECT_EQ(card->sceneFiller->getGroup("player_" + n)->y, frame("player_" + n)["y_win"].get<double>());
    EXPECT_EQ(card->sceneFiller->getElement("separator")->y,
              frame("separator")[c.raised == 1 ? "y_1" : "y_2"].get<double>());
    // The crown's place for row 1 is its normal y; only row 2 has a key of its own, y_2.
    EXPECT_EQ(card->sceneFiller->getElement("couronne")->y,
              c.raised == 1 ? frame("couronne")["y"].get<double>() : frame("couronne")["y_2"].get<double>());
    EXPECT_EQ(textIn(*card, "outcome"), c.raised == 1 ? "You won!" : "You lost");
    std::vector<Value> answers;
    card->hideCallback = [&answers](const Values& v) { answers.push_back(v.empty() ? Value() : v[0]); };
    ASSERT_TRUE(tapOn("close_btn"));
    harness().advance(400);
    // Closing answers false where the details button answers true, and it posts no story even
    // though the box starts ticked for a linked player.
    EXPECT_EQ(answers, std::vector<Value>{false});
    EXPECT_TRUE(stories.empty());
  }
}

TEST_F(ResultCardsTest, TheLevelUpCardStepsAndClosesTwice) {
  startCards();
  openBoardOn();
  LevelUpPopup* card = openLevelUp();
  ASSERT_NE(card, nullptr);
  // Takes card by reference, so after the reassignment further down it reads the second card and
  // not the first.
  auto alpha = [&card](const char* name) { return card->sceneFiller->getElement(name)->alpha; };
  EXPECT_EQ(textIn(*card, "nb_text_1"), "3");
  EXPECT_EQ(alpha("nb_text_1"), 1);
  EXPECT_EQ(alpha("nb_text_2"), 0);
  harness().advance(300);  // 600 ms: the banner is in
  EXPECT_EQ(card->sceneFiller->getGroup("banner_groupe")->alpha, 1);
  EXPECT_EQ(alpha("nb_text_2"), 0);
  EXPECT_FALSE(card->launched());
  harness().advance(900);  // 1500 ms: the new level with the stars
  EXPECT_EQ(alpha("nb_text_1"), 0);
  EXPECT_EQ(alpha("nb_text_2"), 1);
  EXPECT_TRUE(card->launched());
  int closes = 0;
  // Counts the calls after the tap: one by 50 ms, still one at 950 ms, and the second by 1350 ms.
  card->hideCallback = [&closes](const Values&) { ++closes; };
  ASSERT_TRUE(tapOn("continue_btn"));
  harness().advance(50);
  EXPECT_EQ(stories, std::vector<std::string>{"reach"});
  EXPECT_EQ(closes, 1) << "at once";
  harness().advance(900);
  EXPECT_EQ(closes, 1) << "the card stays a second";
  harness().advance(400);
  EXPECT_EQ(closes, 2) << "and again after the fade";

  // Closed before its steps: no new level, no stars.
  startCards();
  openBoardOn();
  card = openLevelUp();
  ASSERT_NE(card, nullptr);
  // Hidden 300 ms after opening, ahead of both steps, so this checks that a pending step does not
  // run on a card that is closing.
  card->hide();
  harness().advance(1150);  // past the new level's moment, before the card is gone
  EXPECT_FALSE(card->launched());
  EXPECT_EQ(alpha("nb_text_1"), 1);
}

TEST_F(ResultCardsTest, FitEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      SCOPED_TRACE(std::string(device.profile) + " " + language);
      startCards(device, language);
      openBoardOn("cancelled_2");
      // An ASSERT in here leaves only this lambda, not the test, so the other cards and devices
      // are still checked after a failure.
      auto check = [this](Popup* card, const std::vector<const char*>& names) {
        ASSERT_NE(card, nullptr);
        std::vector<std::pair<std::string, engine::Bounds>> parts;
        for (const char* name : names) {
          engine::DisplayObject* o = card->sceneFiller->getElement(name);
          ASSERT_NE(o, nullptr) << name;
          parts.emplace_back(name, o->contentBounds());
          if (auto* t = dynamic_cast<engine::Text*>(o)) {
            // None of the expected texts holds an underscore, so finding one means a raw key is on
            // show. This also covers the two user names, which therefore must not contain one.
            EXPECT_EQ(t->text().find('_'), std::string::npos) << name;
          }
        }
        for (const auto& [name, b] : parts) expectInside(b, screen(), name);
        for (std::size_t i = 0; i < parts.size(); ++i)
          for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(overlap(parts[i].second, parts[j].second)) << parts[i].first << " and " << parts[j].first;
      };
      check(openCard(), {"outcome", "title", "avatar_1", "avatar_2", "username_1", "username_2", "score_1", "score_2",
                         "details_btn", "share_fb_text", "share_fb_checkbox"});
      popups->closeCurrentPopup();
      harness().advance(400);
      LevelUpPopup* levelUp = openLevelUp();
      // Waits past the step to the new level. That is why nb_text_2 is in the list below and
      // nb_text_1, invisible by then, is not.
      harness().advance(2000);
      check(levelUp, {"title", "nb_text_2", "banner_text", "continue_btn", "share_fb_text", "share_fb_checkbox"});
      popups->closeCurrentPopup();
      // Longer than the 400 ms given to the end card, because the level-up card stays for a second
      // before it fades.
      harness().advance(1500);
      startCards(device, language);
      openBoardOn();
      ResumePopup* summary = openSummary();
      ASSERT_NE(summary, nullptr);
      std::vector<std::pair<std::string, engine::Bounds>> parts;
      for (const char* name : {"round_title", "category_title", "songs_label", "avatar_1", "avatar_2", "spotify_btn",
                               "itunes_btn", "continue_btn", "share_fb_text", "share_fb_checkbox"})
        parts.emplace_back(name, summary->sceneFiller->getElement(name)->contentBounds());
      // The five row backgrounds join the ten named parts, so a row that runs into a button or
      // into its neighbour is caught by the same 105 pairs.
      for (int i = 1; i <= 5; ++i)
        parts.emplace_back("row " + std::to_string(i), summary->grid()->getElement(i, "row_bg")->contentBounds());
      for (const auto& [name, b] : parts) expectInside(b, screen(), name);
      for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
          EXPECT_FALSE(overlap(parts[i].second, parts[j].second)) << parts[i].first << " and " << parts[j].first;
      EXPECT_EQ(textIn(*summary, "songs_label").find('_'), std::string::npos);
    }
  }
}

TEST_F(ResultCardsTest, LookAsCommitted) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    SCOPED_TRACE(suffix);
    startCards(device);
    openBoardOn();
    ResumePopup* summary = openSummary();
    ASSERT_NE(summary, nullptr);
    // Row 2 is brought into its playing state for the picture; without ending the download on the
    // next line it would be shown still loading.
    tapRow(*summary, 2);
    pendingLoads.back()(true);
    harness().advance(300);
    expectLooksAsCommitted("stats_end", std::string("resume_") + suffix);
    // Each card gets a new start, so the picture holds nothing left over from the one before.
    startCards(device);
    openBoardOn("cancelled_2");
    ASSERT_NE(openCard(), nullptr);
    harness().advance(300);
    expectLooksAsCommitted("stats_end", std::string("end_match_") + suffix);
    startCards(device);
    openBoardOn();
    ASSERT_NE(openLevelUp(), nullptr);
    // With the 300 ms spent opening, this is 1600 ms into the card, after the new level has
    // appeared.
    harness().advance(1300);
    expectLooksAsCommitted("stats_end", std::string("level_up_") + suffix);
  }
}

}  // namespace
}  // namespace vantrel::testing
