/*
 * Loads screen layouts from JSON, lays a device buffer's frames over the base ones and keeps the
 * result by screen name. The order is fixed: tablet scaling as each buffer is read, overlay, @
 * keywords, then references and expressions in strings without #. Strings with # wait for
 * processFrame, which fills them from data. The _processed mark joins the two phases:
 * pre-processing sets it, filling skips the strings of marked records, and copyFrameKeys clears it
 * where a placeholder was copied in. Lookups return pointers into the kept buffers, so edits are
 * shared and create() leaves those pointers dangling.
 */
#include "ui/layout/screens.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/collections.hpp"
#include "core/expressions.hpp"
#include "core/log.hpp"
#include "core/placeholders.hpp"
#include "core/scenes.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "ui/layout/layout_expressions.hpp"

namespace vantrel {

namespace {

// Must stay in step with buildSymbols: a name set there but not listed here is left as plain text
// by keywordsIn, and a name listed here needs a value there.
constexpr std::array<std::string_view, 16> kKeywords = {"SCREEN_TOP",
                                                        "SCREEN_LEFT",
                                                        "SCREEN_BOTTOM",
                                                        "SCREEN_HEIGHT",
                                                        "SCREEN_MIDDLE_Y",
                                                        "SCREEN_HALF_HEIGHT",
                                                        "SCREEN_RIGHT",
                                                        "SCREEN_WIDTH",
                                                        "SCREEN_MIDDLE_X",
                                                        "SCREEN_HALF_WIDTH",
                                                        "TOPBAR_HEIGHT",
                                                        "HOME_TOPBAR_HEIGHT",
                                                        "LEADERBOARD_TOPBAR_HEIGHT",
                                                        "LISTS_WIDTH",
                                                        "LISTS_START",
                                                        "GAME_SCALE"};

// Keys whose numbers are lengths in layout units. A number under another key, or inside an array,
// keeps its value on a tablet.
constexpr std::array<std::string_view, 23> kScaledKeys = {"x",
                                                          "y",
                                                          "w",
                                                          "h",
                                                          "width",
                                                          "height",
                                                          "rowHeight",
                                                          "categories_h",
                                                          "line_w",
                                                          "line_h",
                                                          "sheetContentWidth",
                                                          "sheetContentHeight",
                                                          "radius",
                                                          "strokeWidth",
                                                          "minimum_x",
                                                          "maximum_x",
                                                          "h_middle",
                                                          "h_bottom",
                                                          "fontSize",
                                                          "fontSizeMin",
                                                          "widthFont",
                                                          "interline",
                                                          "widthDots"};

bool isScaledKey(const std::string& key) {
  return std::find(kScaledKeys.begin(), kScaledKeys.end(), key) != kScaledKeys.end();
}

// Halves go towards positive infinity: 25.5 gives 26 and -2.5 gives -2, where std::round would
// give -3.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

// Whole numbers stay integers in the JSON so that they print as written.
Value number(double v) {
  // Below 9e15 a double holds whole numbers exactly and the cast fits. The bound also keeps
  // infinity, which equals its own floor, away from the cast; NaN fails the first test and stays a
  // double.
  if (std::floor(v) == v && std::fabs(v) < 9e15) return Value(static_cast<long long>(v));
  return Value(v);
}

// Copies the text and swaps each @ keyword for its value; an @ with no known keyword after it is
// kept as it is. With a width of 320, "@SCREEN_WIDTH - 20" becomes "320 - 20".
std::string keywordsIn(const std::string& text, const Value& symbols) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '@') {
      out += text[i++];
      continue;
    }
    std::string_view best;
    for (std::string_view k : kKeywords) {
      // The longest match wins, so the order of the list does not matter even if one keyword
      // becomes the start of another. When @ is the last character, i + 1 equals the size, which
      // compare still accepts.
      if (k.size() > best.size() && text.compare(i + 1, k.size(), k) == 0) best = k;
    }
    if (best.empty()) {
      out += text[i++];
      continue;
    }
    out += valueToText(field(symbols, std::string(best)));
    i += 1 + best.size();
  }
  return out;
}

// Walks the tree in place. A string that reads as a number after the swap becomes one, so
// "@SCREEN_WIDTH" ends up as 320 and not "320"; strings without @ keep their type even if they
// look numeric.
void keywordsInNode(Value& node, const Value& symbols) {
  if (node.is_structured()) {
    for (auto& child : node) keywordsInNode(child, symbols);
    return;
  }
  if (!node.is_string()) return;
  const std::string& text = node.get_ref<const std::string&>();
  if (text.find('@') == std::string::npos) return;
  std::string replaced = keywordsIn(text, symbols);
  if (auto n = readNumber(replaced))
    node = number(*n);
  else
    node = std::move(replaced);
}

