#pragma once

#include <memory>
#include <string>

#include "popups/result_card_context.hpp"
#include "popups/share_box.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

class Game;
class Round;
class SpecialGrid;

// The summary of one round over the match board: its five songs with both
// players' points and marks, a tap on a song to hear its preview again, a link
// per song and one for the whole round to the streaming service, the music
// store's page of the song heard last, and the share box.
class ResumePopup : public Popup {
 public:
  static constexpr const char* kGrid = "resume_popup_grid";

  ResumePopup(const PopupContext& context, ResultCardContext cards);
  ~ResumePopup() override;

  void create() override;
  // Shows nothing unless the match board is the current scene.
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;
  bool hide(const Values& answer = {}) override;

  void toggle(int i);
  void play(int i);
  void stop();
  void refreshSongsList();

  // The song rows of the round as the cells are filled.
  Value songRows() const;
  // The streaming service's player with every track of the round.
  std::string trackSetUrl() const;

  bool playing() const { return playing_; }
  bool downloading() const { return downloading_; }
  int playId() const { return playId_; }
  SpecialGrid* grid() const { return grid_.get(); }
  const ShareBox& shareBox() const { return share_; }

 private:
  void drawSongsList();
  void registerEvents();
  void growTouchzone(int i);
  void reduceTouchzone(int i);
  void setTouchzone(int i, const char* xKey, const char* wKey);
  void onDownloadError();
  void continueRound();

  ResultCardContext cards_;
  ShareBox share_;
  std::shared_ptr<Game> game_;
  std::shared_ptr<Round> round_;
  std::string category_;
  bool playing_ = false;
  bool downloading_ = false;
  int playId_ = 1;
  std::shared_ptr<SpecialGrid> grid_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel
