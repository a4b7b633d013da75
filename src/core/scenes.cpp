#include "core/scenes.hpp"

#include "core/collections.hpp"
#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "core/services.hpp"
#include "engine/widgets/text_input.hpp"

namespace vantrel {

Scenes::Scenes(engine::Loop& loop, engine::SceneLibrary* library, Value registry)
    : loop_(loop), library_(library), registry_(registry.is_object() ? std::move(registry) : Value::object()) {}

Scenes::~Scenes() { loop_.cancel(transTimer_); }

void Scenes::setModule(const std::string& modulePath, ModuleFactory factory) {
  modules_[modulePath] = std::move(factory);
}

std::string Scenes::effectFor(const Value& effect) {
  if (effect.is_null()) return "slideLeft";
  if (effect.is_string()) return effect.get<std::string>();
  return "";  // 0, false: no effect
}

double Scenes::timeFor(const Value& time, const Value& config) {
  if (time.is_number() && time.get<double>() > 0) return time.get<double>();
  const Value& fallback = field(config, "sceneTransitionTime");
  return fallback.is_number() ? fallback.get<double>() : 200;
}

Value Scenes::scenesSeen() const {
  const Services& s = services();
  if (s.localStorage) {
    const Value& seen = s.localStorage->getKey("scenesSeen");
    if (seen.is_array()) return seen;
  }
  return Value::array();
}

void Scenes::rememberSeen(const std::string& name) {
  Services& s = services();
  Value seen = scenesSeen();
  if (isIn(seen, name)) return;
  seen.push_back(name);
  const std::size_t count = seen.size();
  if (s.localStorage) s.localStorage->setKey("scenesSeen", std::move(seen));
  if (count >= kTrotterCount && s.shell.achievements) s.shell.achievements->unlock("game_trotter");
}

void Scenes::ensureFactory(const std::string& name) {
  if (!library_ || library_->isRegistered(name)) return;
  const Value& module = field(registry_, name);
  const std::string path = module.is_string() ? module.get<std::string>() : std::string();
  ModuleFactory factory = fallback_;
  if (auto it = modules_.find(path); it != modules_.end()) factory = it->second;
  if (!factory) return;
  library_->registerScene(name, [factory, name] { return factory(name); });
}

bool Scenes::switchScene(const std::string& name, const Value& effect, const Value& params, const Value& time) {
  if (transiting_) return false;
  Services& s = services();
  previousScene_ = currentScene_;
  const std::string effectName = effectFor(effect);
  const double ms = timeFor(time, s.config);

  if (s.textInput) s.textInput->setFocus(nullptr);

  transiting_ = true;
  loop_.cancel(transTimer_);
  transTimer_ = loop_.performWithDelay(ms + kGuardExtraMs, [this] { transiting_ = false; });

  log("self", "switch scene " + name + " - " + numberToText(ms));

  if (!isRegistered(name)) return true;
  rememberSeen(name);
  currentScene_ = name;
  if (s.shell.popups) s.shell.popups->closeCurrentPopup();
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
