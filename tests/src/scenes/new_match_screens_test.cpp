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
#include "new_match_fixture.hpp"
#include "scenes/new_game/new_game.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

class NewMatchScreens : public NewMatchFixture {
 protected:
  void start(const Device& device, const std::string& language) {
    ASSERT_TRUE(fs::exists(kResources.locate("assets/newgame/icn_random.png"))) << "build the vantrel_art target first";
    startNewMatch(device, language);
    markPlayedBefore();
  }
  void openScene(const std::string& name, const Value& params = nullptr) {
    ASSERT_TRUE(scenes().switchScene(name, 0, params));
    harness().advance(600);
  }

  engine::Bounds boundsOf(SceneFiller& filler, const std::string& name) {
    engine::DisplayObject* object = filler.getElement(name);
    if (!object) object = filler.getGroup(name);
    EXPECT_NE(object, nullptr) << name;
    return object ? object->contentBounds() : engine::Bounds{};
  }
  static void expectTranslated(SceneFiller& filler, const std::string& name) {
    auto* text = dynamic_cast<engine::Text*>(filler.getElement(name));
    ASSERT_NE(text, nullptr) << name;
    const std::string& t = text->text();
    EXPECT_FALSE(t.find('_') != std::string::npos && t.find(' ') == std::string::npos) << name << ": " << t;
  }
  // Each part drawn, on screen, clear of the others.
  void expectApart(SceneFiller& filler, const std::vector<std::string>& parts) {
    std::vector<engine::Bounds> bounds;
    for (const auto& part : parts) {
      bounds.push_back(boundsOf(filler, part));
      EXPECT_GT(bounds.back().width(), 0) << part << " is drawn";
      expectInside(bounds.back(), screen(), part);
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
      for (std::size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_FALSE(overlap(bounds[i], bounds[j])) << parts[i] << " and " << parts[j];
  }
  void expectTappable(SceneFiller& filler, const std::vector<std::string>& controls) {
    for (const auto& control : controls) {
      const engine::Bounds b = boundsOf(filler, control);
      EXPECT_GE(b.height(), 44 * scale() - 0.5) << control;
      EXPECT_GE(b.width(), 44 * scale() - 0.5) << control;
    }
  }
  double scale() { return field(screens().symbols(), "GAME_SCALE").get<double>(); }

  void giveFriends() {
    addFriend("f1", "Alice", 12, 7);
    addFriend("f2", "Bartholomew-Maximilian Long", 1, 2);
    addFriend("f3", "Chloé", 0, 1);
  }
  NewGame* newGame() { return dynamic_cast<NewGame*>(library().scene("new_game")); }
};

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
      expectApart(f, {"touchzone_back", "title", "BtnInviteFriendsTopbar"});
      expectApart(f, {"btnFacebook", "btnRandom", "btnRecherche", "friends_title", "invite_link"});
      for (const char* text : {"title", "card_title", "label_random", "sub_random", "label_facebook", "sub_facebook",
                               "friends_title", "invite_link"})
        expectTranslated(f, text);
      expectTappable(f, {"touchzone_back", "BtnInviteFriendsTopbar", "btnFacebook", "btnRandom", "btnRecherche",
                         "touchzone_invite", "invite_friends"});
      // The window of the page ends on the screen; rows keep their texts inside.
      auto* view = dynamic_cast<engine::ScrollView*>(f.getGroup(NewGame::kScroll));
      ASSERT_NE(view, nullptr);
      EXPECT_LE(view->y + view->viewHeight(), screen().yMax + 0.5);
      SpecialGrid& grid = *newGame()->friendsGrid();
      for (int row = 1; row <= grid.getNumberElements(); ++row) {
        SCOPED_TRACE(row);
        const engine::Bounds bg = grid.getElement(row, "row_bg")->contentBounds();
        for (const char* part : {"username", "wins", "avatar", "play_pill"})
          expectInside(grid.getElement(row, part)->contentBounds(), bg, part);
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
    harness().advance(600);
    expectLooksAsCommitted("new_match", std::string("new_game_") + suffix);
  }
}

}  // namespace
}  // namespace vantrel::testing
