#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/promise.hpp"
#include "core/value.hpp"
#include "engine/scene/scene_library.hpp"
#include "scenes/menu_context.hpp"
#include "scenes/menu_scene_switch.hpp"

namespace vantrel {

class LoadingPopup;
class SceneFiller;
class TextfieldWidget;

// What the three sign-in forms ("login", "create_account", "password") share: the
// layout built once, the text fields (emptied at each showing, raised to the
// group's y_keyboard while one has the keyboard, the return key moving to the next
// and submitting from the last, hidden while a request runs), a tap on
// "background" or "logo" dropping the keyboard, the submit button (sound, cancel
// the warning, submit, let go), the loading overlay and the back key.
class MenuForm : public engine::Scene {
 public:
  static constexpr const char* kFieldGroup = "infosUserGroup";
  static constexpr int kNoInput = 1993;      // an empty required field
  static constexpr int kInvalidEmail = 125;  // an address that cannot be one

  ~MenuForm() override;

  void create(const engine::SceneEvent& event) override;
  void show(const engine::SceneEvent& event) override;
  void hide(const engine::SceneEvent& event) override;

  // The back key (and the header's back arrow).
  virtual void back() = 0;

  SceneFiller* filler() const { return filler_.get(); }
  LoadingPopup& overlay() { return *overlay_; }
  TextfieldWidget* field(const std::string& name) const;
  // The field's text as typed ("" when it is not built).
  std::string fieldText(const std::string& name) const;

 protected:
  struct Setup {
    const char* sceneName;
    const char* layout;
    std::vector<std::string> fields;  // in return-key order; the last one submits
    const char* overlayText;          // text key of the overlay, "" for none
    bool fieldsFollowTheScene;        // shown at each showing, hidden when the scene hides
  };
  MenuForm(MenuContext context, Setup setup);

  // Registers the form's own buttons, before the elements are built.
  virtual void registerControls() = 0;
  // Runs once the elements are built.
  virtual void built() {}
  virtual void submit() = 0;
  // Stops the running warning before a new submit.
  virtual void cancelWarning() = 0;
  // Phase "did" of a showing.
  virtual void shown() {}

  // A button that locks on click and submits the form.
  void registerSubmit(const std::string& button);
  // A plain button acting on release, after the button sound.
  void registerLink(const std::string& button, std::function<void()> action);
  void setFieldsShown(bool shown);
  void raiseFields();
  void lowerFields();
  void dropFocus();
  void goTo(const std::string& scene, const Value& effect = nullptr);
  // Runs fn unless the scene is gone; for callbacks that may come late.
  std::function<void(Deferred, const Values&)> guarded(std::function<void(const Values&)> fn);

  MenuContext context_;
  Setup setup_;
  std::unique_ptr<SceneFiller> filler_;
  std::unique_ptr<LoadingPopup> overlay_;
  MenuSceneSwitch switch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 private:
  void wireFields();
};

// Every space removed ("a b " -> "ab").
std::string withoutSpaces(const std::string& text);
// One "@" after a non-empty name, a dot in the domain not at its ends, no blank:
// the rule the backend itself applies.
bool plausibleEmail(const std::string& address);
// The error record of a check made before anything is sent.
Value localError(int code);

}  // namespace vantrel
