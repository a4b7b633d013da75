#include "scenes/scene_factories.hpp"

#include <memory>

#include "app/services.hpp"
#include "core/scenes.hpp"
#include "engine/app.hpp"
#include "scenes/categories/categories_factory.hpp"
#include "scenes/create_account.hpp"
#include "scenes/home/home_factory.hpp"
#include "scenes/login.hpp"
#include "scenes/menu.hpp"
#include "scenes/new_game/new_game_factory.hpp"
#include "scenes/password.hpp"
#include "scenes/quiz/quiz_factories.hpp"
#include "scenes/stats_end/stats_end_factory.hpp"
#include "scenes/tutorial.hpp"
#include "ui/layout/screens.hpp"

namespace vantrel {

void installScenes(Services& s, engine::Analytics& analytics) {
  Scenes& scenes = *s.scenes;
  if (s.screens) {
    std::weak_ptr<Scenes> navigation = s.scenes;
    s.screens->currentSceneModule = [navigation] {
      auto current = navigation.lock();
      return current ? current->modulePath(current->currentScene()) : std::string();
    };
  }

  // One entry per screen with a class of its own.
  scenes.setFactory(Tutorial::kName, [&s, &analytics] {
    return std::make_unique<Tutorial>(
        Tutorial::Context{uiContextOf(s), *s.files, *s.localStorage, *s.scenes, analytics});
  });
  // The start menu and the sign-in forms, on one context.
  scenes.setFactory(Menu::kName, [&s, &analytics] { return std::make_unique<Menu>(menuContextOf(s, analytics)); });
  scenes.setFactory(Login::kName, [&s, &analytics] { return std::make_unique<Login>(menuContextOf(s, analytics)); });
  scenes.setFactory(CreateAccount::kName,
                    [&s, &analytics] { return std::make_unique<CreateAccount>(menuContextOf(s, analytics)); });
  scenes.setFactory(Password::kName,
                    [&s, &analytics] { return std::make_unique<Password>(menuContextOf(s, analytics)); });
  // The round's screens: the countdown (and, as they come, the set-up and the quiz).
  installQuizScenes(s);
  installHome(s, analytics);
  // The match board.
  installStatsEnd(s, analytics);
  // The new-match flow: the opponent choice and the category choice with its priced categories.
  installNewGame(s, analytics);
  installCategories(s, analytics);
}

}  // namespace vantrel
