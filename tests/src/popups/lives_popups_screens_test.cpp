// The lives popups on every device class in both languages: the card on the
// screen, its parts on the card and apart, no text left as its key; and as a
// player sees them on a phone and a tablet, compared with committed pictures
// (regenerate with VANTREL_UPDATE_GOLDEN=1 after a deliberate change).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/testing/golden.hpp"
#include "lives_fixture.hpp"
#include "popups/accept_lives_popup.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

// Used as the picture of the gift's sender, so that the gift row has an avatar to draw.
constexpr const char* kAvatarCode = "1;1,5;11,7;1,1;3,3;1,2;1,3;1,8;1,1;1,1;1,1;7,1;1,9";

// Adds what is needed to judge a drawn card: a check that the art is there, a screen beneath the
// popup, data for four cards, and ways to measure and compare what is shown.
class LivesPopupScreens : public LivesFixture {
 protected:
  void startOn(const Device& device, const std::string& language = "en") {
    // Checked before the start, so that absent art is reported by name instead of as a puzzling
    // difference in layout or picture.
    for (const char* picture : {"assets/popups/lives/card_list.png", "assets/popups/lives/illu_lives_timer.png"}) {
      ASSERT_TRUE(fs::exists(gameResources().locate(picture)))
          << picture << " is missing: build the vantrel_art target first";
    }
    startLives(device, language);
    drawScreenBelow();
  }

  // A plain screen under the popup, so that its backdrop shows as in the game.
  void drawScreenBelow() {
    // Needs a started game, as the sizes come from its config and layout symbols. A rect is placed
    // by its centre: a bar of height 40 sits at y 20 to begin at the top edge. Both rects are made
    // before a popup opens, so they stay beneath it.
    engine::Display& display = harness().display();
    const double w = field(config(), "width").get<double>(), h = field(config(), "height").get<double>();
    display.newRect(nullptr, w / 2, h / 2, w, h)->setFillColor(0.96, 0.95, 0.92);
    const double bar = field(screens().symbols(), "HOME_TOPBAR_HEIGHT").get<double>();
    display.newRect(nullptr, w / 2, bar / 2, w, bar)->setFillColor(0.16, 0.35, 0.6);
  }

  // texts and keys run in parallel: the element texts[i] must show the words of keys[i], so both
  // lists need the same length. controls names the elements a player taps, which also have a least
  // width to keep.
  struct PopupCase {
    const char* name;
    Value data;
    std::vector<const char*> texts;  // text elements, each with its text key
    std::vector<const char*> keys;
    std::vector<const char*> controls;
  };
  std::vector<PopupCase> popups() const {
    // One gift and one social friend make two rows, the number the row checks count on. The long
    // names try the width of the cells.
    const Value gifts = {{"gifts",
                          {{{"objectId", "g1"},
                            {"userFrom",
                             {{"objectId", "u1"},
                              {"facebookId", "201"},
                              {"picture", kAvatarCode},
                              {"displayName", "Charlotte-Amélie Dubois-Martin"}}}}}},
                         {"facebookUsers", {{{"id", "301"}, {"name", "Maximilian Oberhuber"}}}},
                         {"playerGifts", Value::array()}};
    return {
        {"get_lives",
         Value::object(),
         {"title", "next_lives", "description"},
         {"get_lives_title", "next_lives", "ask_lives_description"},
         {"facebook_btn", "close_btn"}},
        {"unlimited_lives_popup",
         Value::object(),
         {"title", "description"},
         {"unlimited_lives_title", "unlimited_lives_description"},
         {"btn_ok", "close_btn"}},
        {"connection",
         Value::object(),
         {"title", "description"},
         {"connection_title", "connection_description"},
         {"facebook_btn", "close_btn"}},
        {"accept_lives", gifts, {"title"}, {"accept_lives_title"}, {"accept_all", "close_btn"}},
    };
  }

  // Looks among the elements first, then among the groups, since a part of the card may be either.
  // An unknown name fails the test without stopping it and yields default bounds.
  engine::Bounds boundsOf(Popup& popup, const std::string& name) {
    engine::DisplayObject* object = popup.sceneFiller->getElement(name);
    if (!object) object = popup.sceneFiller->getGroup(name);
    EXPECT_NE(object, nullptr) << name;
    return object ? object->contentBounds() : engine::Bounds{};
  }

  // Boxes overlap only when they share more than half a unit in both directions, so touching or
  // rounded edges pass. If a ends at x 10, a b starting at 9.6 is clear of it, while one starting
  // at 9.4 overlaps if the y ranges do too.
  static bool overlap(const engine::Bounds& a, const engine::Bounds& b) {
    return a.xMin < b.xMax - 0.5 && b.xMin < a.xMax - 0.5 && a.yMin < b.yMax - 0.5 && b.yMin < a.yMax - 0.5;
  }

  // An empty string from the comparison means that the pictures match; otherwise the text says how
  // they differ and becomes the failure message.
  void expectLooksAsCommitted(const std::string& name) {
    const fs::path shot = harness().temporary() / (name + ".png");
    ASSERT_TRUE(harness().screenshot(shot));
    const std::string difference =
        engine::testing::compareWithGolden(shot, fs::path(VANTREL_FIXTURES_DIR) / "golden" / "lives" / (name + ".png"),
                                           fs::temp_directory_path() / ("vantrel-lives-" + name + ".png"));
    EXPECT_TRUE(difference.empty()) << difference;
  }