// Load-time pass: works out references first, then expressions, because an expression may contain
// a reference.
void preProcessRecord(Value& record, const Value& frames, const std::string& where, const ExpressionContext& with) {
  bool holdsHash = false;
  const bool isObject = record.is_object();
  for (auto it = record.begin(); it != record.end(); ++it) {
    if (isObject && it.key() == "animations") continue;  // filled at each fill
    Value& v = it.value();
    if (v.is_structured()) {
      preProcessRecord(v, frames, where, with);
      continue;
    }
    if (!v.is_string()) continue;
    if (v.get_ref<const std::string&>().find('#') != std::string::npos) {
      // The whole string is put off, its references and expressions included, since fillRecord has
      // to put the data in before it works those out.
      holdsHash = true;
      continue;
    }
    if (auto r = replaceReferences(v, record, frames)) v = std::move(*r);
    if (auto e = layoutExpression(v, where, with)) v = *e;
  }
  // The mark covers only the strings directly in this object. Nested objects carry their own, and
  // a # inside a nested array does not stop the mark here, because fillRecord goes into arrays
  // regardless.
  if (isObject && !holdsHash) record["_processed"] = true;
}

// Keys the store writes into frames for itself; they describe the record they were
// written on and never travel with a copy.
constexpr std::array<std::string_view, 1> kBookkeepingKeys = {"_processed"};

bool isBookkeeping(const std::string& key) {
  return std::find(kBookkeepingKeys.begin(), kBookkeepingKeys.end(), key) != kBookkeepingKeys.end();
}

// Deep copy that drops the mark at every level. If the mark travelled, a target that was never
// pre-processed would look finished and fillRecord would skip its references and expressions.
Value withoutBookkeeping(const Value& node) {
  if (node.is_array()) {
    Value out = Value::array();
    for (const auto& child : node) out.push_back(withoutBookkeeping(child));
    return out;
  }
  if (!node.is_object()) return node;
  Value out = Value::object();
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (!isBookkeeping(it.key())) out[it.key()] = withoutBookkeeping(it.value());
  }
  return out;
}

// After a copy: a record marked free of placeholders that now holds one of its
// own (a copied text) is filled at fill time again.
void unmarkWherePlaceholders(Value& record) {
  const bool isObject = record.is_object();
  bool holdsHash = false;
  for (auto it = record.begin(); it != record.end(); ++it) {
    if (isObject && it.key() == "animations") continue;
    Value& v = it.value();
    if (v.is_structured())
      unmarkWherePlaceholders(v);
    else if (v.is_string() && v.get_ref<const std::string&>().find('#') != std::string::npos)
      holdsHash = true;
  }
  // Erased after the loop because removing a key could invalidate the iterator in use.
  if (isObject && holdsHash) record.erase("_processed");
}

// Fill-time pass, in place: placeholders, then references, then expressions. Unlike the load-time
// pass it enters animations, whose records were left unmarked for this.
void fillRecord(Value& record, const Value& data, const Value& frames, const std::string& where,
                const TextSource* texts, const ExpressionContext& with) {
  const bool isObject = record.is_object();
  const bool processed = isObject && presentAndNotFalse(record, "_processed");
  for (auto it = record.begin(); it != record.end(); ++it) {
    Value& v = it.value();
    // Checked before the mark, so children are visited even when their parent is marked; one of
    // them may still hold placeholders.
    if (v.is_structured()) {
      fillRecord(v, data, frames, where, texts, with);
      continue;
    }
    if (processed || !v.is_string()) continue;
    if (isObject && it.key() == "text_to_display") continue;  // the tween's own template
    // Only the layout's own text is an expression: filled-in data (another player's
    // name, say) is never evaluated.
    const bool expression = v.get_ref<const std::string&>().find("!{") != std::string::npos;
    // The result need not be a string, hence the second type check before references are looked
    // up.
    if (auto h = replaceHashed(v.get_ref<const std::string&>(), data, texts)) v = std::move(*h);
    if (v.is_string()) {
      if (auto r = replaceReferences(v, record, frames)) v = std::move(*r);
    }
    if (!expression) continue;
    if (auto e = layoutExpression(v, where, with)) v = *e;
  }
}

std::string frameLabel(const Value& frame) {
  const Value& name = field(frame, "_name");
  return name.is_string() ? name.get<std::string>() : std::string("(unnamed)");
}

}  // namespace

