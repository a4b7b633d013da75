#include "scenes/categories/categories_factory.hpp"

#include <memory>

#include "app/services.hpp"
#include "core/file_utils.hpp"
#include "core/scenes.hpp"
#include "core/startup_views.hpp"
#include "engine/app.hpp"
#include "model/player.hpp"
#include "scenes/categories/choose_category.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

// The stand-in for a run without the game's player (a test of another screen).
std::unique_ptr<engine::Scene> standIn(Services& s, const char* name) {
  if (auto scene = s.scenes->fallbackScene(name)) return scene;
  return std::make_unique<NameScene>(name, s.app->display());
}

}  // namespace

void installCategories(Services& s, engine::Analytics& analytics) {
  // Read once, when the first category screen is made.
  auto countries = std::make_shared<std::shared_ptr<const Value>>();
  s.scenes->setFactory(ChooseCategory::kName, [&s, &analytics, countries]() -> std::unique_ptr<engine::Scene> {
    auto player = std::dynamic_pointer_cast<Player>(s.shell.player);
    if (!s.app) return nullptr;
    if (!player || !s.screens || !s.localStorage) return standIn(s, ChooseCategory::kName);
    if (!*countries)
      *countries = std::make_shared<const Value>(
          loadJSON(*s.files, "data/countries.json", engine::Folder::Resource).value_or(Value::object()));
    return std::make_unique<ChooseCategory>(ChooseCategory::Context{.ui = popupContextOf(s),
                                                                    .popups = popupManager(s.shell),
                                                                    .player = *player,
                                                                    .scenes = *s.scenes,
                                                                    .keys = s.keysManager.get(),
                                                                    .analytics = analytics,
                                                                    .abTester = s.abTester,
                                                                    .settings = *s.localStorage,
                                                                    .countries = *countries});
  });
}

}  // namespace vantrel
