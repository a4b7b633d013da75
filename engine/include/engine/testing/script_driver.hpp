#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace engine {
class App;
class TextInput;
}  // namespace engine

namespace engine::testing {

// Plays a script of user actions against a running app, one command a line:
//   wait MS          run the app for MS milliseconds of its clock
//   tap X Y          a short touch at content coordinates
//   tap NAME         a short touch at the middle of the object of that name
//   type TEXT        the rest of the line, typed into the focused text field
//   key back         the back key
//   screenshot FILE  the current frame as a PNG
// Blank lines and lines starting with '#' are skipped. On a virtual clock
// waits take no real time; on a real clock they run in real time.
class ScriptDriver {
 public:
  explicit ScriptDriver(App& app, TextInput* textInput = nullptr);

  // 0 when every command ran (or the app asked to quit); 1 at the first
  // command that failed, with "line N: message" written to messages.
  int run(std::istream& script, std::ostream& messages);
  // One line; the reason when it failed.
  std::optional<std::string> execute(const std::string& line);

  // Longest single wait accepted, so that a typo cannot run for ever.
  static constexpr double kMaxWaitMs = 3600.0 * 1000.0;

 private:
  void wait(double ms);
  void tapAt(double x, double y);

  App& app_;
  TextInput* textInput_;
};

}  // namespace engine::testing
