#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../ui/ui_fixture.hpp"
#include "popups/popup_classes.hpp"
#include "ui/popup_manager.hpp"
#include "ui/widgets/widgets.hpp"

namespace vantrel::testing {

// A headless app with the popup manager installed in the shell.
class PopupFixture : public UiFixture {
protected:
  // resources: empty for a scratch folder the test writes into.
  void startPopups(const std::string& device = "iphone5", const std::filesystem::path& resources = {},
                   const Value& registry = Value()) {
    start(device, resources);
    installWidgets(widgetTypes());
    registerPopupClasses();
    if (!registry.is_null()) writeResource("data/popups.json", registry.dump());
    installPopupManager(services_);
    manager = popupManager();
    ASSERT_NE(manager, nullptr);
  }

  ~PopupFixture() override {
    services_.shell.popups.reset();
    services_.shell.splash.reset();
    manager = nullptr;
  }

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
