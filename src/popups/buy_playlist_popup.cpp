/*
 * Sells one coin-priced playlist. show() stores the given record with its defaults, starts
 * fetching the preview and wires the buttons; confirm() then compares the balance with the price
 * and either pays and passes the choice on, or arranges for a message to follow the card. The
 * preview lives in two handles that playAudio() fills and stopAudio() clears, and both hide() and
 * the destructor go through stopAudio(). Button and download callbacks hold weak pointers, so one
 * that arrives late finds no popup and leaves it alone.
 */
#include "popups/buy_playlist_popup.hpp"

#include "core/downloads.hpp"
#include "core/log.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "engine/io/files.hpp"
#include "ui/popup/popup_manager.hpp"

namespace vantrel {

namespace {

constexpr const char* kUnknownCover = "assets/generic/unknown_cover.png";

std::string textOf(const Value& record, const char* key) {
  const Value& v = field(record, key);
  return v.is_string() ? v.get<std::string>() : valueToText(v);
}

}  // namespace

BuyPlaylistPopup::BuyPlaylistPopup(const PopupContext& context, Outside outside)
    : Popup(context), outside_(std::move(outside)) {
  // No shared pointer owns the object yet, so weak_from_this() would be empty here; the handlers
  // that need it are wired in show().
  create();
}

BuyPlaylistPopup::~BuyPlaylistPopup() { stopAudio(); }

void BuyPlaylistPopup::create() {
  frameGroup = "buy_playlist_popup";
  _create();
}

std::string BuyPlaylistPopup::previewFile(const std::string& objectId) {
  // The id keeps the files of different playlists apart: "7" gives "buy_playlist_music_7.mp3".
  return "buy_playlist_music_" + objectId + ".mp3";
}

void BuyPlaylistPopup::show(const Value& given, PopupShown onShown, PopupHidden onHidden) {
  // Anything but an object becomes an empty one, because the defaults below are written by key.
  params_ = given.is_object() ? given : Value::object();
  if (outside_.designEvent)
    outside_.designEvent("Categories:Buy a Playlist:" + textOf(params_, "popup_txt") + ":Click");
  game_ = textOf(params_, "game");
  if (!truthy(field(params_, "popup_logo"))) params_["popup_logo"] = kUnknownCover;
  if (!truthy(field(params_, "color"))) params_["color"] = "green";
  downloadAudio(params_);
  if (sceneFiller) {
    std::weak_ptr<Popup> weak = weak_from_this();
    // Both close controls share this handler. The release runs even when the popup is already
    // gone.
    auto close = [weak](const UiEvent& e) {
      if (auto self = weak.lock()) self->hide();
      if (e.release) e.release();
    };
    sceneFiller->registerEvent("close_btn", "onClick", close);
    sceneFiller->registerEvent("touchzone_close", "onClick", close);
    sceneFiller->registerEvent("ok_btn", "onClick", [weak](const UiEvent& e) {
      if (auto self = std::static_pointer_cast<BuyPlaylistPopup>(weak.lock())) self->confirm();
      if (e.release) e.release();
    });
  }
  // The layout gets a copy without these two keys. params_ stays whole because confirm() still
  // reads the price and the id from it.
  Value data = params_;
  data.erase("playlistObject");
  data.erase("game");
  _show(std::move(onShown), std::move(onHidden), data);
}

void BuyPlaylistPopup::confirm() {
  context().playSound("buttonDown");
  const Value& priceValue = field(params_, "price");
  // A fraction is cut off, so 99.9 becomes 99. Without a coins callback the balance is 0, which
  // refuses any positive price.
  const long long price = priceValue.is_number() ? static_cast<long long>(priceValue.get<double>()) : 0;
  const long long coins = outside_.coins ? outside_.coins() : 0;
  // An exact balance is enough: 100 coins buy a price of 100 and addCoins receives -100, while 99
  // coins lead to the message below.
  if (coins >= price) {
    // Hiding first stops the preview before the "coins" sound. The click handler's shared pointer
    // keeps this object alive for the lines that follow.
    hide();
    if (outside_.designEvent)
      outside_.designEvent("Categories:Buy a Playlist:" + textOf(params_, "popup_txt") +
                           ":Buy:" + std::to_string(price));
    if (outside_.addCoins) outside_.addCoins(-price);
    context().playSound("coins");
    if (outside_.increaseSessionCount) outside_.increaseSessionCount(kGoal, static_cast<double>(price));
    playlistChosen(textOf(params_, "objectId"));
    return;
  }
  const TextSource* texts = context().ui.texts;
  const Value message = {{"popup_logo", "assets/popups/small_popup/need_coins/illu_plusdepieces.png"},
                         {"popup_txt", texts ? texts->find("error_not_enough_coins").value_or("error_not_enough_coins")
                                             : std::string("error_not_enough_coins")},
                         {"btn_txt", "popup_ok"},
                         {"color", "green"}};
  // The message follows once this card has gone, so that it is the current popup.
  PopupHidden closed = std::move(hideCallback);
  // The opener's own callback still runs, and runs first. openPopup and the message are captured
  // by value, so the step does not depend on this popup being alive.
  hideCallback = [closed = std::move(closed), open = outside_.openPopup, message](const Values& answer) {
    if (closed) closed(answer);
    if (open) open("message", message);
  };
  hide();
}

void BuyPlaylistPopup::playlistChosen(const std::string& objectId) {
  if (outside_.playlistChosen) outside_.playlistChosen(game_, objectId);
}

void BuyPlaylistPopup::downloadAudio(const Value& params) {
  const std::string objectId = textOf(params, "objectId");
  const std::string url = textOf(params, "preview");
  if (objectId.empty() || url.empty() || !outside_.downloads) return;
  const std::string file = previewFile(objectId);
  std::weak_ptr<Popup> weak = weak_from_this();
  Log& log = context().ui.log;
  // The log is captured apart from the popup, so a failed download is written even when the card
  // has been destroyed.
  outside_.downloads->loadFile(file, engine::Folder::Temporary, url, [weak, file, &log](const DownloadResult& r) {
    auto self = std::static_pointer_cast<BuyPlaylistPopup>(weak.lock());
    if (!r.ok) {
      log.write("BUYPLAYLIST", "Error download music " + file, 3);
      return;
    }
    // Closed meanwhile: nothing plays.
    if (self && self->active) self->playAudio(file);
  });
}

void BuyPlaylistPopup::playAudio(const std::string& file) {
  engine::Audio* audio = context().audio;
  if (!audio) return;
  const auto path = context().ui.app.files().pathFor(file, engine::Folder::Temporary);
  // A file without a path leaves the handle empty, and then nothing is played.
  audioHandle_ = path ? audio->loadStream(*path) : std::nullopt;
  if (audioHandle_) audio_ = audio->play(*audioHandle_);
}

void BuyPlaylistPopup::stopAudio() {
  engine::Audio* audio = context().audio;
  // The playing sound is stopped before its stream is disposed. Both handles are then emptied, so
  // the destructor's call after hide() has nothing left to do.
  if (audio && audio_) audio->stop(*audio_);
  if (audio && audioHandle_) audio->dispose(*audioHandle_);
  audio_.reset();
  audioHandle_.reset();
}

bool BuyPlaylistPopup::hide(const Values& answer) {
  stopAudio();
  return _hide(answer);
}

void registerBuyPlaylistPopup(std::function<BuyPlaylistPopup::Outside()> outside) {
  // The maker runs for each popup built, so each one gets freshly made callbacks. Without a maker
  // they are all empty, which the methods above allow for by testing them before use.
  PopupManager::registerClass(BuyPlaylistPopup::kClassName, [outside = std::move(outside)](const PopupContext& c) {
    return std::make_shared<BuyPlaylistPopup>(c, outside ? outside() : BuyPlaylistPopup::Outside{});
  });
}

}  // namespace vantrel
