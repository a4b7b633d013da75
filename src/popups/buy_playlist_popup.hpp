#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/media/audio.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

class Downloads;

// One coin-priced category: its icon, title and price, with its preview playing
// while the popup is up. Confirming with enough coins pays and chooses the
// category for the round; with too few it says so.
class BuyPlaylistPopup final : public Popup {
 public:
  static constexpr const char* kClassName = "BuyPlaylistPopup";
  static constexpr const char* kGoal = "vtl-maximize-coins-spent";

  // What the popup reaches beyond the screen (made by the screens' composition root).
  struct Outside {
    std::function<long long()> coins;
    std::function<void(long long)> addCoins;
    // Forgets the match's offered list and opens the round set-up with the category.
    std::function<void(const std::string& gameId, const std::string& playlistId)> playlistChosen;
    std::function<void(const std::string& name, const Value& data)> openPopup;
    std::function<void(const std::string& eventId)> designEvent;
    std::function<void(const std::string& goal, double amount)> increaseSessionCount;
    Downloads* downloads = nullptr;  // none: no preview
  };

  BuyPlaylistPopup(const PopupContext& context, Outside outside);
  ~BuyPlaylistPopup() override;

  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;
  bool hide(const Values& answer = {}) override;

  // The preview's file in the temporary folder: fetched once, played from there after.
  static std::string previewFile(const std::string& objectId);

  void playlistChosen(const std::string& objectId);
  void downloadAudio(const Value& params);
  void playAudio(const std::string& file);
  void stopAudio();

  bool playing() const { return audio_.has_value(); }

 private:
  void confirm();

  Outside outside_;
  Value params_;
  std::string game_;
  std::optional<engine::SoundHandle> audioHandle_;
  std::optional<int> audio_;
};

// Makes the class known to the popup manager with what it reaches.
void registerBuyPlaylistPopup(std::function<BuyPlaylistPopup::Outside()> outside);

}  // namespace vantrel
