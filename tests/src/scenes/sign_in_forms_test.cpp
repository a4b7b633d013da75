// The three sign-in forms through the harness with their real layouts: what they
// send, what they refuse to send, the error texts per form and code, the error
// animation, the keyboard handling of their fields and where they lead.
#include <map>

#include "engine/widgets/text_field.hpp"
#include "engine/widgets/text_input.hpp"
#include "menu_fixture.hpp"
#include "scenes/create_account.hpp"
#include "scenes/login.hpp"
#include "scenes/password.hpp"
#include "ui/widgets/paragraph.hpp"
#include "ui/widgets/textfield_widget.hpp"

namespace vantrel::testing {
namespace {

using Fields = std::map<std::string, std::string>;

// The form of a scene, its submit button and its fields.
struct Form {
  // Tests compare this pointer, not the text, to tell the forms apart; it works because the cases
  // copy the constants below.
  const char* scene;
  const char* submit;
};
constexpr Form kLogin{"login", "buttonLogin"};
constexpr Form kCreate{"create_account", "buttonCreateAccount"};
constexpr Form kPassword{"password", "buttonResetPwd"};

class SignInFormsTest : public MenuFixture {
 protected:
  MenuForm* form(const Form& f) { return scene<MenuForm>(f.scene); }
  // Null if the scene or the field is missing. The helpers below that use form(f) directly need
  // the scene to be open already.
  TextfieldWidget* input(const Form& f, const std::string& name) { return form(f) ? form(f)->field(name) : nullptr; }

