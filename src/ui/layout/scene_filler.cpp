/*
 * Builds a screen's display objects from an array of layout frames and keeps them updated until
 * destroy(). createElements() resolves _copy, expands includes through processFrames(), settles
 * the font groups and then builds in list order, so a group has to stand before the frames that
 * name it in _group. Named results can be looked up later; unnamed ones are kept for animation and
 * removal. A frame listener drives update(). Calling createElements() again while built just
 * refreshes. Button, list and widget handlers have to be registered before building, because
 * build() copies them.
 */
#include "ui/layout/scene_filler.hpp"

#include <algorithm>
#include <random>

#include "core/collections.hpp"
#include "core/log.hpp"
#include "core/numbers.hpp"
#include "core/placeholders.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/display/text.hpp"
#include "engine/widgets/push_button.hpp"
#include "ui/layout/screens.hpp"
#include "ui/layout/ui_kit.hpp"

namespace vantrel {

namespace {

// Enough for any real screen; stops a layout that includes itself.
constexpr std::size_t kMaxIncludes = 256;

std::string textOf(const Value& frame, const char* key) {
  const Value& v = field(frame, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

std::optional<double> num(const Value& frame, const char* key) {
  const Value& v = field(frame, key);
  if (v.is_number()) return v.get<double>();
  return std::nullopt;
}

// Sets a layout value on a display object: texts and labels by name, every
// other key as a numeric property (numeric text counts as its number).
void setOn(engine::DisplayObject& object, const std::string& key, const Value& value) {
  // On an object that is not a Text, the key falls through and is set as an ordinary property;
  // "label" works the same way for buttons.
  if (key == "text") {
    if (auto* text = dynamic_cast<engine::Text*>(&object)) {
      text->setText(valueToText(value));
      return;
    }
  }
  if (key == "label") {
    if (auto* button = dynamic_cast<engine::PushButton*>(&object)) {
      button->setLabel(valueToText(value));
      return;
    }
  }
  // Properties are numeric, so true is set as 1 and false as 0.
  if (value.is_boolean())
    object.setProperty(key, value.get<bool>() ? 1.0 : 0.0);
  else
    object.setProperty(key, value);
}

void setAll(engine::DisplayObject& object, const Value& values) {
  for (auto it = values.begin(); it != values.end(); ++it) setOn(object, it.key(), it.value());
}

engine::Handle<engine::Group> handleOf(engine::Group* group) {
  // A null group gives an empty handle, and a filler made that way skips the frames at its top
  // level. Any other group must already be owned by a shared_ptr for shared_from_this() to work.
  if (!group) return {};
  return std::static_pointer_cast<engine::Group>(group->shared_from_this());
}

}  // namespace

engine::Group* GroupEntry::container() const {
  // Children of a scroll view belong in its content group, so that they move with the scrolling.
  if (auto* s = scroll.get()) return &s->content();
  return group.get();
}

SceneFiller::SceneFiller(const UiContext& ui, Value* frames, engine::Group* group)
    : ui_(ui), frames_(frames), group_(handleOf(group)) {
  // Found through the frames pointer; when it comes back empty, log messages show "(layout)"
  // instead.
  screenName = ui_.screens.screenOf(frames);
}

SceneFiller::~SceneFiller() {
  *alive_ = false;
  // The listener captures a bare this, so it has to be gone before the filler is. destroy() is not
  // called here; an owner that wants the elements taken down calls it first.
  stopFrameListener();
}

void SceneFiller::stopFrameListener() {
  // An id of 0 stands for no listener, which lets this be called repeatedly.
  if (frameListener_) ui_.app.loop().removeFrameListener(frameListener_);
  frameListener_ = 0;
}

bool SceneFiller::sceneAllowed(const Value& frame) const {
  // A frame without _scenes belongs to every scene; otherwise the current module path has to be
  // among those listed.
  const Value& scenes = field(frame, "_scenes");
  if (scenes.is_null()) return true;
  return isIn(scenes, Value(ui_.screens.currentModulePath()));
}

// Both ends are included: (1, 3) gives 1, 2 or 3, so a test for 1 succeeds one time in three.
int SceneFiller::trollOffset(int low, int high) { return std::uniform_int_distribution<int>(low, high)(ui_.random); }

std::string SceneFiller::where(const Value& frame) const {
  const Value& name = field(frame, "_name");
  return (screenName.empty() ? std::string("(layout)") : screenName) + " / " +
         (name.is_string() ? name.get<std::string>() : std::string("(unnamed frame)"));
}

// Works on the layout's own frames, not on a copy, and needs a filler made with non-null frames.
void SceneFiller::treatFramesKeywords() { sceneFillerKeywords(*frames_, ui_.screens.symbols()); }

void SceneFiller::registerEvent(const std::string& name, const std::string& kind, EventHandler handler) {
  // One handler is kept per name and kind; registering again replaces it, but elements already
  // built go on using the copy they took.
  events[name][kind] = std::move(handler);
}

// Drops every kind registered under the name.
void SceneFiller::removeEvent(const std::string& name) { events.erase(name); }

const EventHandler* SceneFiller::handler(const std::string& name, const std::string& kind) const {
  auto it = events.find(name);
  if (it == events.end()) return nullptr;
  auto k = it->second.find(kind);
  // An empty function counts as no handler, so callers may call what they get without a further
  // test.
  return k != it->second.end() && k->second ? &k->second : nullptr;
}

engine::DisplayObject* SceneFiller::getElement(const std::string& name) const {
  auto it = elements.find(name);
  return it == elements.end() ? nullptr : it->second.object();
}

Element* SceneFiller::getElementClass(const std::string& name) {
  auto it = elements.find(name);
  return it == elements.end() ? nullptr : &it->second;
}

void SceneFiller::printElements() const {
  if (!presentAndNotFalse(ui_.config, "debug")) return;
  std::string out = "{";
  for (const auto& [name, e] : elements) out += "\n  " + name + " = " + (e.type.empty() ? "{}" : e.type);
  out += "\n}";
  ui_.log.print(out);
}

engine::Group* SceneFiller::getGroup(const std::string& name) const {
  auto it = groups.find(name);
  return it == groups.end() ? nullptr : it->second.group.get();
}

GroupEntry* SceneFiller::getGroupEntry(const std::string& name) {
  auto it = groups.find(name);
  return it == groups.end() ? nullptr : &it->second;
}

bool SceneFiller::shouldIgnoreElement(const Value& frame) const {
  const Value& config = ui_.config;
  // The tests are independent, and one failing is enough to leave the frame out. A _mode or
  // _platform value not named below hides nothing.
  if (presentAndNotFalse(frame, "_ignore")) return true;
  const Value& mode = field(frame, "_mode");
  if (mode == "debug" && !presentAndNotFalse(config, "debug")) return true;
  if (mode == "dev" && !presentAndNotFalse(config, "dev")) return true;
  const Value& platform = field(frame, "_platform");
  if (platform == "ios" && !presentAndNotFalse(config, "apple")) return true;
  if (platform == "android" && !presentAndNotFalse(config, "android")) return true;
  // With no parseServer configured, a "dev" frame is left out too.
  if (field(frame, "_server") == "dev" && field(config, "parseServer") != "dev") return true;
  return false;
}

engine::Group* SceneFiller::createGroup(Value& frame, engine::Group* parent) {
  auto group = uiKit::createGroup(ui_, frame, parent);
  // Kept as plain fields, as the layout wrote them. The height used for _atBottom stacking is a
  // different field, "height".
  for (const char* key : {"w", "h"}) {
    if (frame.contains(key)) group->fields[key] = frame[key];
  }
  if (auto v = num(frame, "alpha")) group->alpha = *v;
  // A layout may also start a group hidden.
  if (field(frame, "isVisible").is_boolean()) group->isVisible = frame["isVisible"].get<bool>();
  if (auto v = num(frame, "scale")) group->xScale = group->yScale = *v;
  // With the troll setting on, about one group in three is turned by 1 to 360 degrees.
  if (presentAndNotFalse(ui_.config, "troll") && trollOffset(1, 3) == 1) group->rotation = trollOffset(1, 360);
  GroupEntry entry;
  entry.group = group;
  const std::string name = textOf(frame, "_name");
  // The record goes into its container first, because the animator must be attached to the stored
  // copy and not to the local entry.
  GroupEntry& stored = name.empty() ? unnamedGroups_.emplace_back(entry) : (groups[name] = entry);
  if (frame.contains("animations")) stored.animator = addAnimations(frame["animations"], nullptr, &stored);
  return group.get();
}

engine::ScrollView* SceneFiller::createScrollview(Value& frame, engine::Group* parent) {
  const std::string name = textOf(frame, "_name");
  engine::ScrollViewOptions o;
  o.name = name;
  o.x = num(frame, "x").value_or(0);
  o.y = num(frame, "y").value_or(0);
  // A missing width or height keeps the default that the options structure came with.
  o.width = num(frame, "width").value_or(o.width);
  o.height = num(frame, "height").value_or(o.height);
  o.horizontalScrollDisabled = presentAndNotFalse(frame, "horizontalScrollDisabled");
  o.verticalScrollDisabled = presentAndNotFalse(frame, "verticalScrollDisabled");
  o.hideBackground = presentAndNotFalse(frame, "hideBackground");
  o.hideScrollBar = presentAndNotFalse(frame, "hideScrollBar");
  // Bouncing is on unless the layout holds a literal false; a number or text does not turn it off.
  o.isBounceEnabled = field(frame, "isBounceEnabled").is_boolean() ? frame["isBounceEnabled"].get<bool>() : true;
  if (auto v = num(frame, "topPadding")) o.topPadding = *v;
  std::weak_ptr<bool> alive = alive_;
  o.listener = [this, alive, name](const engine::ScrollEvent& event) {
    // The view may still send events after the filler has gone; the weak pointer has expired by
    // then, and this is not touched.
    if (!alive.lock()) return false;
    // Looked up at each event, so onScroll may be set or changed after the view is built. An
    // unnamed view is not filed in groups and finds nothing here.
    auto it = groups.find(name);
    if (it != groups.end() && it->second.onScroll) it->second.onScroll(event);
    return false;
  };
  auto scroll = engine::ScrollView::create(ui_.app, parent, o);
  if (auto v = num(frame, "scrollHeight")) scroll->setScrollHeight(*v);
  if (auto v = num(frame, "anchorY")) scroll->anchorY = *v;
  if (auto v = num(frame, "anchorX")) scroll->anchorX = *v;
  scroll->fields["___type"] = "scrollview";
  if (presentAndNotFalse(ui_.config, "troll")) scroll->rotation = trollOffset(1, 360);
  GroupEntry entry;
  // Both handles refer to one object: group serves lookup, animation and removal, while scroll
  // gives access to the scroll height and the content group.
  entry.group = std::static_pointer_cast<engine::Group>(scroll);
  entry.scroll = scroll;
  GroupEntry& stored = name.empty() ? unnamedGroups_.emplace_back(entry) : (groups[name] = entry);
  if (frame.contains("animations")) stored.animator = addAnimations(frame["animations"], nullptr, &stored);
  // Written again after the anchors have been set, so the final position is the one the frame
  // gives.
  scroll->x = o.x;
  scroll->y = o.y;
  return scroll.get();
}

std::shared_ptr<Animator> SceneFiller::addAnimations(const Value& description, Element* element, GroupEntry* group) {
  Animator::Callback apply;
  if (group) {
    // A handle and not a pointer: once the group has been removed, get() answers null and the
    // values are dropped.
    engine::Handle<engine::Group> target = group->group;
    apply = [target](const Value& values) {
      if (auto* g = target.get()) setAll(*g, values);
    };
  } else if (element && element->widget) {
    // Weak, because the animator holds this callback and a shared pointer in it would keep the
    // widget alive for as long as the animator exists.
    std::weak_ptr<Widget> widget = element->widget;
    apply = [widget](const Value& values) {
      auto w = widget.lock();
      if (!w) return;
      // A widget with its own refresh receives all the values in one call; otherwise they are set
      // one by one on its display object.
      if (w->hasRefresh())
        w->refresh(values);
      else if (auto* object = w->element())
        setAll(*object, values);
    };
  } else if (element && element->element) {
    engine::Handle<engine::DisplayObject> target = element->element;
    apply = [target](const Value& values) {
      if (auto* object = target.get()) setAll(*object, values);
    };
  } else {
    apply = [](const Value&) {};  // lists and empty records take no values
  }
  auto animator = std::make_shared<Animator>(ui_.app.loop(), ui_.log, ui_.texts, description, std::move(apply));
  // An element gets its animator here, whereas for a group the caller stores the returned one.
  if (element) element->animator = animator;
  return animator;
}

Element SceneFiller::build(const std::string& type, Value& frame, engine::Group* parent,
                           std::optional<double> fontSize) {
  const std::string name = textOf(frame, "_name");
  Element e;
  e.type = type;
  if (type == "button") {
    uiKit::ButtonHandlers handlers;
    if (const EventHandler* h = handler(name, "onRelease")) {
      // Copied, since h points into the events map and would dangle after removeEvent().
      EventHandler copy = *h;
      handlers.onRelease = [copy](const engine::TouchEvent& touch) {
        UiEvent event;
        event.touch = &touch;
        copy(event);
      };
    }
    // The frame belongs to the expanded copy that createElements() works on, so the layout itself
    // keeps its text key and can be translated afresh at the next build.
    if (ui_.texts && frame.contains("label")) frame["label"] = textFor(ui_.texts, valueToText(frame["label"]));
    e.element = uiKit::createButton(ui_, frame, parent, handlers);
  } else if (type == "text") {
    const Value& t = field(frame, "text");
    const std::string text = t.is_null() ? std::string() : textFor(ui_.texts, valueToText(t));
    engine::Group* holder = nullptr;
    // This "parent" names an element, unlike _group. It has to be built already; if it is missing
    // or not a group, holder stays null.
    if (frame.contains("parent")) holder = dynamic_cast<engine::Group*>(getElement(textOf(frame, "parent")));
    e.element = uiKit::createText(ui_, text, frame, holder, parent, fontSize);
  } else if (type == "mask") {
    // The masked element must come earlier in the list. The mask is applied to that element, so
    // the record returned for the mask frame has no object of its own.
    engine::DisplayObject* target = getElement(textOf(frame, "_masked"));
    const std::string path = textOf(frame, "path");
    auto mask = target ? uiKit::createMask(ui_, path) : nullptr;
    if (!target) {
      ui_.log.write("SCENEFILLER", where(frame) + ": no element \"" + textOf(frame, "_masked") + "\" to mask", 3);
    } else if (!mask) {
      ui_.log.write("SCENEFILLER", where(frame) + ": mask picture \"" + path + "\" not found", 2);
    } else {
      target->setMask(mask);
      if (auto v = num(frame, "y")) target->maskY = *v;
      if (auto v = num(frame, "x")) target->maskX = *v;
      if (auto v = num(frame, "xScale")) target->maskScaleX = *v;
      if (auto v = num(frame, "yScale")) target->maskScaleY = *v;
    }
  } else if (type == "list") {
    std::function<void(const engine::RowRenderEvent&)> render;
    std::function<void(const engine::RowTouchEvent&)> touch;
    if (const EventHandler* h = handler(name, "onRowRender")) {
      // The same copying as for buttons; without a handler the function stays empty and is passed
      // on that way.
      EventHandler copy = *h;
      render = [copy](const engine::RowRenderEvent& r) {
        UiEvent event;
        event.rowRender = &r;
        copy(event);
      };
    }
    if (const EventHandler* h = handler(name, "onRowTouch")) {
      EventHandler copy = *h;
      touch = [copy](const engine::RowTouchEvent& r) {
        UiEvent event;
        event.rowTouch = &r;
        copy(event);
      };
    }
    auto list = uiKit::createList(ui_, frame, parent, render, touch);
    e.list = list.list;
    if (list.background) e.background = list.background;
  } else if (type == "slice") {
    e.element = uiKit::sliceImage(ui_, frame, parent);
  } else if (type == "rect") {
    e.element = uiKit::createRect(ui_, frame, parent);
  } else if (ui_.widgets.isWidgetType(type)) {
    if (const WidgetFactory* factory = ui_.widgets.find(type)) {
      Value args = frame;
      // A touch zone is given its area and nothing else from the frame, so its name has to be set
      // separately below.
      if (type == "touchzone") {
        args = Value::object();
        for (const char* key : {"x", "y", "w", "h"}) {
          if (frame.contains(key)) args[key] = frame[key];
        }
      }
      const bool button = type == "spec_btn" || type == "rich_btn";
      // The shared font size goes to the two button types; other widgets get none, even when their
      // frame names a font group.
      e.widget = (*factory)(ui_, args, parent, button ? fontSize : std::nullopt);
      if (e.widget && (button || type == "touchzone")) {
        if (const EventHandler* h = handler(name, "onClick")) e.widget->onClick(*h);
      }
      // A zone gets only its area, but is found by its layout name like any element.
      if (e.widget && type == "touchzone" && e.widget->element()) e.widget->element()->name = name;
    }
  } else if (!type.empty()) {
    ui_.log.write("SCENEFILLER", where(frame) + ": unknown element type \"" + type + "\"; nothing is drawn", 3);
    // The record is still stored, but with an empty type, which printElements() shows as "{}".
    e.type.clear();
  }
  return e;
}

Value SceneFiller::processFrames(const Value& data) {
  // Expansion works on a copy, so the layout keeps its expressions, placeholders and include
  // frames for the next build or refresh.
  Value copy = frames_ && frames_->is_array() ? *frames_ : Value::array();
  std::size_t expansions = 0;
  // The size is read again on every pass: included frames are appended and processed in their
  // turn, which is how nested includes get expanded. Indexes are used because appending may move
  // the array's elements.
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (!copy[i].is_object()) continue;
    // Runs before _type, _ignore and _scenes are read, so the checks below see the processed
    // values.
    processFrame(ui_, copy[i], data, copy, where(copy[i]));
    // A layout kept for other scenes pulls in nothing here.
    if (field(copy[i], "_type") != "layout" || presentAndNotFalse(copy[i], "_ignore") || !sceneAllowed(copy[i]))
      continue;
    // Counts includes over the whole expansion, not their depth: the 256th is still expanded and
    // the 257th is logged and left out.
    if (++expansions > kMaxIncludes) {
      ui_.log.write("SCENEFILLER",
                    where(copy[i]) + ": too many nested includes; \"" + textOf(copy[i], "include") + "\" is not drawn",
                    3);
      continue;
    }
    auto included = ui_.screens.sceneFillerLayouts(copy[i]);
    if (!included) {
      ui_.log.write("SCENEFILLER",
                    where(copy[i]) + ": included layout \"" + textOf(copy[i], "include") + "\" not found", 3);
      continue;
    }
    // Included frames go to the end of the list, so they are built after the frames already there
    // and may name those frames' groups in _group.
    for (auto& f : *included) copy.push_back(std::move(f));
  }
  return copy;
}

void SceneFiller::createElements(const Value& data) {
  // created is unset before the first build and false after destroy(); both lead to a full build.
  if (created.value_or(false)) {
    refresh(data);
    return;
  }
  if (frames_ && frames_->is_array()) {
    // Changes the layout's own frames, so the copied keys are also there for refresh(). Frames are
    // handled in order: one that copies from a frame further down gets it before that frame's own
    // _copy is applied.
    for (auto& frame : *frames_) {
      const std::string source = textOf(frame, "_copy");
      if (source.empty()) continue;
      for (const auto& other : *frames_) {
        if (field(other, "_name") == source) {
          // A frame that names itself is left alone. The first frame with the name decides,
          // whether or not it is this one.
          if (&other != &frame) {
            const Value from = other;
            copyFrameKeys(frame, from);
          }
          break;
        }
      }
    }
  }
  const Value& input = data.is_object() ? data : Value::object();
  Value list = processFrames(input);

  // This pass has to finish before anything is built, as the last member of a font group may be
  // the one that needs the smallest size.
  for (const auto& frame : list) {
    const std::string groupName = textOf(frame, "_fontGroup");
    if (groupName.empty()) continue;
    const auto size = num(frame, "fontSize"), width = num(frame, "widthFont");
    // Without fontSizeMin the lower limit passed on is fontSize itself.
    const auto minimum = num(frame, "fontSizeMin").value_or(size.value_or(0));
    if (!size || !width || !frame.contains("font")) {
      ui_.log.write("SCENEFILLER",
                    where(frame) + ": font group \"" + groupName + "\" needs font, fontSize and widthFont", 3);
      continue;
    }
    // A label is measured in preference to a text, and in its translated form, since that is what
    // will be drawn.
    const Value& key = frame.contains("label") ? frame["label"] : field(frame, "text");
    const double fitted = uiKit::fitFontSize(ui_, textFor(ui_.texts, valueToText(key)),
                                             uiKit::fontOf(ui_, frame["font"]), *width, *size, minimum);
    auto it = fontGroups.find(groupName);
    // The smallest fit wins: members that fit at 24, 18 and 21 are all built at 18.
    if (it == fontGroups.end() || fitted < it->second) fontGroups[groupName] = fitted;
  }

  engine::Group* root = group_.get();
  for (auto& frame : list) {
    if (!frame.is_object()) continue;
    if (!sceneAllowed(frame) || shouldIgnoreElement(frame)) continue;
    engine::Group* parent = root;
    GroupEntry* parentEntry = nullptr;
    const std::string groupName = textOf(frame, "_group");
    if (!groupName.empty()) {
      // Finds groups built earlier in this loop. A name that comes later in the list is still
      // unknown, so the frame is logged and skipped.
      parentEntry = getGroupEntry(groupName);
      parent = parentEntry ? parentEntry->container() : nullptr;
      if (!parent) {
        ui_.log.write("SCENEFILLER",
                      where(frame) + ": group \"" + groupName + "\" is not built before this frame; it is skipped", 3);
        continue;
      }
    }
    if (!parent) continue;  // the filler's own group is gone
    std::optional<double> fontSize;
    if (auto g = fontGroups.find(textOf(frame, "_fontGroup")); g != fontGroups.end()) fontSize = g->second;
    // Here y is a distance below the parent's present height: 10 in a parent 300 high becomes 310.
    // The sum is written to the expanded copy, so refreshHeights() can still read the original 10
    // from the layout.
    if (presentAndNotFalse(frame, "_atBottom")) {
      double below = 0;
      if (parentEntry && parentEntry->scroll)
        below = parentEntry->scroll->scrollHeight();
      else if (parentEntry)
        below = num(parentEntry->group->fields, "height").value_or(0);
      else
        below = num(root->fields, "height").value_or(0);
      frame["y"] = num(frame, "y").value_or(0) + below;
    }
    const std::string type = textOf(frame, "_type");
    // Groups and scroll views file their own records and animators, so they do not go through
    // build().
    if (type == "group") {
      createGroup(frame, parent);
      continue;
    }
    if (type == "scrollview") {
      createScrollview(frame, parent);
      continue;
    }
    if (type == "layout") continue;  // its include was not found (logged above)
    Element element = build(type, frame, parent, fontSize);
    const std::string name = textOf(frame, "_name");
    // Stored before the animations are added, because addAnimations() puts the animator on the
    // record it is handed.
    Element& stored = name.empty() ? unnamed_.emplace_back(std::move(element)) : (elements[name] = std::move(element));
    if (frame.contains("animations")) addAnimations(frame["animations"], &stored, nullptr);
  }

  // Removes a listener that may still be registered, so update() does not run twice per frame.
  stopFrameListener();
  std::weak_ptr<bool> alive = alive_;
  frameListener_ = ui_.app.loop().addFrameListener([this, alive](const engine::FrameEvent& event) {
    if (alive.lock()) update(event.time);
  });
  created = true;
}

// Goes through the layout's own frames, where the "#{...}" placeholders are still in place, and
// fills them again from the new data. Frames without a name are skipped, as are those that were
// not built.
void SceneFiller::refresh(const Value& dataIn) {
  if (!frames_ || !frames_->is_array()) return;
  const Value& data = dataIn.is_object() ? dataIn : Value::object();
  for (const auto& frame : *frames_) {
    const std::string name = textOf(frame, "_name");
    if (name.empty() || shouldIgnoreElement(frame) || !sceneAllowed(frame)) continue;
    auto eit = elements.find(name);
    auto git = groups.find(name);
    if (eit == elements.end() && git == groups.end()) continue;
    const std::string type = textOf(frame, "_type");
    if (eit != elements.end() && eit->second.widget) {
      Widget& widget = *eit->second.widget;
      // A state image takes just its state; one that is not text, or cannot be filled in, is
      // passed as false.
      if (type == "stateImage") {
        const Value& state = field(frame, "state");
        std::optional<Value> filled =
            state.is_string() ? replaceHashed(state.get<std::string>(), data, ui_.texts) : std::nullopt;
        widget.refresh(filled ? *filled : Value(false));
        continue;
      }
      if (type == "rich_btn") {
        // A copy, so that filling in the placeholders leaves the layout's txt ready for the next
        // refresh.
        Value txt = field(frame, "txt");
        if (txt.is_object()) {
          for (auto it = txt.begin(); it != txt.end(); ++it) {
            if (!it->is_string() || it->get_ref<const std::string&>().find("#{") == std::string::npos) continue;
            if (auto filled = replaceHashed(it->get<std::string>(), data, ui_.texts)) *it = *filled;
          }
        }
        widget.refresh(txt);
        continue;
      }
      // Each text value in the frame is tried as the name of another element. A value "intro"
      // re-wraps the widget "intro" with data["intro"]; values that match no widget or have no
      // data, such as the type itself, do nothing.
      if (type == "paragraph") {
        std::vector<std::string> done;  // a name met under two keys re-wraps once
        for (auto it = frame.begin(); it != frame.end(); ++it) {
          if (!it->is_string()) continue;
          const std::string key = it->get<std::string>();
          if (std::find(done.begin(), done.end(), key) != done.end()) continue;
          done.push_back(key);
          auto target = elements.find(key);
          if (target != elements.end() && target->second.widget && data.contains(key)) {
            target->second.widget->refreshText(valueToText(data[key]));
          }
        }
        continue;
      }
      if (widget.hasRefresh()) {
        // The processed frame is a copy for the same reason as above: the next refresh needs the
        // original expressions and placeholders.
        Value copy = frame;
        processFrame(ui_, copy, data, *frames_, where(frame));
        widget.refresh(copy);
        continue;
      }
    }
    // Plain elements arrive here, and so do widgets without a refresh of their own. A name found
    // in both maps uses the element if it has an object, and the group otherwise.
    engine::DisplayObject* target = eit != elements.end() ? eit->second.object() : nullptr;
    if (!target && git != groups.end()) target = git->second.group.get();
    if (!target) continue;
    for (auto it = frame.begin(); it != frame.end(); ++it) {
      // Values without a "#" are not set again, so a property that a tween or a caller has changed
      // since the build keeps its present value.
      if (!it->is_string() || it->get_ref<const std::string&>().find('#') == std::string::npos) continue;
      if (auto filled = replaceHashed(it->get<std::string>(), data, ui_.texts)) setOn(*target, it.key(), *filled);
    }
  }
}

double SceneFiller::getGroupHeight(const std::string& name) const {
  auto it = groups.find(name);
  if (it == groups.end()) return 0;
  // For a scroll view the height is that of its scrollable content, not of its visible window. An
  // unknown name gives 0.
  if (auto* s = it->second.scroll.get()) return s->scrollHeight();
  if (auto* g = it->second.group.get()) return num(g->fields, "height").value_or(0);
  return 0;
}

void SceneFiller::updateGroupHeight(const engine::DisplayObject& object, const std::string& name, double padding) {
  auto it = groups.find(name);
  if (it == groups.end()) return;
  const double grow = object.y + object.height() + padding;
  if (auto* s = it->second.scroll.get()) {
    // The height is set and not added to: an object at y 300, 40 high, with padding 10 makes it
    // 350.
    s->setScrollHeight(grow);
    ui_.log.write("SCENEFILLER", "Set Scrollheight: " + numberToText(grow), 1);
  } else if (auto* g = it->second.group.get()) {
    g->fields["height"] = num(g->fields, "height").value_or(0) + grow;
  }
}

// Stacks the _atBottom frames again in layout order, for use when heights have changed. Each
// object is placed at its group's present height and then reported to updateGroupHeight(), so the
// order of the frames decides the order of the stack.
void SceneFiller::refreshHeights() {
  if (!frames_ || !frames_->is_array()) return;
  for (const auto& frame : *frames_) {
    const std::string name = textOf(frame, "_name");
    if (field(frame, "_type") == "group") {
      // A group starts its re-stacking from the height its frame gives it.
      auto it = groups.find(name);
      if (it != groups.end() && !it->second.scroll) {
        if (auto* g = it->second.group.get()) g->fields["height"] = num(frame, "height").value_or(0);
      }
    }
    if (!presentAndNotFalse(frame, "_atBottom")) continue;
    // Elements are tried first, then groups, since a whole group may be stacked as well.
    engine::DisplayObject* object = getElement(name);
    if (!object) object = getGroup(name);
    if (!object) continue;
    const std::string groupName = textOf(frame, "_group");
    const double height = getGroupHeight(groupName);
    // Taken from the layout and not from the object, whose y already includes an earlier height;
    // adding to that would push it further down with every call.
    const double y = num(frame, "y").value_or(0);
    ui_.log.write("ELEM", numberToText(object->y) + " - " + numberToText(height) + " - " + numberToText(y), 1);
    object->y = y + height;
    updateGroupHeight(*object, groupName, num(frame, "_padding_bottom").value_or(0));
  }
}

void SceneFiller::moveTextGroupUp(const std::string& name) {
  if (presentAndNotFalse(ui_.config, "simulator")) return;
  engine::Group* group = getGroup(name);
  if (!group) return;
  const Value* frame = ui_.screens.findFrame(name);
  // y_keyboard is what opts a group in; without a numeric one the group stays where it is.
  const auto target = frame ? num(*frame, "y_keyboard") : std::nullopt;
  if (!target) {
    ui_.log.write("SCENEFILLER", "No y_keyboard set in group", 1);
    return;
  }
  engine::TransitionParams params;
  params.time = 200;
  params.properties["y"] = *target;
  // Slides there over 200 ms. The transition takes a shared pointer, obtained here from the raw
  // one.
  ui_.app.transitions().to(group->shared_from_this(), std::move(params));
}

void SceneFiller::moveTextGroupDown(const std::string& name) {
  if (presentAndNotFalse(ui_.config, "simulator")) return;
  engine::Group* group = getGroup(name);
  const Value* frame = ui_.screens.findFrame(name);
  // The same y_keyboard test as for moving up, so a group that was not raised is not sent back
  // either.
  if (!group || !frame || !num(*frame, "y_keyboard")) return;
  engine::TransitionParams params;
  params.time = 200;
  // Returns to the layout's y, or to 0 when the frame has none, and not to the position the group
  // had before it was raised.
  params.properties["y"] = num(*frame, "y").value_or(0);
  ui_.app.transitions().to(group->shared_from_this(), std::move(params));
}

// Takes down the elements first and then the groups that hold them. Registered events are kept, so
// a following createElements() connects the same handlers again.
void SceneFiller::destroy() {
  auto drop = [](Element& e) {
    if (e.widget) {
      // A widget with its own destroy cleans up after itself; for others, removing the display
      // object is enough.
      if (e.widget->hasDestroy()) {
        e.widget->destroy();
      } else if (auto* object = e.widget->element()) {
        object->removeSelf();
      }
    } else if (e.type != "mask") {
      // The handle answers null for an object that has already gone, so nothing is removed twice.
      if (auto* object = e.element.get()) object->removeSelf();
      e.element = {};
    }
  };
  for (auto& [name, e] : elements) drop(e);
  for (auto& e : unnamed_) drop(e);
  auto removeGroup = [](GroupEntry& g) {
    if (auto* group = g.group.get()) group->removeSelf();
  };
  for (auto& [name, g] : groups) removeGroup(g);
  for (auto& g : unnamedGroups_) removeGroup(g);
  created = false;
  // Cleared after the removals, which need these records to reach the objects. The stored
  // animators go with them.
  groups.clear();
  elements.clear();
  unnamed_.clear();
  unnamedGroups_.clear();
  stopFrameListener();
}

// Called by the frame listener with the loop's time. Elements and groups without animations have
// no animator and are passed over.
void SceneFiller::update(double now) {
  for (auto& [name, e] : elements) {
    if (e.animator) e.animator->update(now);
  }
  for (auto& e : unnamed_) {
    if (e.animator) e.animator->update(now);
  }
  const bool troll = presentAndNotFalse(ui_.config, "troll");
  auto step = [&](GroupEntry& g) {
    if (g.animator) g.animator->update(now);
    if (troll) {
      if (auto* group = g.group.get()) {
        // Added to the current position on each frame, so with the troll setting on the groups
        // wander instead of shaking around one spot.
        group->x += trollOffset(-5, 5);
        group->y += trollOffset(-5, 5);
      }
    }
  };
  for (auto& [name, g] : groups) step(g);
  for (auto& g : unnamedGroups_) step(g);
}

}  // namespace vantrel
