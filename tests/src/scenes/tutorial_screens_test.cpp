// The tutorial's pages as a player sees them: on every device class and in both
// languages nothing is clipped, overlapping or left as a raw text key, and the
// controls are big enough to tap; on two device classes the pages are compared
// with committed pictures (regenerate with VANTREL_UPDATE_GOLDEN=1 after a
// deliberate change of the layouts, the texts or the art).
#include <filesystem>
#include <string>
#include <vector>

#include "engine/display/text.hpp"
#include "engine/testing/golden.hpp"
#include "scene_fixture.hpp"
#include "scenes/tutorial.hpp"
#include "ui/layout/scene_filler.hpp"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

class TutorialScreens : public SceneFixture {
 protected:
  void startOn(const Device& device, const std::string& language = "en") {
    // The pictures are build products: without them the pages would draw nothing there.
    ASSERT_TRUE(fs::exists(kResources.locate("assets/tutorial/mascot.png"))) << "build the vantrel_art target first";
    startScenes(device, language);
    ASSERT_TRUE(scenes().switchScene("tutorial", 0, Value{{"stepTuto", 1}}));
    harness().advance(20);
    tutorial_ = dynamic_cast<Tutorial*>(library().scene("tutorial"));
    ASSERT_NE(tutorial_, nullptr);
  }

  // The page built with its pulse at rest.
  void showPage(int page) {
    tutorial_->switchEcranTuto(page);
    harness().advance(800);
    ASSERT_EQ(tutorial_->currentPage(), page);
    ASSERT_NE(tutorial_->filler(), nullptr);
  }

  engine::Bounds boundsOf(const std::string& name) {
    SceneFiller& filler = *tutorial_->filler();
    engine::DisplayObject* object = filler.getElement(name);
    if (!object) object = filler.getGroup(name);
    EXPECT_NE(object, nullptr) << name;
    return object ? object->contentBounds() : engine::Bounds{};
  }

  Tutorial* tutorial_ = nullptr;
};

TEST_F(TutorialScreens, EveryPageFitsEveryDeviceInBothLanguages) {
  for (const Device& device : kDevices) {
    for (const char* language : {"en", "fr"}) {
      startOn(device, language);
      for (int page = 1; page <= Tutorial::kPages; ++page) {
        SCOPED_TRACE(std::string(device.profile) + " " + language + " page " + std::to_string(page));
        showPage(page);
        const bool first = page == 1;
        const std::string bubbleName = first ? "bubble" : "bulle";
        // The parts a player reads and taps, which must neither leave the screen nor cover each other.
        std::vector<std::string> parts = {"title", "illustration", bubbleName, "mascot"};
        if (first) {
          parts.insert(parts.end(), {"begin_btn", "skip_text"});
        } else {
          parts.insert(parts.end(), {"dot_1", "dot_5", "hint"});
        }
        std::vector<engine::Bounds> bounds;
        for (const auto& part : parts) {
          bounds.push_back(boundsOf(part));
          EXPECT_GT(bounds.back().width(), 0) << part << " is drawn";
          expectInside(bounds.back(), screen(), part);
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
          for (std::size_t j = i + 1; j < parts.size(); ++j) {
            EXPECT_FALSE(overlap(bounds[i], bounds[j])) << parts[i] << " and " << parts[j];
          }
        }
        // The speech stays inside its bubble, clear of the rounded edge; the title on the blue band.
        engine::Bounds inside = boundsOf(bubbleName);
        const double margin = 6 * field(screens().symbols(), "GAME_SCALE").get<double>();
        inside = {inside.xMin + margin, inside.yMin + margin, inside.xMax - margin, inside.yMax - margin};
        expectInside(boundsOf("bubble_text"), inside, "bubble_text");
        expectInside(boundsOf("title"), boundsOf("band"), "title");
        expectInside(boundsOf("illustration"), boundsOf("band"), "illustration");
        // Every text is translated.
        for (const char* text : {"title", "bubble_text", first ? "skip_text" : "hint"}) {
          auto* label = dynamic_cast<engine::Text*>(tutorial_->filler()->getElement(text));
          ASSERT_NE(label, nullptr) << text;
          EXPECT_EQ(label->text().rfind("tuto_", 0), std::string::npos) << label->text();
        }
        // Touch targets of at least 44 points.
        const double scale = field(screens().symbols(), "GAME_SCALE").get<double>();
        for (const char* control : {first ? "begin_btn" : "bulle", first ? "pass_touchzone" : "screen"}) {
          const engine::Bounds b = boundsOf(control);
          EXPECT_GE(b.height(), 44 * scale - 0.5) << control;
          EXPECT_GE(b.width(), 44 * scale - 0.5) << control;
        }
        if (first) expectInside(boundsOf("skip_text"), boundsOf("pass_touchzone"), "the skip zone covers its text");
      }
    }
  }
}

TEST_F(TutorialScreens, PagesLookAsCommittedOnAPhoneAndATablet) {
  for (const auto& [suffix, device] : {std::pair{"iphone5", kIphone5}, std::pair{"ipad", kIpad}}) {
    startOn(device);
    for (int page = 1; page <= Tutorial::kPages; ++page) {
      const std::string name = "tutorial_" + std::to_string(page) + "_" + suffix;
      SCOPED_TRACE(name);
      showPage(page);
      expectLooksAsCommitted("tutorial", name);
    }
  }
}

}  // namespace
}  // namespace vantrel::testing