  // Fields not named keep what they hold, which lets a test change just one of them. A failed
  // ASSERT leaves this helper only; the calling test goes on.
  void fill(const Form& f, const Fields& fields) {
    for (const auto& [name, text] : fields) {
      TextfieldWidget* field = input(f, name);
      ASSERT_NE(field, nullptr) << name;
      field->textField()->setText(text);
    }
  }
  // Runs the clock after the tap so that animations and a faked answer can finish.
  void submit(const Form& f, double settleMs = 600) {
    ASSERT_TRUE(tapShown(f.submit)) << f.submit;
    harness().advance(settleMs);
  }
  // The error line as the player reads it.
  std::string errorLine(const Form& f) {
    Element* line = form(f)->filler()->getElementClass("error_1");
    auto paragraph = line ? std::dynamic_pointer_cast<Paragraph>(line->widget) : nullptr;
    return paragraph ? paragraph->text() : "";
  }
  // A form hides its text fields by moving them sideways: the field's x then no longer matches its
  // widget's. Only the names in the map count here, the texts are ignored, and one missing or
  // moved field is enough for false.
  bool fieldsShown(const Form& f, const Fields& fields) {
    for (const auto& [name, text] : fields) {
      TextfieldWidget* field = input(f, name);
      if (!field || field->textField()->x != field->x()) return false;
    }
    return true;
  }
  engine::DisplayObject* element(const Form& f, const std::string& name) { return form(f)->filler()->getElement(name); }
  engine::Group* group(const Form& f, const std::string& name) { return form(f)->filler()->getGroup(name); }
  bool sentEvent(const std::string& id) const {
    return std::find(analytics.events.begin(), analytics.events.end(), id) != analytics.events.end();
  }
};

TEST_F(SignInFormsTest, EmptyOrBlankRequiredFieldsShowNoInputAndSendNothing) {
  struct Case {
    Form form;
    Fields fields;
  };
  // A name or a reset address of spaces alone counts as empty. The account form's e-mail may be
  // empty, so there it is the name or the password that is missing.
  const Case cases[] = {
      {kLogin, {{"fieldId", ""}, {"fieldPwd", "secret"}}},
      {kLogin, {{"fieldId", "   "}, {"fieldPwd", "secret"}}},
      {kLogin, {{"fieldId", "ann"}, {"fieldPwd", ""}}},
      {kCreate, {{"fieldId", ""}, {"fieldPwd", "secret"}, {"fieldMail", ""}}},
      {kCreate, {{"fieldId", "  "}, {"fieldPwd", "secret"}, {"fieldMail", "ann@example.com"}}},
      {kCreate, {{"fieldId", "ann"}, {"fieldPwd", ""}, {"fieldMail", ""}}},
      {kPassword, {{"fieldMail", ""}}},
      {kPassword, {{"fieldMail", "   "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form.scene) + " " + Value(c.fields).dump());
    startMenu();
    open(c.form.scene);
    fill(c.form, c.fields);
    submit(c.form);
    EXPECT_EQ(requestCount(), 0u) << "nothing is sent";
    EXPECT_EQ(errorLine(c.form), translated("error_no_input"));
    EXPECT_TRUE(fieldsShown(c.form, c.fields));
    EXPECT_FALSE(form(c.form)->overlay().active);
    EXPECT_EQ(scenes().currentScene(), c.form.scene);
  }
}

TEST_F(SignInFormsTest, RequestsCarryTheFieldsAsTheFormsShapeThem) {
  struct Case {
    const char* what;
    Form form;
    Fields fields;
    const char* path;
    Value body;  // without country and picture, which the account form adds
    const char* lands;
    bool emailEvent;
  };
  // Spaces go from the whole name, inside it too (" an n " becomes "ann"), and from around the
  // e-mail, while the password is sent as typed. An e-mail of one space counts as none: the body
  // has no email key and the e-mail event is not sent.
  const Case cases[] = {
      {"log-in: the name loses its spaces, the password keeps them",
       kLogin,
       {{"fieldId", " an n "}, {"fieldPwd", " se cret "}},
       "/login",
       Value{{"username", "ann"}, {"password", " se cret "}},
       "home",
       false},
      {"sign-up treats the password as the log-in does",
       kCreate,
       {{"fieldId", " ann "}, {"fieldPwd", " se cret "}, {"fieldMail", " ann@example.com "}},
       "/users",
       Value{{"username", "ann"}, {"password", " se cret "}, {"email", "ann@example.com"}},
       "home",
       true},
      {"sign-up without an e-mail sends none",
       kCreate,
       {{"fieldId", "ann"}, {"fieldPwd", "secret"}, {"fieldMail", " "}},
       "/users",
       Value{{"username", "ann"}, {"password", "secret"}},
       "home",
       false},
      {"password reset",
       kPassword,
       {{"fieldMail", " ann@example.com"}},
       "/requestPasswordReset",
       Value{{"email", "ann@example.com"}},
       "login",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startMenu();
    player->country = "FR";
    // The answer is in place before the submit. A reset returns an empty object, a log-in or
    // sign-up the id and token that must end up in the session file.
    answer(c.path, c.form.scene == kPassword.scene ? 200 : 201,
           c.form.scene == kPassword.scene ? Value::object() : Value{{"objectId", "u9"}, {"sessionToken", "r:new"}});
    open(c.form.scene);
    fill(c.form, c.fields);
    // tapShown instead of submit(), because the overlay has to be looked at before the clock runs
    // on and the answer is handled.
    ASSERT_TRUE(tapShown(c.form.submit));
    EXPECT_TRUE(form(c.form)->overlay().active) << "the overlay blocks the screen while the request runs";
    harness().advance(800);
    const auto bodies = sent(c.path);
    ASSERT_EQ(bodies.size(), 1u);
    Value expected = c.body;
    if (c.form.scene == kCreate.scene) {
      expected["country"] = "FR";
      expected["picture"] = player->profile->picture;
    }
    EXPECT_EQ(bodies[0], expected);
    EXPECT_EQ(scenes().currentScene(), c.lands);
    EXPECT_FALSE(form(c.form)->overlay().active);
    // Log-in and sign-up store a session; a reset signs nobody in and must leave no file.
    EXPECT_EQ(sessionFile().has_value(), c.form.scene != kPassword.scene);
    if (sessionFile()) {
      EXPECT_EQ(*sessionFile(), (Value{{"objectId", "u9"}, {"sessionToken", "r:new"}}));
    }
    EXPECT_EQ(sentEvent("Login:Sign in:Email"), c.emailEvent);
    EXPECT_EQ(sentEvent("Login:Sign in"), c.form.scene == kCreate.scene) << "each showing of the account form";
  }
}

TEST_F(SignInFormsTest, ErrorTextsPerFormAndCode) {
  struct Case {
    Form form;
    Fields fields;
    int status;  // 0: no answer reaches the client (no network)
    int code;    // of the backend's answer
    const char* key;
    // False where the form itself refuses the e-mail and asks nothing of the backend.
    bool sends = true;
  };
  const Fields login = {{"fieldId", "ann"}, {"fieldPwd", "secret"}};
  const Fields create = {{"fieldId", "ann"}, {"fieldPwd", "secret"}, {"fieldMail", ""}};
  const Fields mail = {{"fieldMail", "ann@example.com"}};
  // The same code reads differently per form: 141 is error_login_failed in the log-in,
  // error_unknown in the account form and error_request_password_failed in the reset.
  const Case cases[] = {
      {kLogin, login, 404, 101, "error_username_incorrect"},
      {kLogin, login, 400, 141, "error_login_failed"},
      {kLogin, login, 0, 0, "error_no_internet"},
      {kCreate, create, 400, 202, "error_username_taken"},
      {kCreate, create, 400, 141, "error_unknown"},
      {kCreate,
       {{"fieldId", "ann"}, {"fieldPwd", "secret"}, {"fieldMail", "ann@example"}},
       0,
       0,
       "error_invalid_email",
       false},
      {kPassword, mail, 0, 0, "error_no_internet"},
      {kPassword, mail, 400, 205, "error_request_password_no_user"},
      {kPassword, mail, 400, 204, "error_empty_email"},
      {kPassword, mail, 400, 141, "error_request_password_failed"},
      {kPassword, {{"fieldMail", "@example.com"}}, 0, 0, "error_invalid_email", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form.scene) + " " + std::to_string(c.code) + " " + c.key);
    startMenu();
    for (const char* path : {"/login", "/users", "/requestPasswordReset"}) {
      if (c.status) answer(path, c.status, {{"code", c.code}, {"error", "refused"}});
    }
    open(c.form.scene);
    fill(c.form, c.fields);
    submit(c.form, 800);
    EXPECT_EQ(requestCount(), c.sends ? 1u : 0u);
    EXPECT_EQ(errorLine(c.form), translated(c.key));
    EXPECT_EQ(scenes().currentScene(), c.form.scene);
    EXPECT_FALSE(form(c.form)->overlay().active);
    EXPECT_TRUE(fieldsShown(c.form, c.fields));
    for (const auto& [name, text] : c.fields) EXPECT_EQ(form(c.form)->fieldText(name), text) << "the typed text stays";
    EXPECT_FALSE(sessionFile());
    if (c.form.scene == kPassword.scene) {
      EXPECT_EQ(element(c.form, "instructionsPwd")->alpha, 0) << "the error takes the instructions' place";
      EXPECT_EQ(element(c.form, "warning_sign")->alpha, 1);
      EXPECT_EQ(form(c.form)->filler()->getElementClass("error_1")->widget->element()->alpha, 1);
    }
  }
}

TEST_F(SignInFormsTest, TheErrorLineFadesInPulsesFadesOutAndASubmitStopsOnlyThePulses) {
  // The first pass lets the animation run to its end, the second submits again at 700 ms, the peak
  // of the first pulse.
  for (const bool resubmit : {false, true}) {
    SCOPED_TRACE(resubmit);
    startMenu();
    // The second submit must neither fail nor finish: a new error would start the animation again
    // and spoil the samples, and a success would leave the scene.
    http->hang("POST", std::string(kBase) + "/login");
    open("login");
    ASSERT_TRUE(tapShown("buttonLogin"));  // empty fields: the error shows at once
    // The fade is on the group's alpha and the pulse on the sign's scale, so each can be checked
    // apart from the other.
    engine::Group* errors = group(kLogin, "error_group");
    engine::DisplayObject* sign = element(kLogin, "warning_sign");
    ASSERT_TRUE(errors && sign);
    // Fade in over 500 ms; pulses to 1.5 at 500 and 900 ms (200 ms each way); the sign
    // settles at 1300 ms; the group fades out from 1500 to 2000 ms.
    struct Sample {
      double at, alphaLow, alphaHigh, scaleLow, scaleHigh;
    };
    // At 250 ms the fade-in is half done, so alpha is near 0.5. 700 is the top of the first pulse
    // (500 + 200) and 1110 just past the top of the second (900 + 200). 1760 is 260 ms into the
    // 500 ms fade-out, leaving about 0.48. The ranges leave room for the frame the clock stops on.
    const Sample samples[] = {{250, 0.4, 0.6, 1, 1},  {520, 1, 1, 1, 1.1}, {700, 1, 1, 1.4, 1.5},  {910, 1, 1, 1, 1.1},
                              {1110, 1, 1, 1.4, 1.5}, {1490, 1, 1, 1, 1},  {1760, 0.4, 0.6, 1, 1}, {2100, 0, 0, 1, 1}};
    const double start = harness().loop().now();
    for (const Sample& s : samples) {
      // Steps to a point counted from start, not by the gap between samples, so an overrun in one
      // step does not carry into the next.
      harness().advance(start + s.at - harness().loop().now());
      SCOPED_TRACE(s.at);
      if (resubmit && s.at == 700) {
        // Both fields must be filled, or the form would refuse the submit and show a new error
        // instead of sending.
        fill(kLogin, {{"fieldId", "ann"}, {"fieldPwd", "secret"}});
        ASSERT_TRUE(tapShown("buttonLogin"));  // a request that never answers
      }
      // From the submit on the sign must be back at scale 1, even in the sample at 700 itself,
      // while alpha keeps to the table, fade-out included.
      const bool stopped = resubmit && s.at >= 700;
      EXPECT_GE(errors->alpha, s.alphaLow - 0.01);
      EXPECT_LE(errors->alpha, s.alphaHigh + 0.01);
      EXPECT_GE(sign->xScale, (stopped ? 1 : s.scaleLow) - 0.01);
      EXPECT_LE(sign->xScale, (stopped ? 1 : s.scaleHigh) + 0.01);
      EXPECT_DOUBLE_EQ(sign->xScale, sign->yScale);
    }
    // An undisturbed run still lists its three timers at 2100 ms, after the animation is over; a
    // submit empties the list. 0u makes the sum unsigned to match size().
    EXPECT_EQ(scene<Login>("login")->errors()->pulses().timers.size(), 0u + (resubmit ? 0 : 3));
  }
}

TEST_F(SignInFormsTest, AWrappedErrorMovesTheSignDownOnceAndAShortOneLeavesItThere) {
  startMenu();
  answer("/users", 400, {{"code", 203}, {"error", "taken"}});  // a text of two lines
  open("create_account");
  engine::DisplayObject* sign = element(kCreate, "warning_sign");
  const double top = sign->y;
  const double drop = field(*screens().findFrame("error_group", "createAccount"), "y_high_diff").get<double>();
  fill(kCreate, {{"fieldId", "ann"}, {"fieldPwd", "secret"}});
  // The drop is added once: the second long text must give top + drop, not top + 2 * drop, and the
  // short third text does not lift the sign back to top.
  const std::pair<bool, double> submits[] = {{true, top + drop}, {true, top + drop}, {false, top + drop}};
  for (const auto& [wrapped, y] : submits) {
    // An empty password is refused by the form itself, which gives the short text; the name typed
    // above stays and needs no refill.
    fill(kCreate, {{"fieldPwd", wrapped ? "secret" : ""}});
    // Longer than the 2000 ms an error is on screen, so each submit starts with the last one gone.
    submit(kCreate, 2500);
    EXPECT_EQ(errorLine(kCreate), translated(wrapped ? "error_mail_taken" : "error_no_input"));
    EXPECT_DOUBLE_EQ(sign->y, y);
  }
}

TEST_F(SignInFormsTest, FieldsRiseWithTheKeyboardAndTheReturnKeyWalksThroughThem) {
  startMenu();
  open("create_account");
  engine::TextInput& keyboard = harness().app().textInput();
  engine::Group* fields = group(kCreate, MenuForm::kFieldGroup);
  // The raised position comes from the layout, so the test follows a change to it; at rest the
  // group's y is 0.
  const double raised = field(*screens().findFrame(MenuForm::kFieldGroup, "createAccount"), "y_keyboard").get<double>();
  keyboard.setFocus(input(kCreate, "fieldId")->textField());
  harness().advance(300);
  EXPECT_DOUBLE_EQ(fields->y, raised);
  const char* order[] = {"fieldPwd", "fieldMail"};
  for (const char* next : order) {
    // submit() acts as the return key: from name to password to e-mail, each step moving the focus
    // without letting the fields sink.
    keyboard.submit();
    harness().advance(300);
    EXPECT_TRUE(input(kCreate, next)->textField()->hasFocus()) << next;
    EXPECT_DOUBLE_EQ(fields->y, raised) << "still up while a field has the keyboard";
  }
  keyboard.submit();  // from the e-mail: the form is sent (and refused: nothing typed)
  harness().advance(300);
  EXPECT_FALSE(keyboard.hasFocus());
  EXPECT_DOUBLE_EQ(fields->y, 0);
  EXPECT_EQ(errorLine(kCreate), translated("error_no_input"));

  // A tap beside the fields drops the keyboard.
  for (const std::string beside : {"logo", "background"}) {
    SCOPED_TRACE(beside);
    keyboard.setFocus(input(kCreate, "fieldMail")->textField());
    harness().advance(300);
    if (beside == "background")
      harness().tap(12, screen().yMax - 12);  // a corner clear of everything else
    else
      ASSERT_TRUE(tapShown(beside));
    harness().advance(300);
    EXPECT_FALSE(keyboard.hasFocus());
    EXPECT_DOUBLE_EQ(fields->y, 0);
  }
}

TEST_F(SignInFormsTest, FieldsAreEmptiedAtEachShowingAndHiddenWhileTheFormIsAway) {
  startMenu();
  // Keeps the reset request open, so the overlay is still up when the fields are looked at after
  // 300 ms.
  http->hang("POST", std::string(kBase) + "/requestPasswordReset");
  open("login");
  fill(kLogin, {{"fieldId", "ann"}, {"fieldPwd", "secret"}});
  ASSERT_TRUE(tapShown("buttonPwdForgotten"));
  harness().advance(600);
  ASSERT_EQ(scenes().currentScene(), "password");
  EXPECT_FALSE(fieldsShown(kLogin, {{"fieldId", ""}, {"fieldPwd", ""}})) << "moved away with their scene";
  fill(kPassword, {{"fieldMail", "ann@example.com"}});
  submit(kPassword, 300);
  EXPECT_FALSE(fieldsShown(kPassword, {{"fieldMail", ""}})) << "out of the overlay's way";
  scenes().switchScene("login", "slideRight");
  harness().advance(600);
  EXPECT_EQ(form(kLogin)->fieldText("fieldId"), "");
  EXPECT_EQ(form(kLogin)->fieldText("fieldPwd"), "");
  EXPECT_TRUE(fieldsShown(kLogin, {{"fieldId", ""}, {"fieldPwd", ""}}));
}

TEST_F(SignInFormsTest, LinksBackKeysAndBackArrowsLeadWhereTheFormsSay) {
  struct Case {
    Form form;
    const char* control;  // "back": the back key
    const char* lands;
    bool backEvent;
  };
  // buttonAlreadyRegistered exists in two forms and leads to different places: the menu from the
  // account form, the log-in from the password form. Each way back from the account form sends the
  // back event; the other two forms send none.
  const Case cases[] = {
      {kLogin, "back", "menu", false},
      {kLogin, "buttonBack", "menu", false},
      {kLogin, "buttonPwdForgotten", "password", false},
      {kLogin, "buttonNoAccount", "create_account", false},
      {kCreate, "back", "menu", true},
      {kCreate, "buttonBack", "menu", true},
      {kCreate, "buttonAlreadyRegistered", "menu", true},
      {kPassword, "back", "menu", false},
      {kPassword, "buttonBack", "menu", false},
      {kPassword, "buttonAlreadyRegistered", "login", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form.scene) + " " + c.control);
    startMenu();
    open(c.form.scene);
    // As std::string, so the texts are compared and not the pointers.
    if (std::string(c.control) == "back")
      services_.keysManager->onBackKey();
    else
      ASSERT_TRUE(tapShown(c.control));
    harness().advance(600);
    EXPECT_EQ(scenes().currentScene(), c.lands);
    EXPECT_EQ(sentEvent("Login:Sign in:Back"), c.backEvent);
    EXPECT_EQ(requestCount(), 0u);
  }
}

}  // namespace
}  // namespace vantrel::testing
