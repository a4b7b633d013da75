/*
 * Fills a table of playable handles shortly after construction and answers lookups by name. An
 * effect that failed to load is simply absent, so a caller gets the same empty result before
 * loading and after a failure. The two free functions share no state with the table: one opens a
 * popup, the other reads a JSON resource.
 */
#include "core/sounds.hpp"

#include <exception>

#include "core/log.hpp"
#include "core/shell_hooks.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"

namespace vantrel {

const SoundEffect kSoundEffects[8] = {
    {"coins", "coins.wav"},
    {"buttonDown", "rackTap.wav"},
    {"correctAnswer", "correct_answer.wav"},
    {"wrongAnswer", "wrong_answer.wav"},
    {"countdown", "countdown.wav"},
    {"win", "win.wav"},
    {"catWoosh", "cat_loading.mp3"},
    {"texteSims", "texte_sims.mp3"},
};

Sounds::Sounds(engine::Loop& loop, engine::Audio* audio, const engine::Files& files, Log& log)
    : loop_(loop), audio_(audio), files_(files), log_(log) {
  // The callback captures this, so the destructor cancels the timer; otherwise an object destroyed
  // within the 10 ms would still be called.
  timer_ = loop_.performWithDelay(kLoadDelayMs, [this] { loadAll(); });
}

Sounds::~Sounds() { loop_.cancel(timer_); }

bool Sounds::addSound(const std::string& name, const std::string& file) {
  if (!audio_) return false;
  const auto path = files_.pathFor("assets/sounds/" + file, engine::Folder::Resource);
  if (!path) return false;
  try {
    const auto sound = audio_->loadSound(*path);
    if (!sound) return false;
    // Written only after a successful load, so a failed reload under a known name keeps the
    // earlier handle.
    sounds_[name] = *sound;
    return true;
  } catch (const std::exception&) {
    // A decoder that throws must not stop the other effects.
    return false;
  }
}

void Sounds::loadAll() {
  bool allLoaded = true;
  // addSound stands left of && so that it runs even after a failure; the other way round, the
  // first failed effect would skip the rest.
  for (const SoundEffect& effect : kSoundEffects) allLoaded = addSound(effect.name, effect.file) && allLoaded;
  if (!allLoaded) log_.write("SOUNDS", "There was a fail loading the sounds :( false", 4);
}

std::optional<engine::SoundHandle> Sounds::handle(const std::string& name) const {
  const auto it = sounds_.find(name);
  if (it == sounds_.end()) return std::nullopt;
  return it->second;
}

void internetFail(PopupHooks* popups, std::function<void()> callback) {
  const Value data = {
      {"popup_logo", "assets/popups/small_popup/connexion/illu_connexion.png"},
      {"popup_txt", "error_no_internet"},
      {"btn_txt", "popup_ok"},
      {"color", "green"},
  };
  auto onHidden = [callback = std::move(callback)](const Values&) {
    if (callback) callback();
  };
  if (popups) popups->open("message", data, std::move(onHidden));
}

std::optional<Value> loadFile(const engine::Files& files, const std::string& path) {
  const auto text = files.read(path, engine::Folder::Resource);
  if (!text) return std::nullopt;
  return engine::parseJson(*text);
}

}  // namespace vantrel
