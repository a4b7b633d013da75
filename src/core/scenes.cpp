/*
 * Switches scenes through the engine's library and keeps the state around it: current and previous
 * name, the guard flag and the list of scenes seen. switchScene refuses while the guard is up,
 * raises it, and for a registered name closes the popup, gives the library a factory if needed and
 * goes to the scene. A timer lowers the guard, not a signal from the scene. Factories must be set
 * before the first switch to their scene, as a name the library already knows is left alone.
 */
#include "core/scenes.hpp"

#include "core/collections.hpp"
#include "core/core_services.hpp"
#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "core/shell_hooks.hpp"
#include "engine/widgets/text_input.hpp"

namespace vantrel {

// A registry that is not a record becomes an empty one, so module paths then come back empty.
Scenes::Scenes(engine::Loop& loop, engine::SceneLibrary* library, Value registry, Context context)
    : loop_(loop),
      library_(library),
      context_(context),
      registry_(registry.is_object() ? std::move(registry) : Value::object()) {}

// A pending guard timer would otherwise write to the destroyed object.
Scenes::~Scenes() { loop_.cancel(transTimer_); }

Scenes::Context scenesContextOf(CoreServices& s) {
  return Scenes::Context{s.config, *s.log, s.localStorage.get(), s.textInput, &s.shell};
}

void Scenes::setFactory(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

std::string Scenes::modulePath(const std::string& name) const {
  const Value& path = field(registry_, name);
  return path.is_string() ? path.get<std::string>() : std::string();
}

std::string moduleBaseName(const std::string& modulePath) {
  constexpr std::size_t kPrefixLength = 15;  // "scripts.scenes.", "scripts.avatar."
  // The prefix is cut by length and not compared: "scripts.scenes.menu" gives "menu", and a path
  // of 15 bytes or fewer gives an empty text.
  std::size_t at = kPrefixLength;
  // Never from inside a character.
  while (at < modulePath.size() && (static_cast<unsigned char>(modulePath[at]) & 0xC0) == 0x80) ++at;
  return at < modulePath.size() ? modulePath.substr(at) : "";
}

std::string Scenes::effectFor(const Value& effect) {
  if (effect.is_null()) return "slideLeft";
  if (effect.is_string()) return effect.get<std::string>();
  return "";  // 0, false: no effect
}

double Scenes::timeFor(const Value& time, const Value& config) {
  // A time of 0 or below does not mean an instant switch; it falls back to the config, and without
  // a number there to 200.
  if (time.is_number() && time.get<double>() > 0) return time.get<double>();
  const Value& fallback = field(config, "sceneTransitionTime");
  return fallback.is_number() ? fallback.get<double>() : 200;
}

Value Scenes::scenesSeen() const {
  if (context_.settings) {
    const Value& seen = context_.settings->getKey("scenesSeen");
    if (seen.is_array()) return seen;
  }
  return Value::array();
}

void Scenes::rememberSeen(const std::string& name) {
  Value seen = scenesSeen();
  // A scene seen before causes no write to the settings and no look at the achievement.
  if (isIn(seen, name)) return;
  seen.push_back(name);
  // Counted before the list is moved into the settings.
  const std::size_t count = seen.size();
  if (context_.settings) context_.settings->setKey("scenesSeen", std::move(seen));
  // The test is "at least", so each further new scene asks for the unlock again.
  if (count >= kTrotterCount && context_.shell && context_.shell->achievements) {
    context_.shell->achievements->unlock("game_trotter");
  }
}

void Scenes::ensureFactory(const std::string& name) {
  if (!library_ || library_->isRegistered(name)) return;
  if (auto it = factories_.find(name); it != factories_.end() && it->second) {
    library_->registerScene(name, it->second);
  } else if (fallback_) {
    // The fallback serves many names, so the registered function carries its own copies of the
    // fallback and of this name.
    library_->registerScene(name, [fallback = fallback_, name] { return fallback(name); });
  }
}

bool Scenes::switchScene(const std::string& name, const Value& effect, const Value& params, const Value& time) {
  // False means only that a switch is still running; nothing has been changed.
  if (transiting_) return false;
  previousScene_ = currentScene_;
  const std::string effectName = effectFor(effect);
  const double ms = timeFor(time, context_.config);

  if (context_.textInput) context_.textInput->setFocus(nullptr);

  transiting_ = true;
  // A timer left from an earlier switch would lower the new guard too early.
  loop_.cancel(transTimer_);
  // The guard outlasts the transition by kGuardExtraMs, so calls made while the scenes still move
  // are refused.
  transTimer_ = loop_.performWithDelay(ms + kGuardExtraMs, [this] { transiting_ = false; });

  context_.log.write("self", "switch scene " + name + " - " + numberToText(ms));

  // True means that the call was accepted, not that the scene changed: for an unregistered name
  // the guard still stays up until its timer runs.
  if (!isRegistered(name)) return true;
  rememberSeen(name);
  // Set before gotoScene, so code that runs during the switch and asks for the current scene gets
  // the new name.
  currentScene_ = name;
  if (context_.shell && context_.shell->popups) context_.shell->popups->closeCurrentPopup();
  if (library_) {
    ensureFactory(name);
    engine::GotoOptions options;
    options.effect = effectName;
    options.time = ms;
    options.params = params;
    library_->gotoScene(name, options);
  }
  return true;
}

void Scenes::removeScene(const std::string& name) {
  if (isRegistered(name) && library_) library_->removeScene(name);
}

}  // namespace vantrel
