#pragma once

namespace engine {

class Display;
class Loop;
class TouchInput;

// What the engine's widgets are made with: the loop for their timers and
// frames, the display for their pictures, the touch input for the touch
// focus. The app converts to its own, so widgets never see the app itself.
struct WidgetContext {
  Loop& loop;
  Display& display;
  TouchInput& input;
};

}  // namespace engine
