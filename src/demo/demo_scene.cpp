/*
 * Draws a record that spins when tapped and a score that rises with each tap. The constructor
 * builds everything, and the tap listener then does the work through the app's transitions. That
 * listener captures this, so the scene must outlive the record's taps.
 */
#include "demo/demo_scene.hpp"

#include <cmath>
#include <string>

namespace vantrel {

DemoScene::DemoScene(engine::App& app) : app_(app) {
  engine::Display& d = app_.display();
  const double w = d.contentWidth(), h = d.contentHeight();

  auto bg = d.newRect(nullptr, w / 2, h / 2, w, h);
  bg->setFillColor(0.09, 0.11, 0.2);

  auto title = d.newText(nullptr, {"Vantrel", "", 40}, w / 2, h * 0.16);
  title->setFillColor(1, 0.85, 0.3);
  auto hint = d.newText(nullptr, {"Tap the record", "", 16}, w / 2, h * 0.26);
  hint->setFillColor(0.8, 0.85, 1);

  auto record = d.newGroup();
  record->x = w / 2;
  record->y = h * 0.55;
  auto disc = d.newCircle(record.get(), 0, 0, 90);
  disc->setFillColor(0.05, 0.05, 0.07);
  for (int i = 1; i <= 3; ++i) {
    // The radii are 75, 60 and 45; the clear fill leaves just the outline, so the disc shows
    // through.
    auto groove = d.newCircle(record.get(), 0, 0, 90 - i * 15);
    groove->setFillColor(0, 0, 0, 0);
    groove->setStrokeColor(0.25, 0.25, 0.3);
    groove->strokeWidth = 1;
  }
  auto label = d.newCircle(record.get(), 0, 0, 30);
  label->setFillColor(0.9, 0.3, 0.35);
  std::vector<engine::Point> star;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart alternate between radius 18 and 8, giving five tips; the first
    // is (0, -18), straight up.
    const double r = i % 2 ? 8 : 18, a = i * M_PI / 5 - M_PI / 2;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  auto mark = d.newPolygon(record.get(), 0, 0, star);
  mark->setFillColor(1, 0.85, 0.3);

  auto score = d.newText(nullptr, {"0", "", 22}, w / 2, h * 0.85);
  score->setFillColor(1, 1, 1);

  engine::Handle<engine::Group> recordHandle(record);
  engine::Handle<engine::Text> scoreHandle(score);
  // Shared because a plain captured int would be const inside the listener.
  auto taps = std::make_shared<int>(0);
  record->addTapListener([this, recordHandle, scoreHandle, taps](const engine::TapEvent&) {
    auto g = recordHandle.lock();
    if (!g) return true;
    ++*taps;
    engine::TransitionParams spin;
    spin.time = 600;
    spin.easing = engine::easing::outBack;
    // The target counts from the current angle, so a tap in mid-spin at 50 aims for 170.
    spin.properties = {{"rotation", g->rotation + 120}};
    app_.transitions().to(g, spin);
    if (auto* s = scoreHandle.get()) s->setText(std::to_string(*taps * 100));
    return true;
  });
}

}  // namespace vantrel
