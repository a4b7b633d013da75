#pragma once

#include <string>

namespace engine {

// "applicationStart", "applicationSuspend", "applicationResume", "applicationExit".
struct SystemEvent {
  std::string type;
};

// keyName "back" for the back key (Escape and Backspace on desktop); phase "down" or "up".
struct KeyEvent {
  std::string keyName;
  std::string phase;
};

// An exception that escaped a callback the engine dispatched.
struct ErrorEvent {
  std::string message;
  std::string where;
};

struct FrameEvent {
  double time = 0;  // the loop's millisecond clock at this frame
  long frame = 0;   // frame number, from 1
};

}  // namespace engine