// Sizes fall back to 320 by 568 and the tablet scale to 1.7 when config has no number for them.
Value buildSymbols(const Value& config, Log& log) {
  const double width = field(config, "width").is_number() ? config["width"].get<double>() : 320;
  const double height = field(config, "height").is_number() ? config["height"].get<double>() : 568;
  const bool tablet = presentAndNotFalse(config, "tablet");
  const double scale = field(config, "tabletScale").is_number() ? config["tabletScale"].get<double>() : 1.7;
  Value s = Value::object();
  s["SCREEN_TOP"] = 0;
  s["SCREEN_LEFT"] = 0;
  s["SCREEN_BOTTOM"] = number(height);
  s["SCREEN_HEIGHT"] = number(height);
  s["SCREEN_MIDDLE_Y"] = number(height / 2);
  s["SCREEN_HALF_HEIGHT"] = number(height / 2);
  s["SCREEN_RIGHT"] = number(width);
  s["SCREEN_WIDTH"] = number(width);
  s["SCREEN_MIDDLE_X"] = number(width / 2);
  s["SCREEN_HALF_WIDTH"] = number(width / 2);
  const std::array<std::pair<const char*, double>, 6> constants = {{{"TOPBAR_HEIGHT", 44},
                                                                    {"HOME_TOPBAR_HEIGHT", 77},
                                                                    {"LEADERBOARD_TOPBAR_HEIGHT", 88},
                                                                    {"LISTS_WIDTH", 290},
                                                                    {"LISTS_START", 15},
                                                                    {"GAME_SCALE", 1}}};
  // On a tablet this also rounds GAME_SCALE and scales LISTS_START; both are only provisional and
  // are replaced below.
  for (const auto& [key, value] : constants) s[key] = number(tablet ? roundHalfUp(value * scale) : value);
  if (tablet) {
    // Reading an integer works because the scaled value was just rounded: 44 * 1.7 = 74.8 becomes
    // 75, then 74.
    s["TOPBAR_HEIGHT"] = s["TOPBAR_HEIGHT"].get<long long>() - 1;
    // Centres the list and needs LISTS_WIDTH already scaled. For a width of 768 and scale 1.7, the
    // list is 493 wide and starts at floor(275 / 2) = 137.
    s["LISTS_START"] = number(std::floor((width - s["LISTS_WIDTH"].get<double>()) / 2));
    s["GAME_SCALE"] = number(scale);
  }
  log.write("KEYWORDS", "LISTS_START " + valueToText(s["LISTS_START"]), 1);
  return s;
}

void sceneFillerKeywords(Value& frames, const Value& symbols) { keywordsInNode(frames, symbols); }

// Must run before keywords are replaced. A width of 290 becomes 493 here, while "@LISTS_WIDTH" is
// still a string, is passed over, and later gets 493 from the symbols; the other order would scale
// it twice. Results are whole, so a strokeWidth of 0.25 ends as 0.
void scaleForTablet(Value& node, double scale) {
  if (node.is_array()) {
    for (auto& child : node) scaleForTablet(child, scale);
    return;
  }
  if (!node.is_object()) return;
  for (auto it = node.begin(); it != node.end(); ++it) {
    Value& v = it.value();
    if (v.is_structured())
      scaleForTablet(v, scale);
    else if (v.is_number() && isScaledKey(it.key()))
      v = number(roundHalfUp(v.get<double>() * scale));
  }
}

// Merges a cleaned copy of source into frame, then rechecks the marks, which were set for the
// texts frame had before.
void copyFrameKeys(Value& frame, const Value& source) {
  miniExtend(frame, withoutBookkeeping(source));
  unmarkWherePlaceholders(frame);
}

// Overwrites the strings it fills and returns the same record, so pass a copy if the template is
// needed again with other data.
Value& processFrame(const UiContext& ui, Value& record, const Value& data, const Value& frames,
                    const std::string& where) {
  fillRecord(record, data, frames, where, ui.texts, ExpressionContext{ui.random, ui.log});
  return record;
}

Screens::Screens(const engine::Files& files, const Value& config, Log& log, std::mt19937_64& random)
    : files_(files), config_(config), log_(log), random_(random) {
  symbols_ = buildSymbols(config_, log_);
  create();
}

void Screens::create() { buffers.clear(); }

// Loads a screen on first use and returns the kept list itself, not a copy. An empty name means
// the current module's screen. A failed load gives nullptr and is not remembered, so the next call
// tries the files again.
Value* Screens::getFrameGroup(const std::string& screenName) {
  const std::string screen = screenName.empty() ? moduleBaseName(currentModulePath()) : screenName;
  auto it = buffers.find(screen);
  if (it == buffers.end()) {
    if (!loadScreen(screen)) return nullptr;
    it = buffers.find(screen);
  }
  return &it->second["content"];
}

// The index counts from 1: 1 is the first frame, and 0 or anything past the size gives nullptr.
Value* Screens::getFrame(std::size_t index, const std::string& screen) {
  Value* frames = getFrameGroup(screen);
  if (!frames || index < 1 || index > frames->size()) return nullptr;
  return &(*frames)[index - 1];
}

