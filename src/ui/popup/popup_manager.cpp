/*
 * Opens popups by name and tracks the current one. A name leads through registry_, read from JSON,
 * to a class name, and from there through the process-wide factory table to a new Popup. show()
 * wraps the caller's callback so that closing also clears current_ and transiting_; switchPopup()
 * hides the current popup and shows the next from a timer. showError() uses the same path with the
 * popup named "message".
 */
#include "ui/popup/popup_manager.hpp"

#include "app/services.hpp"
#include "core/dictionary.hpp"
#include "core/error_codes.hpp"
#include "core/file_utils.hpp"
#include "core/log.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"

namespace vantrel {
namespace {

// A local static is built on first use, so classes can register from static initialisers in other
// files, whatever their order.
std::map<std::string, PopupManager::Factory>& classes() {
  static std::map<std::string, PopupManager::Factory> table;
  return table;
}

}  // namespace

void PopupManager::registerClass(const std::string& className, Factory factory) {
  classes()[className] = std::move(factory);
}

bool PopupManager::hasClass(const std::string& className) { return classes().count(className) > 0; }

PopupManager::PopupManager(const PopupContext& context, const Dictionary* words)
    : context_(context), words_(words), loading_(context.ui.app.loop()) {
  group_ = context_.ui.app.display().newGroup();
}

PopupManager::~PopupManager() {
  *alive_ = false;
  for (engine::TimerId id : timers_) context_.ui.app.loop().cancel(id);
}

bool PopupManager::loadRegistry(const std::string& path) {
  // Cleared first: a missing or malformed file leaves an empty registry, not the previous one.
  registry_.clear();
  const auto file = loadJSON(context_.ui.app.files(), path, engine::Folder::Resource);
  if (!file || !file->is_object()) return false;
  for (const auto& [name, className] : file->items()) {
    if (!className.is_string() || !hasClass(className.get<std::string>())) {
      // Classes of screens not built yet register when they land.
      context_.ui.log.write("POPUPS", "No popup class for " + name + ": " + valueToText(className), 2);
      continue;
    }
    registry_[name] = className.get<std::string>();
  }
  return true;
}

std::shared_ptr<Popup> PopupManager::show(const std::string& name, const Value& data, PopupHidden onHidden) {
  context_.ui.log.write("POPUPS", "show " + name);
  const auto entry = registry_.find(name);
  // For an unknown name the caller gets null and onHidden is not called.
  if (entry == registry_.end()) return nullptr;
  const auto factory = classes().find(entry->second);
  if (factory == classes().end()) return nullptr;
  std::shared_ptr<Popup> popup = factory->second(context_);
  if (!popup) return nullptr;
  // Stays set until the fade-in or the close reports back; switchPopup() refuses requests
  // meanwhile.
  transiting_ = true;
  current_ = popup;
  std::weak_ptr<bool> alive = alive_;
  auto onShown = [this, alive] {
    if (alive.lock()) transiting_ = false;
  };
  auto closed = [this, alive, onHidden = std::move(onHidden)](const Values& answer) {
    if (alive.lock()) {
      context_.ui.log.write("POPUPS", "Hide callback");
      // Any managed popup that finishes hiding clears the current one.
      current_.reset();
      transiting_ = false;
    }
    // Outside the alive check: the opener gets its answer even after the manager is gone.
    if (onHidden) onHidden(answer);
  };
  popup->show(data.is_null() ? Value::object() : data, std::move(onShown), std::move(closed));
  return popup;
}

bool PopupManager::closeCurrentPopup() {
  if (!current_) return false;
  transiting_ = true;
  // A copy, because the close callback may reset current_ while the popup is still in use below.
  std::shared_ptr<Popup> popup = current_;
  popup->hide();
  // Still set means the close callback has not run yet; the timer then clears transiting_ after
  // the fade time plus a margin.
  if (current_) {
    std::weak_ptr<bool> alive = alive_;
    timers_.push_back(context_.ui.app.loop().performWithDelay(popup->showTime + kSwitchMarginMs, [this, alive] {
      if (alive.lock()) transiting_ = false;
    }));
  }
  return true;
}

bool PopupManager::switchPopup(const std::string& name, const Value& data, PopupHidden onHidden) {
  if (transiting_) return false;
  if (!current_) {
    show(name, data, std::move(onHidden));
    return true;
  }
  std::shared_ptr<Popup> popup = current_;
  popup->hide();
  std::weak_ptr<bool> alive = alive_;
  // The timer holds copies of name, data and onHidden, since the caller's arguments may be gone
  // when it fires.
  timers_.push_back(context_.ui.app.loop().performWithDelay(popup->showTime + kSwitchMarginMs,
                                                            [this, alive, name, data, onHidden = std::move(onHidden)] {
                                                              if (!alive.lock()) return;
                                                              transiting_ = false;
                                                              show(name, data, onHidden);
                                                            }));
  return true;
}

void PopupManager::showError(const Value& error, const std::string& context, const std::string& defaultKey,
                             std::function<void()> onHidden, std::optional<double> fontSize) {
  // The result carries a text key, looked up in the dictionary when there is one and in the UI
  // texts otherwise.
  const ErrorMessage message = getErrorMessage(context_.ui.log, error, context, defaultKey);
  Value data = {{"error_code", message.error_code},
                {"btn_txt", "popup_ok"},
                {"popup_txt", words_ ? words_->getText(message.txt) : textFor(context_.ui.texts, message.txt)},
                {"color", "green"}};
  if (fontSize) data["fontSize"] = *fontSize;
  context_.ui.log.write("ERROR", "code: " + valueToText(message.error_code) + " - text: " + message.txt, 3);
  show("message", data, [onHidden = std::move(onHidden)](const Values&) {
    if (onHidden) onHidden();
  });
}

PopupManager* popupManager(const ShellHooks& shell) {
  // The cast gives null both when no hooks are set and when they are of another kind.
  auto* hooks = dynamic_cast<PopupManagerHooks*>(shell.popups.get());
  return hooks ? &hooks->manager() : nullptr;
}

void installPopupManager(Services& s) {
  auto manager = std::make_shared<PopupManager>(popupContextOf(s), s.words.get());
  // Popup classes must be registered by now, as loadRegistry() skips entries whose class is
  // unknown.
  manager->loadRegistry();
  s.shell.popups = std::make_shared<PopupManagerHooks>(manager);
}

}  // namespace vantrel
