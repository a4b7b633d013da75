#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/popup_connection_ui.hpp"
#include "core/file_utils.hpp"
#include "engine/media/recording_audio.hpp"
#include "engine/testing/fake_http.hpp"
#include "home_fixture.hpp"
#include "online/ab_tester.hpp"
#include "ui/widgets/special_button.hpp"

namespace vantrel::testing {

// The new-match screens over the home fixture's player, popups and fake backend,
// with an A/B-testing client over the documents folder. The popups other work
// builds are recorded by class.
class NewMatchFixture : public HomeFixture {
 protected:
  ~NewMatchFixture() override { stopNewMatch(); }

  void startNewMatch(const Device& device = kIphone5, const std::string& language = "en") {
    stopNewMatch();
    startHome(device, language);
    for (const char* name : {"UserSearchPopup", "SearchablePopup"}) {
      const std::string popup = name;
      PopupManager::registerClass(
          name, [this, popup](const PopupContext& c) { return std::make_shared<RecordingPopup>(c, opened[popup]); });
    }
    engine::App& app = harness().app();
    // The popups play sounds and previews: a manager made with the harness's audio.
    services_.audio = &app.audio();
    installPopupManager(services_);
    popups = popupManager(services_.shell);
    abTester_ = std::make_unique<ABTester>(app.loop(), app.http(), app.files(), config(), *services_.log,
                                           app.wallClock(), [] { return std::string("UTC"); });
    services_.abTester = abTester_.get();
    // Category icons: the generic cover stands in for the icon store's pictures.
    http().route("GET", "http://127.0.0.1:1337/files/playlists/*", [](const engine::HttpRequest&) {
      engine::HttpResponse r;
      std::ifstream file(kResources.locate("assets/generic/unknown_cover.png"), std::ios::binary);
      r.status = file ? 200 : 404;
      r.body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      return r;
    });
  }

  void stopNewMatch() {
    connection.reset();  // its overlay belongs to the popup manager
    stopHome();
    services_.audio = nullptr;
    services_.abTester = nullptr;
    abTester_.reset();
  }

  // An experiment that sets one attribute (its name screen_element_attribute).
  void giveExperiment(const std::string& attribute, const Value& value) {
    const Value list = Value::array({{{"name", "test"},
                                      {"active", true},
                                      {"goals", Value::array()},
                                      {"attributes", Value::array({{{"name", attribute}, {"value", value}}})}}});
    ASSERT_TRUE(saveJSON(harness().app().files(), list, ABTester::kExperimentsFile));
  }

  // The match record the backend gives a new match: round 1 waiting for its category.
  Value newMatch(const std::string& id) const { return matchRecord(id, 1, 1, 0, 0, "choose_playlist", 0, false); }

  // A backend failure of a cloud function whose error text holds the game server's code.
  void failFunction(const std::string& function, int code) {
    http().route("POST", "http://127.0.0.1:1337/parse/functions/" + function, [code](const engine::HttpRequest&) {
      engine::HttpResponse r;
      r.status = 400;
      r.body = Value{{"code", 141}, {"error", Value{{"code", code}, {"message", "refused"}}.dump()}}.dump();
      return r;
    });
  }

  // The bodies sent to a cloud function, in order.
  std::vector<Value> sentTo(const std::string& function) {
    std::vector<Value> bodies;
    for (const auto& r : http().requests())
      if (r.url.find("/functions/" + function) != std::string::npos) bodies.push_back(Value::parse(r.body));
    return bodies;
  }

  void addFriend(const std::string& id, const std::string& name, long long wins, long long level = 3) {
    auto added = std::make_shared<User>(user(id, name), &player->context());
    added->win = wins;
    added->level = level;
    player->friends.push_back(added);
  }

  SpecialButton* button(SceneFiller& filler, const std::string& name) {
    Element* e = filler.getElementClass(name);
    return e ? dynamic_cast<SpecialButton*>(e->widget.get()) : nullptr;
  }

  engine::RecordingAudio& audio() { return dynamic_cast<engine::RecordingAudio&>(harness().app().audio()); }

  // Whose scene is on: the name scene navigation switched to last.
  std::string current() { return scenes().currentScene(); }

  // The social step over the popup manager, as the game makes it (a test makes it).
  std::unique_ptr<PopupConnectionUi> connection;

 private:
  std::unique_ptr<ABTester> abTester_;
};

}  // namespace vantrel::testing