  // Draws every row of the gifts list now.
  void renderRows(Popup& popup) {
    // The cast holds only for the accept_lives card, so callers compare the case name before they
    // come here.
    TableList* list = static_cast<AcceptLivesPopup&>(popup).list();
    ASSERT_TRUE(list && list->tableView());
    list->tableView()->reloadData();
    harness().advance(20);
  }
};

// Five devices, two languages and four cards make 40 rounds. Each starts the game anew, so no
// popup or answer carries over.
TEST_F(LivesPopupScreens, CardsFitEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      for (const PopupCase& c : popups()) {
        SCOPED_TRACE(std::string(device.profile) + " " + language + " " + c.name);
        startOn(device, language);
        // Must follow startOn, which makes a new player; lives given earlier would go with the old
        // one.
        giveLives(1, 3, 245);
        auto popup = open(c.name, c.data);
        ASSERT_NE(popup, nullptr);
        const engine::Bounds card = boundsOf(*popup, "card");
        expectInside(card, screen(), "card");
        std::vector<std::pair<std::string, engine::Bounds>> parts;
        for (const char* control : c.controls) parts.emplace_back(control, boundsOf(*popup, control));
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
          engine::Text* t = text(*popup, c.texts[i]);
          ASSERT_NE(t, nullptr) << c.texts[i];
          EXPECT_NE(t->text(), c.keys[i]) << "a raw key";
          EXPECT_EQ(t->text(), words(c.keys[i]));
          parts.emplace_back(c.texts[i], t->contentBounds());
        }
        // The timer's texts are the countdown itself and have no key to compare, so only their
        // places are checked.
        if (std::string(c.name) == "get_lives")
          for (const char* timer : {"timerMinutes", "timerDeuxPoints", "timerSeconds"})
            parts.emplace_back(timer, boundsOf(*popup, timer));
        for (const auto& [name, bounds] : parts) expectInside(bounds, card, name);
        // Starting j at i + 1 takes each pair once and never a part with itself. get_lives has 8
        // parts here, which gives 28 pairs.
        for (std::size_t i = 0; i < parts.size(); ++i)
          for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(overlap(parts[i].second, parts[j].second)) << parts[i].first << " / " << parts[j].first;
        for (const char* control : c.controls) {
          const engine::Bounds b = boundsOf(*popup, control);
          EXPECT_GE(b.xMax - b.xMin, 28) << control << " is too small to tap";
        }
        // The zone may end at most 40 units above the card's top and half a unit below it: for a
        // card starting at y 100, anywhere from 60 to 100.5.
        const engine::Bounds zone = boundsOf(*popup, "touchzone_close");
        EXPECT_LE(zone.yMax, card.yMin + 0.5) << "the close zone must not take taps meant for the card";
        EXPECT_GE(zone.yMax, card.yMin - 40) << "the close zone reaches the card";

        if (std::string(c.name) == "accept_lives") {
          renderRows(*popup);
          const engine::Bounds listArea = boundsOf(*popup, "accept_list_group");
          const engine::Bounds button = boundsOf(*popup, "accept_all");
          TableList* list = static_cast<AcceptLivesPopup&>(*popup).list();
          // Rows count from 1: the gift comes first, then the friend.
          for (int row = 1; row <= 2; ++row) {
            SceneFiller* filler = list->itemFiller(row);
            ASSERT_NE(filler, nullptr) << row;
            std::vector<std::pair<std::string, engine::Bounds>> cells;
            // The order matters: the overlap loop goes by index over the first four names and
            // leaves out row_button, because the label is meant to lie on it.
            for (const char* name : {"avatar", "username", "bottom_text", "button_label", "row_button"}) {
              engine::DisplayObject* o = filler->getElement(name);
              ASSERT_NE(o, nullptr) << name;
              cells.emplace_back(name, o->contentBounds());
              expectInside(o->contentBounds(), card, name);
              EXPECT_LE(o->contentBounds().yMax, button.yMin) << name << " runs into the button";
            }
            for (std::size_t i = 0; i < 3; ++i)
              for (std::size_t j = i + 1; j < 4; ++j)
                EXPECT_FALSE(overlap(cells[i].second, cells[j].second)) << cells[i].first << " / " << cells[j].first;
            auto* label = dynamic_cast<engine::Text*>(filler->getElement("button_label"));
            ASSERT_NE(label, nullptr);
            const engine::Bounds face = filler->getElement("row_button")->contentBounds();
            expectInside(label->contentBounds(), face, "the row's button label");
          }
          EXPECT_LE(listArea.yMin, card.yMax);
        }
      }
    }
  }
}

TEST_F(LivesPopupScreens, LookAsCommittedOnAPhoneAndATablet) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    for (const PopupCase& c : popups()) {
      SCOPED_TRACE(std::string(c.name) + " " + suffix);
      startOn(device);
      giveLives(1, 3, 245);
      auto popup = open(c.name, c.data);
      ASSERT_NE(popup, nullptr);
      if (std::string(c.name) == "accept_lives") {
        harness().advance(1200);  // the avatar's picture is drawn from its layers
        // Drawn again only after the wait, so that the shot shows the row with its finished
        // avatar.
        renderRows(*popup);
      }
      expectLooksAsCommitted(std::string(c.name) + "_" + suffix);
    }
  }
}

// With 3 of 3 lives and no life pending, the card has a look of its own that the test above, at 1
// of 3, never reaches.
TEST_F(LivesPopupScreens, FullLivesLookAsCommitted) {
  startOn(kIphone5);
  giveLives(3, 3, -1);
  ASSERT_NE(open("get_lives"), nullptr);
  expectLooksAsCommitted("get_lives_full_iphone5");
}

}  // namespace
}  // namespace vantrel::testing
