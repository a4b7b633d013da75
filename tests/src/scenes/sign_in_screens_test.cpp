// The start menu and the sign-in forms as a player sees them: on every device
// class and in both languages nothing leaves the screen or covers another part,
// no text is a raw key, every control is big enough to tap and the error lines
// fit; on two device classes the screens are compared with committed pictures
// (regenerate with VANTREL_UPDATE_GOLDEN=1 after a deliberate change of the
// layouts, the texts or the art, and look at every picture).
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/display/text.hpp"
#include "engine/testing/golden.hpp"
#include "engine/widgets/push_button.hpp"
#include "engine/widgets/text_field.hpp"
#include "menu_fixture.hpp"
#include "scenes/create_account.hpp"
#include "scenes/login.hpp"
#include "scenes/menu.hpp"
#include "scenes/password.hpp"
#include "ui/widgets/textfield_widget.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

struct Screen {
  const char* scene;
  std::vector<std::string> parts;     // drawn parts that must not cover one another
  std::vector<std::string> controls;  // what a player taps
  const char* longError;              // a text of two lines shown in the error line ("" for none)
  const char* submit;
};

const Screen kScreens[] = {
    {"menu",
     {"title", "logo", "tagline", "buttonConnectFb", "buttonCreateAccount", "buttonAlreadyRegistered", "mascot",
      "bubble"},
     {"buttonConnectFb", "buttonCreateAccount", "buttonAlreadyRegistered", "replay_touchzone"},
     "",
     ""},
    {"login",
     {"title", "buttonBack", "logo", "fieldId_bg", "fieldPwd_bg", "buttonLogin", "buttonPwdForgotten",
      "buttonNoAccount"},
     {"buttonBack", "fieldId", "fieldPwd", "buttonLogin", "buttonPwdForgotten", "buttonNoAccount"},
     "error_facebook_account_already_used",
     "buttonLogin"},
    {"create_account",
     {"title", "buttonBack", "logo", "fieldId_bg", "fieldPwd_bg", "fieldMail_bg", "buttonCreateAccount",
      "buttonAlreadyRegistered"},
     {"buttonBack", "fieldId", "fieldPwd", "fieldMail", "buttonCreateAccount", "buttonAlreadyRegistered"},
     "error_facebook_account_already_used",
     "buttonCreateAccount"},
    {"password",
     {"title", "buttonBack", "logo", "instructionsPwd", "fieldMail_bg", "buttonResetPwd", "buttonAlreadyRegistered"},
     {"buttonBack", "fieldMail", "buttonResetPwd", "buttonAlreadyRegistered"},
     "error_request_password_no_user",
     "buttonResetPwd"},
};

class SignInScreens : public MenuFixture {
 protected:
  void startOn(const Device& device, const std::string& language = "en") {
    // The pictures are build products: without them the screens would draw nothing there.
    ASSERT_TRUE(fs::exists(kResources.locate("assets/menu/illu_menu.png"))) << "build the vantrel_art target first";
    startMenu(device, language);
    const auto dictionary = engine::readJsonFile(fs::path(VANTREL_SOURCE_DIR) / "res/data/strings/strings_en.json");
    ASSERT_TRUE(dictionary);
    keys_.clear();
    for (const auto& [key, text] : dictionary->items()) keys_.insert(key);
  }

  // A showing at rest: the menu keeps its bubble without bouncing.
  void showScreen(const Screen& s) {
    const bool menu = std::string(s.scene) == "menu";
    ASSERT_TRUE(scenes().switchScene(s.scene, 0, menu ? Value{{"tuto", false}} : Value()));
    harness().advance(600);
    ASSERT_EQ(library().currentSceneName(), s.scene);
  }
  SceneFiller& filler(const Screen& s) {
    if (std::string(s.scene) == "menu") return *scene<Menu>("menu")->filler();
    return *scene<MenuForm>(s.scene)->filler();
  }
  engine::Bounds boundsOf(const Screen& s, const std::string& name) {
    engine::DisplayObject* object = filler(s).getElement(name);
    if (!object) object = filler(s).getGroup(name);
    EXPECT_NE(object, nullptr) << name;
    return object ? object->contentBounds() : engine::Bounds{};
  }
  // The error line with a long text, as the form shows it once faded in.
  void showLongError(const Screen& s) {
    if (std::string(s.scene) == "password") {
      fill(s, "fieldMail", "ann@example.com");
      answer("/requestPasswordReset", 400, {{"code", 205}, {"error", "no user"}});
      ASSERT_TRUE(tapShown(s.submit));
      harness().advance(1400);  // past the pulses
      return;
    }
    MenuErrorAnimation* errors = std::string(s.scene) == "login" ? scene<Login>("login")->errors()
                                                                 : scene<CreateAccount>("create_account")->errors();
    errors->anim(s.longError);
    harness().advance(MenuErrorAnimation::kFadeMs + 20);
  }
  void fill(const Screen& s, const std::string& name, const std::string& text) {
    scene<MenuForm>(s.scene)->field(name)->textField()->setText(text);
  }