// The first frame in list order wins when names repeat; frames whose name is not a string are
// passed over.
Value* Screens::findFrame(const std::string& name, const std::string& screen) {
  Value* frames = getFrameGroup(screen);
  if (!frames) return nullptr;
  for (auto& frame : *frames) {
    const Value& n = field(frame, "_name");
    if (n.is_string() && n.get_ref<const std::string&>() == name) return &frame;
  }
  return nullptr;
}

void Screens::preProcessFrame(Value& record, const Value& frames, const std::string& screen) {
  preProcessRecord(record, frames, screen + " / " + frameLabel(record), ExpressionContext{random_, log_});
}

// The list being edited is also the one references are looked up in, so later frames see earlier
// ones already worked out.
void Screens::preProcessFrames(Value& frames, const std::string& screen) {
  for (auto& frame : frames) preProcessFrame(frame, frames, screen);
}

std::string Screens::getScreenPath(const std::string& screen, const std::string& buffer) {
  return "data/screens/" + screen + "/" + buffer + ".json";
}

// Gives nothing when the file is missing, does not parse or is not an object at the top. On a
// tablet the numbers are scaled, except in the ipad buffer, which is used as written.
std::optional<Value> Screens::loadBuffer(const std::string& screen, const std::string& buffer) const {
  const auto text = files_.read(getScreenPath(screen, buffer), engine::Folder::Resource);
  if (!text) return std::nullopt;
  auto parsed = engine::parseJson(*text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  Value decoded = std::move(*parsed);
  const Value& config = config_;
  if (presentAndNotFalse(config, "tablet") && buffer != "ipad" && decoded.contains("content")) {
    const double scale = field(config, "tabletScale").is_number() ? config["tabletScale"].get<double>() : 1.7;
    scaleForTablet(decoded["content"], scale);
  }
  return decoded;
}

// The iphone5 buffer is required; a missing device buffer just leaves the base as it is. The
// screen is stored only once every step is done.
bool Screens::loadScreen(const std::string& screen) {
  if (screen.empty()) return false;
  auto base = loadBuffer(screen, "iphone5");
  if (!base) return false;
  Value& content = (*base)["content"];
  if (!content.is_array()) content = Value::array();

  const Value& bufferName = field(config_, "buffer");
  const std::string buffer = bufferName.is_string() ? bufferName.get<std::string>() : "iphone5";
  if (buffer != "iphone5") {
    if (auto device = loadBuffer(screen, buffer); device && field(*device, "content").is_array()) {
      for (const auto& deviceFrame : (*device)["content"]) {
        if (!deviceFrame.is_object()) continue;
        const Value& name = field(deviceFrame, "_name");
        Value* target = nullptr;
        for (auto& frame : content) {
          const Value& n = field(frame, "_name");
          // Frames pair up by equal names, and a device frame without a name pairs with the first
          // one that has none.
          if ((name.is_null() && n.is_null()) || (!name.is_null() && n == name)) {
            target = &frame;
            break;
          }
        }
        if (!target) {
          content.push_back(Value::object());
          // Taken after push_back, which may move the array's items.
          target = &content.back();
        }
        extend(*target, deviceFrame);
      }
    }
  }
  // Runs after the overlay so device frames get their keywords too, and before pre-processing so
  // that expressions see numbers: on a width of 320, "!{@SCREEN_WIDTH - 20}" is evaluated as
  // "!{320 - 20}".
  sceneFillerKeywords(content, symbols_);
  preProcessFrames(content, screen);
  buffers[screen] = std::move(*base);
  return true;
}

// Compares addresses, not contents, so a copied frame list, such as one from sceneFillerLayouts,
// gives an empty name.
std::string Screens::screenOf(const Value* frames) const {
  for (const auto& [name, file] : buffers) {
    if (file.contains("content") && &file["content"] == frames) return name;
  }
  return "";
}

// Turns an include frame into a group and returns the included screen's frames as its children.
// Without a usable include it returns nothing and leaves the frame untouched.
std::optional<Value> Screens::sceneFillerLayouts(Value& frame) {
  const Value& include = field(frame, "include");
  if (!include.is_string()) return std::nullopt;
  const Value* included = getFrameGroup(include.get<std::string>());
  if (!included) return std::nullopt;
  frame["_type"] = "group";
  // A copy, so that setting _group does not alter the kept screen, which other frames may include
  // under another group. Frames that already name a group keep it.
  Value copies = *included;
  const Value& groupName = field(frame, "_name");
  for (auto& copy : copies) {
    if (copy.is_object() && !copy.contains("_group") && !groupName.is_null()) copy["_group"] = groupName;
  }
  return copies;
}

// Takes the keyword without its @; an unknown one gives 0.
double Screens::symbol(const std::string& keyword) const {
  const Value& v = field(symbols_, keyword);
  return v.is_number() ? v.get<double>() : 0;
}

}  // namespace vantrel
