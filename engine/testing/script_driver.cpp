/*
 * Plays a text script against a running app, one command per line: wait, tap, type, key or
 * screenshot. Each line is parsed and carried out in turn, and an empty optional means success
 * while a string is the error to report. Commands that act on the app let at least one frame
 * interval pass afterwards, through the same wait that serves the wait command. That wait either
 * steps a virtual clock or sleeps in real time, depending on whether the app has one. The script
 * ends at the first error or once the app asks to quit.
 */
#include "engine/testing/script_driver.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/app.hpp"
#include "engine/widgets/text_input.hpp"

namespace engine::testing {

namespace {

std::optional<double> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value must be
  // wiped first.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text has to be used up, so "12px" is refused. strtod also accepts "inf" and "nan",
  // which the last test turns away.
  if (*end || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Drawn, inside drawn groups. A hidden object that still takes touches (a touch
// zone over a label or a picture) counts as there: a player taps it all the time.
bool effectivelyVisible(const DisplayObject& object) {
  // The walk goes up to the root, because one hidden or fully transparent group hides everything
  // inside it. The touch zone exception covers only the object itself, never its ancestors, and
  // does not excuse an alpha of 0.
  for (const DisplayObject* o = &object; o; o = o->parent()) {
    const bool zone = o == &object && o->isHitTestable;
    if ((!o->isVisible && !zone) || o->alpha <= 0) return false;
  }
  return true;
}

// The first visible object of that name; screens kept in the tree under others
// (scenes already visited) often reuse a name. Else the first of that name.
std::shared_ptr<DisplayObject> findForTap(const Group& root, const std::string& name) {
  std::shared_ptr<DisplayObject> first;
  std::vector<const Group*> pending = {&root};
  while (!pending.empty()) {
    const Group* group = pending.back();
    pending.pop_back();
    const auto& children = group->children();
    // The stack hands back the last group pushed, so pushing in reverse makes the first child
    // group come out first. A group's direct children are all checked before any deeper ones.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if ((*it)->kind() == ObjectKind::Group) pending.push_back(static_cast<const Group*>(it->get()));
    }
    for (const auto& child : children) {
      if (child->name != name) continue;
      if (effectivelyVisible(*child)) return child;
      if (!first) first = child;
    }
  }
  return first;
}

}  // namespace

ScriptDriver::ScriptDriver(App& app, TextInput* textInput) : app_(app), textInput_(textInput) {}

void ScriptDriver::wait(double ms) {
  if (VirtualClock* clock = app_.virtualClock()) {
    const double target = clock->nowMs() + ms;
    // Frames on the clock's 60 Hz grid, as the test harness runs them.
    double next = (std::floor(clock->nowMs() / Loop::kFrameMs) + 1) * Loop::kFrameMs;
    // A quit request ends the frames early, but the clock is still moved to the target below.
    while (next <= target + 1e-9 && !app_.loop().quitRequested()) {
      clock->set(next);
      app_.frame();
      // Real answers (a local server) need real time to come back.
      app_.waitForIo(2);
      next += Loop::kFrameMs;
    }
    clock->set(target);
    return;
  }
  using Steady = std::chrono::steady_clock;
  const auto toSteady = [](double milliseconds) {
    return std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double, std::milli>(milliseconds));
  };
  const Steady::time_point end = Steady::now() + toSteady(ms);
  // At least one frame runs even for a wait of 0. The sleep ends at the next frame time or at the
  // end of the wait, whichever comes first, so a short remainder does not stretch to a full frame.
  do {
    const Steady::time_point frameStart = Steady::now();
    app_.frame();
    std::this_thread::sleep_until(std::min(end, frameStart + toSteady(Loop::kFrameMs)));
  } while (std::chrono::steady_clock::now() < end && !app_.loop().quitRequested());
}

void ScriptDriver::tapAt(double x, double y) {
  app_.input().touch("began", x, y);
  // The finger stays down for a frame, so the app runs once in the pressed state before the
  // release.
  wait(Loop::kFrameMs);
  app_.input().touch("ended", x, y);
  wait(Loop::kFrameMs);
}

std::optional<std::string> ScriptDriver::execute(const std::string& rawLine) {
  const std::string line = trimmed(rawLine);
  if (line.empty() || line[0] == '#') return std::nullopt;
  // Without a blank, space is npos and the substr below takes the whole line as the command.
  const auto space = line.find_first_of(" \t");
  const std::string command = line.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : trimmed(line.substr(space + 1));

  if (command == "wait") {
    const auto ms = number(rest);
    if (!ms || *ms < 0) return "wait: '" + rest + "' is not a number of milliseconds";
    if (*ms > kMaxWaitMs) return "wait: " + rest + " ms is longer than an hour";
    wait(*ms);
    return std::nullopt;
  }
  if (command == "tap") {
    if (rest.empty()) return std::string("tap: give X Y or a name");
    std::istringstream words(rest);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    // Two numbers are taken as a point, so an object named "3 4" cannot be tapped by name. Any
    // other text is looked up as one whole name, blanks included, so "Play 2" works.
    if (parts.size() == 2 && number(parts[0]) && number(parts[1])) {
      tapAt(*number(parts[0]), *number(parts[1]));
      return std::nullopt;
    }
    const auto object = findForTap(app_.display().stage(), rest);
    if (!object) return "tap: no object named '" + rest + "'";
    // The search falls back to a hidden object when no visible one has the name, which lets this
    // message differ from the one for an unknown name.
    if (!effectivelyVisible(*object)) return "tap: '" + rest + "' is not visible";
    const Bounds b = object->contentBounds();
    tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return std::nullopt;
  }
  if (command == "type") {
    // The text is everything after the command word, inner spaces kept.
    const std::string text = space == std::string::npos ? "" : line.substr(space + 1);
    if (!textInput_) return std::string("type: this app has no text input");
    if (!textInput_->insertText(text)) return std::string("type: no text field has the keyboard focus");
    wait(Loop::kFrameMs);
    return std::nullopt;
  }
  if (command == "key") {
    if (rest != "back") return "key: unknown key '" + rest + "' (only back)";
    app_.loop().emitKey("back", "down");
    app_.loop().emitKey("back", "up");
    wait(Loop::kFrameMs);
    return std::nullopt;
  }
  if (command == "screenshot") {
    if (rest.empty()) return std::string("screenshot: give a file name");
    app_.renderer().render(app_.display().stage(), app_.display().settings());
    const auto pixels = app_.renderer().readPixels();
    if (!pixels) return std::string("screenshot: this renderer keeps no pixels");
    if (!pixels->savePng(rest)) return "screenshot: cannot write '" + rest + "'";
    return std::nullopt;
  }
  return "unknown command '" + command + "'";
}

int ScriptDriver::run(std::istream& script, std::ostream& messages) {
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    // Quitting counts as success, and the rest of the script is left unread.
    if (app_.loop().quitRequested()) return 0;
    if (const auto error = execute(line)) {
      messages << "line " << number << ": " << *error << '\n';
      return 1;
    }
  }
  return 0;
}

}  // namespace engine::testing