  static void collectTexts(const engine::DisplayObject& object, std::vector<const engine::Text*>& out) {
    if (const auto* text = dynamic_cast<const engine::Text*>(&object)) out.push_back(text);
    if (const auto* group = dynamic_cast<const engine::Group*>(&object)) {
      for (const auto& child : group->children()) collectTexts(*child, out);
    }
  }
  void expectNoRawKey(const Screen& s) {
    std::vector<const engine::Text*> texts;
    collectTexts(*library().scene(s.scene)->view, texts);
    EXPECT_FALSE(texts.empty());
    for (const engine::Text* text : texts) EXPECT_EQ(keys_.count(text->text()), 0u) << text->text();
    for (const auto& [name, element] : filler(s).elements) {
      if (auto* input = dynamic_cast<TextfieldWidget*>(element.widget.get())) {
        EXPECT_EQ(keys_.count(input->textField()->placeholder()), 0u) << name;
        EXPECT_FALSE(input->textField()->placeholder().empty()) << name;
      }
    }
  }

  std::set<std::string> keys_;
};

TEST_F(SignInScreens, EveryScreenFitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      startOn(device, language);
      const double scale = field(screens().symbols(), "GAME_SCALE").get<double>();
      for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::string(device.profile) + " " + language + " " + s.scene);
        showScreen(s);
        std::vector<engine::Bounds> bounds;
        for (const auto& part : s.parts) {
          bounds.push_back(boundsOf(s, part));
          EXPECT_GT(bounds.back().width(), 0) << part << " is drawn";
          expectInside(bounds.back(), screen(), part);
        }
        for (std::size_t i = 0; i < s.parts.size(); ++i) {
          for (std::size_t j = i + 1; j < s.parts.size(); ++j) {
            EXPECT_FALSE(overlap(bounds[i], bounds[j])) << s.parts[i] << " and " << s.parts[j];
          }
        }
        for (const auto& control : s.controls) {
          const engine::Bounds b = boundsOf(s, control);
          EXPECT_GE(b.height(), 44 * scale - 0.5) << control;
          EXPECT_GE(b.width(), 44 * scale - 0.5) << control;
          expectInside(b, screen(), control);
          // A label stays on its button.
          if (auto* button = dynamic_cast<engine::PushButton*>(filler(s).getElement(control))) {
            if (engine::Text* label = button->labelText(); label && !label->text().empty())
              expectInside(label->contentBounds(), b, control + " label");
          }
        }
        expectNoRawKey(s);
        expectInside(boundsOf(s, "title"), boundsOf(s, std::string(s.scene) == "menu" ? "band" : "band"), "title");
        if (std::string(s.scene) == "menu") {
          expectInside(boundsOf(s, "icon_facebook"), boundsOf(s, "buttonConnectFb"), "the icon on its button");
          EXPECT_FALSE(overlap(
              boundsOf(s, "icon_facebook"),
              dynamic_cast<engine::PushButton*>(filler(s).getElement("buttonConnectFb"))->labelText()->contentBounds()))
              << "the icon beside the label";
          expectInside(boundsOf(s, "bubble_text"), boundsOf(s, "bubble"), "the bubble's text");
          // The whole bounce stays clear of the button above it.
          const Value& frame = *screens().findFrame(Menu::kBubbleGroup, "menu");
          engine::Bounds lowest = boundsOf(s, "bubble");
          const double travel = (field(frame, "y_down").get<double>() - field(frame, "y").get<double>());
          lowest.yMax += travel;
          expectInside(lowest, screen(), "the bubble at its lowest");
          expectInside(boundsOf(s, "mascot"), boundsOf(s, "replay_touchzone"), "the replay zone covers the mascot");
          continue;
        }
        // The error line, with a text of two lines, stays between the fields and the button.
        showLongError(s);
        const engine::Bounds line =
            std::string(s.scene) == "password" ? boundsOf(s, "error_1") : boundsOf(s, "error_group");
        expectInside(line, screen(), "error line");
        EXPECT_FALSE(overlap(line, boundsOf(s, s.submit))) << "error line and button";
        for (const auto& part : s.parts) {
          if (part.find("_bg") != std::string::npos) {
            EXPECT_FALSE(overlap(line, boundsOf(s, part))) << part;
          }
        }
        expectNoRawKey(s);
      }
    }
  }
}

TEST_F(SignInScreens, ScreensLookAsCommittedOnAPhoneAndATablet) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    startOn(device);
    for (const Screen& s : kScreens) {
      const std::string name = std::string(s.scene) + "_" + suffix;
      SCOPED_TRACE(name);
      showScreen(s);
      expectLooksAsCommitted("sign_in", name);
    }
    // The password form with its warning, once the sign has stopped pulsing.
    showScreen(kScreens[3]);
    showLongError(kScreens[3]);
    expectLooksAsCommitted("sign_in", std::string("password_error_") + suffix);
  }
}

}  // namespace
}  // namespace vantrel::testing
