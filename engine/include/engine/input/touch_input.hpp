#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/loop.hpp"
#include "engine/display/display_object.hpp"

namespace engine {

// Turns raw touches (content coordinates) into touch and tap events on the
// display tree. Hit-testing runs front to back; an object counts when it and
// every ancestor are visible with alpha above 0, or are hit-testable. A
// listener returning true consumes the event; otherwise it goes on to the
// object's parents, then to the objects beneath, and last to the stage.
class TouchInput {
 public:
  TouchInput(Loop& loop, Group& stage);

  // phase "began", "moved", "ended" or "cancelled"; id tells fingers apart.
  void touch(const std::string& phase, double x, double y, int id = 0);

  // Sends every later event of touch `id` to object alone (null clears).
  void setFocus(DisplayObject* object, int id = 0);
  DisplayObject* focus(int id = 0) const;
  // Hands the live touch of event to newOwner: the old owner gets "cancelled",
  // newOwner gets focus and the event again as "began".
  void takeFocus(DisplayObject& newOwner, const TouchEvent& event);

  // Objects under a content point, front to back (only leaves, not groups).
  std::vector<DisplayObject*> hitTest(Point content) const;

  // Maximum travel (content units) and time (ms) of a touch that counts as a tap.
  double tapDistance = 10;
  double tapTime = 500;

 private:
  struct Live {
    double xStart, yStart, startTime;
    double lastX, lastY;
    bool moved;       // went farther than tapDistance at some point: no tap
    bool focused;     // focus was set (its object may be gone since)
    bool handedOver;  // passed on by takeFocus: no tap
    int handovers;    // bumped by takeFocus; stops the dispatch that caused it
    Handle<DisplayObject> focus;
    std::vector<Handle<DisplayObject>> reached;  // objects the last event was delivered to
  };

  Live* findLive(int id);
  // The object's own touch listeners; true when one consumed the event.
  bool deliver(DisplayObject& object, TouchEvent event);
  void dispatch(const TouchEvent& event);
  void dispatchTap(Point p);
  // Offers the point to each hit object and then its ancestors below the stage,
  // front to back, each object once, the stage last; stops when visit answers true.
  void propagate(Point p, const std::function<bool(DisplayObject&)>& visit);

  Loop& loop_;
  Group& stage_;
  std::map<int, Live> live_;
};

}  // namespace engine
