#pragma once

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "core/value.hpp"
#include "ui/ui_context.hpp"

namespace engine {
class Files;
}

namespace vantrel {

class Log;

// The layout keywords and their numbers for the device class of `config`
// (SCREEN_WIDTH, TOPBAR_HEIGHT, GAME_SCALE, ...).
Value buildSymbols(const Value& config, Log& log);

// Replaces every "@KEYWORD" in the texts of the frames (at any depth); a text
// that then reads as a number becomes that number.
void sceneFillerKeywords(Value& frames, const Value& symbols);

// Multiplies the geometry and font numbers of every record (at any depth) by
// the scale, rounding halves up.
void scaleForTablet(Value& node, double scale);

// `_copy`: fills into the frame every key it lacks or holds as false from the
// source, at any depth, except the store's own bookkeeping (`_processed`); a record
// that receives a text with a data placeholder is filled at fill time.
void copyFrameKeys(Value& frame, const Value& source);

// Fill-time substitution of one frame copy in place: #{data}, :references: and
// !{expressions}, skipping records marked `_processed` and `text_to_display`.
// #{keys} without data are looked up in the context's texts. `where` names the screen
// and frame for the log line of a malformed expression.
Value& processFrame(const UiContext& ui, Value& record, const Value& data, const Value& frames,
                    const std::string& where = "");

// The layout store: reads each screen's base and device files once, merges,
// scales, replaces keywords, pre-resolves what needs no data, and keeps it.
class Screens {
 public:
  // config: read at every load (device class, tablet scale); the random source is
  // the layouts' expressions'.
  Screens(const engine::Files& files, const Value& config, Log& log, std::mt19937_64& random);

  void create();

  // Frame groups are handed out as the stored lists themselves (not copies).
  // Screen names default to the current scene's.
  Value* getFrame(std::size_t index, const std::string& screen = "");
  Value* findFrame(const std::string& name, const std::string& screen = "");
  Value* getFrameGroup(const std::string& screen = "");

  void preProcessFrame(Value& record, const Value& frames, const std::string& screen = "");
  void preProcessFrames(Value& frames, const std::string& screen = "");
  bool loadScreen(const std::string& screen);
  // The decoded file, scaled for tablets unless it is an "ipad" file.
  std::optional<Value> loadBuffer(const std::string& screen, const std::string& buffer) const;
  static std::string getScreenPath(const std::string& screen, const std::string& buffer);

  // The screen whose stored frame group this is ("" when it is none of them).
  std::string screenOf(const Value* frames) const;

  // For a "layout" frame: deep copies of the included screen's frames, each
  // without `_group` put into the including frame's group; the frame turns
  // into a group. Nothing when the included screen has no frame group.
  std::optional<Value> sceneFillerLayouts(Value& frame);

  const Value& symbols() const { return symbols_; }
  // A keyword's number (GAME_SCALE, TOPBAR_HEIGHT, ...); 0 when it is none.
  double symbol(const std::string& keyword) const;

  // The current scene's module path ("scripts.scenes.home"), for frames built only in
  // some scenes and for the default screen name (the path's base name). Scene
  // navigation knows it: the scene factories' installer points the hook there.
  std::string currentModulePath() const { return currentSceneModule ? currentSceneModule() : std::string(); }
  std::function<std::string()> currentSceneModule;

  std::map<std::string, Value> buffers;  // screen -> decoded base file

 private:
  const engine::Files& files_;
  const Value& config_;
  Log& log_;
  std::mt19937_64& random_;
  Value symbols_;
};

}  // namespace vantrel
