#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "engine/core/signal.hpp"
#include "engine/display/display_object.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "engine/widgets/table_view.hpp"
#include "ui/anim/animator.hpp"
#include "ui/ui_context.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// What the filler keeps for one element frame. Primitive types keep their
// display object; widget types their widget; a list its table view and
// background; an unknown or absent type nothing.
struct Element {
  std::string type;
  engine::Handle<engine::DisplayObject> element;
  std::shared_ptr<Widget> widget;
  engine::Handle<engine::TableView> list;
  engine::Handle<engine::DisplayObject> background;
  std::shared_ptr<Animator> animator;

  engine::DisplayObject* object() const { return widget ? widget->element() : element.get(); }
};

// A group, scroll view or layout include built from a frame.
struct GroupEntry {
  engine::Handle<engine::Group> group;
  engine::Handle<engine::ScrollView> scroll;  // set for scroll views
  std::shared_ptr<Animator> animator;
  // Screen code may set it; it hears every scroll event of a scroll view.
  std::function<void(const engine::ScrollEvent&)> onScroll;

  // Where children go: a scroll view's content, else the group.
  engine::Group* container() const;
};

// Builds a frame list into display objects and widgets inside one group,
// fills them with data and refreshes them without rebuilding.
class SceneFiller {
 public:
  // frames: held, not copied (only `_copy` writes into it); it must outlive the filler.
  SceneFiller(const UiContext& ui, Value* frames, engine::Group* group);
  ~SceneFiller();
  SceneFiller(const SceneFiller&) = delete;
  SceneFiller& operator=(const SceneFiller&) = delete;

  void treatFramesKeywords();
  void registerEvent(const std::string& name, const std::string& kind, EventHandler handler);
  void removeEvent(const std::string& name);

  engine::DisplayObject* getElement(const std::string& name) const;
  Element* getElementClass(const std::string& name);
  Element* getObject(const std::string& name) { return getElementClass(name); }
  void printElements() const;
  engine::Group* getGroup(const std::string& name) const;
  GroupEntry* getGroupEntry(const std::string& name);

  engine::Group* createGroup(Value& frame, engine::Group* parent);
  engine::ScrollView* createScrollview(Value& frame, engine::Group* parent);

  void moveTextGroupUp(const std::string& name);
  void moveTextGroupDown(const std::string& name);
  void destroy();
  bool shouldIgnoreElement(const Value& frame) const;

  void refresh(const Value& data = Value::object());
  void refreshHeights();
  double getGroupHeight(const std::string& name) const;
  void updateGroupHeight(const engine::DisplayObject& object, const std::string& name, double padding = 0);
  Value processFrames(const Value& data);
  void createElements(const Value& data = Value::object());
  std::shared_ptr<Animator> addAnimations(const Value& description, Element* element, GroupEntry* group);
  void update(double now);

  std::map<std::string, Element> elements;
  std::map<std::string, GroupEntry> groups;
  std::map<std::string, std::map<std::string, EventHandler>> events;
  std::map<std::string, double> fontGroups;
  std::optional<bool> created;

  // The screen name used in log lines (found from the store when it is one of its frame groups).
  std::string screenName;

  const UiContext& ui() const { return ui_; }

 private:
  Element build(const std::string& type, Value& frame, engine::Group* parent, std::optional<double> fontSize);
  const EventHandler* handler(const std::string& name, const std::string& kind) const;
  std::string where(const Value& frame) const;
  void stopFrameListener();
  bool sceneAllowed(const Value& frame) const;
  int trollOffset(int low, int high);

  UiContext ui_;
  Value* frames_;
  engine::Handle<engine::Group> group_;
  // Built frames without a name: kept for updates and destroy. Deques keep
  // their entries in place, which the tween callbacks rely on.
  std::deque<Element> unnamed_;
  std::deque<GroupEntry> unnamedGroups_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // engine callbacks check it
  engine::ListenerId frameListener_ = 0;
};

}  // namespace vantrel
