#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/value.hpp"
#include "engine/display/display_object.hpp"
#include "engine/widgets/table_view.hpp"
#include "ui/ui_context.hpp"

namespace vantrel {

// What a handler bound by element name receives; only the fields of its kind are set.
struct UiEvent {
  std::function<void()> release;  // buttons that lock on click: turns them back on
  const engine::TouchEvent* touch = nullptr;
  const engine::RowRenderEvent* rowRender = nullptr;
  const engine::RowTouchEvent* rowTouch = nullptr;
};
using EventHandler = std::function<void(const UiEvent&)>;

// The contract of every widget the scene filler builds: made from the
// processed copy of its frame and the parent group (plus the font-group size
// for the buttons), drawing itself into that parent.
class Widget {
 public:
  virtual ~Widget() = default;
  // The main display object (null once it is gone).
  virtual engine::DisplayObject* element() const = 0;
  virtual std::string type() const = 0;
  // refresh gets a processed copy of the frame, a state, a txt record, or the
  // map of animated values.
  virtual bool hasRefresh() const { return false; }
  virtual void refresh(const Value&) {}
  // A widget with its own destroy; otherwise its element is removed.
  virtual bool hasDestroy() const { return false; }
  virtual void destroy() {}
  virtual void onClick(EventHandler) {}
  virtual void refreshText(const std::string&) {}
};

using WidgetFactory = std::function<std::shared_ptr<Widget>(const UiContext& ui, const Value& frame,
                                                            engine::Group* parent, std::optional<double> fontSize)>;

// The widget builders by element type. The element types whose classes live
// with the widgets are known here even before their builder is added, so a
// layout using them is not reported as unknown.
class WidgetTypes {
 public:
  WidgetTypes();
  void add(const std::string& type, WidgetFactory factory);
  bool isWidgetType(const std::string& type) const;
  const WidgetFactory* find(const std::string& type) const;

 private:
  std::map<std::string, WidgetFactory> factories_;  // empty factory: known, not built yet
};

}  // namespace vantrel
