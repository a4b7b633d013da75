#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../ui/ui_fixture.hpp"
#include "core/display_settings.hpp"
#include "core/font_distributor.hpp"
#include "engine/app.hpp"
#include "popups/popup_classes.hpp"
#include "ui/popup/popup_manager.hpp"
#include "ui/widgets/widgets.hpp"

namespace vantrel::testing {

// A headless app with the popup manager installed in the shell.
class PopupFixture : public UiFixture {
 protected:
  // resources: empty for a scratch folder the test writes into.
  void startPopups(const std::string& device = "iphone5", const engine::ResourceFolders& resources = {},
                   const Value& registry = Value()) {
    stopPopups();
    start(device, resources);
    installPopups(registry);
  }

  // As startPopups, drawn as the game draws the device.
  void startAsTheGame(const std::string& device, const engine::ResourceFolders& resources, int outputWidth,
                      int outputHeight) {
    stopPopups();
    startAsTheGameDraws(device, resources, outputWidth, outputHeight);
    installPopups();
  }

  // Popups of an earlier start go before the app they were drawn in.
  void stopPopups() {
    services_.shell.popups.reset();
    services_.shell.splash.reset();
    manager = nullptr;
  }

  void installPopups(const Value& registry = Value()) {
    if (!services_.widgetTypes) services_.widgetTypes = std::make_shared<WidgetTypes>();
    installWidgets(*services_.widgetTypes);
    registerPopupClasses();
    if (!registry.is_null()) writeResource("data/popups.json", registry.dump());
    installPopupManager(services_);
    manager = popupManager(services_.shell);
    ASSERT_NE(manager, nullptr);
  }

  ~PopupFixture() override { stopPopups(); }

  // Records every answer that reaches an opener.
  struct Answers {
    std::vector<Values> calls;
    PopupHidden callback() {
      return [this](const Values& v) { calls.push_back(v); };
    }
  };

  PopupManager* manager = nullptr;
};

}  // namespace vantrel::testing
