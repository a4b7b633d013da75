/*
 * Shows the summary of one finished round: both players' results per song, previews to listen to,
 * links to the music services and a share toggle. show() resolves the game and round, registers
 * the buttons, displays the card and draws the song grid. A tap on a row goes through toggle(),
 * which starts or stops a preview and redraws the grid from songRows(). The playing_, downloading_
 * and playId_ fields carry the preview state between taps, redraws and the download's answer.
 * Callbacks that may arrive late check that the popup still exists before touching it.
 */
#include "popups/resume_popup.hpp"

#include <algorithm>

#include "core/enums.hpp"
#include "core/text_source.hpp"
#include "engine/app.hpp"
#include "model/game.hpp"
#include "model/round.hpp"
#include "model/user.hpp"
#include "ui/layout/screens.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel {

namespace {

constexpr const char* kFrames = "resume_popup";
constexpr const char* kBoard = "stats_end";

// A configured number loses its fraction; without one the value is 86400 seconds, one day.
std::int64_t autoCheckSeconds(const Value& config) {
  const Value& v = field(config, "facebookShareAutoCheckTime");
  return v.is_number() ? static_cast<std::int64_t>(v.get<double>()) : 86400;
}

}  // namespace

// share_ reads cards_.settings, not the parameter that has been moved from, so cards_ has to be
// declared ahead of share_ in the class.
ResumePopup::ResumePopup(const PopupContext& context, ResultCardContext cards)
    : Popup(context),
      cards_(std::move(cards)),
      share_(cards_.settings, "fb_round", autoCheckSeconds(context.ui.config)) {
  create();
}

ResumePopup::~ResumePopup() {
  *alive_ = false;
  if (grid_) grid_->destroy();
}

void ResumePopup::create() {
  frameGroup = kFrames;
  _create();
}

void ResumePopup::show(const Value& data, PopupShown onShown, PopupHidden onHidden) {
  // The board was left before the summary came up.
  if (!cards_.currentScene || cards_.currentScene() != kBoard) return;
  const Value& id = field(data, "game");
  game_ = id.is_string() && cards_.findGame ? cards_.findGame(id.get<std::string>()) : nullptr;
  const Value& index = field(data, "roundId");
  const int n = index.is_number() ? index.get<int>() : 0;
  // Round numbers start at 1, so roundId 3 reads rounds[2]; a missing id becomes 0 and is turned
  // away here with the other out-of-range values.
  if (!game_ || n < 1 || n > static_cast<int>(game_->rounds.size())) return;
  round_ = game_->rounds[n - 1];
  category_ = field(data, "nameManche").is_string() ? data["nameManche"].get<std::string>() : std::string();
  std::weak_ptr<Popup> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<ResumePopup>(weak.lock()); };
  if (sceneFiller) {
    for (const char* name : {"close_btn", "touchzone_close"}) {
      sceneFiller->registerEvent(name, "onClick", [self](const UiEvent& e) {
        if (e.release) e.release();
        if (auto popup = self()) popup->hide({false});
      });
    }
    sceneFiller->registerEvent("continue_btn", "onClick", [self](const UiEvent& e) {
      if (e.release) e.release();
      if (auto popup = self()) popup->continueRound();
    });
    sceneFiller->registerEvent("share_fb_touchzone", "onClick", [self](const UiEvent&) {
      if (auto popup = self()) popup->share_.flip(popup->cards_.now());
    });
    sceneFiller->registerEvent("spotify_btn", "onClick", [self](const UiEvent& e) {
      if (auto popup = self(); popup && popup->cards_.openUrl) popup->cards_.openUrl(popup->trackSetUrl());
      if (e.release) e.release();
    });
    sceneFiller->registerEvent("itunes_btn", "onClick", [self](const UiEvent& e) {
      auto popup = self();
      if (!popup || !popup->cards_.storeLink) return;
      const auto& questions = popup->round_->questions;
      // An empty list must leave here, because the clamp below needs an upper bound of at least 1.
      if (questions.empty()) return;
      // Takes the row last chosen for listening, kept in range: with five songs, a playId_ of 0
      // gives index 0 and one of 7 gives index 4.
      const Question& question = questions[std::clamp(popup->playId_, 1, static_cast<int>(questions.size())) - 1];
      std::weak_ptr<bool> alive = popup->alive_;
      // Copied because the lookup may answer after this click event is gone.
      auto release = e.release;
      // Without a page the button stays locked until the card closes.
      popup->cards_.storeLink(question.title + "+" + question.artist,
                              [self, alive, release](std::optional<std::string> link) {
                                if (alive.expired() || !link) return;
                                if (auto p = self(); p && p->cards_.openUrl) p->cards_.openUrl(*link);
                                if (release) release();
                              });
    });
  }
  Value filled = data;
  filled["round_label"] = textFor(context().ui.texts, "resume_round") + " " + std::to_string(n);
  // Both indexes count from 1, hence the - 1 on lookup; suffix 1 is the local player and suffix 2
  // the opponent.
  const int sides[2] = {game_->playerIndex, game_->opponentIndex};
  for (int k = 1; k <= 2; ++k) {
    const User* user = game_->players[sides[k - 1] - 1].get();
    filled["avatar_" + std::to_string(k)] = user ? user->picture : std::string();
    filled["objectId_" + std::to_string(k)] = user && user->objectId ? *user->objectId : std::string();
  }
  _show(std::move(onShown), std::move(onHidden), filled);
  if (!sceneFiller) return;
  // Follows _show() and needs the scene; the round's shared flag is handed over so that a round
  // already shared can be told apart.
  share_.setUp(*sceneFiller, cards_.isFacebookConnected && cards_.isFacebookConnected(), round_->shared, cards_.now());
  drawSongsList();
}

// Every close made through this method silences the preview first; stop() does nothing when no
// preview is running.
bool ResumePopup::hide(const Values& answer) {
  stop();
  return _hide(answer);
}

// Builds one row per question, in the order of the questions, so grid row i matches rows[i - 1]
// and questions[i - 1]. The avatars are the same for each row and are read once before the loop.
Value ResumePopup::songRows() const {
  Value rows = Value::array();
  if (!round_) return rows;
  const int mine = game_->playerIndex, theirs = game_->opponentIndex;
  Value avatars[2][2];
  const int sides[2] = {mine, theirs};
  for (int k = 0; k < 2; ++k) {
    const User* user = game_->players[sides[k] - 1].get();
    avatars[k][0] = user ? user->picture : std::string();
    avatars[k][1] = user && user->objectId ? *user->objectId : std::string();
  }
  for (std::size_t q = 0; q < round_->questions.size(); ++q) {
    const Question& question = round_->questions[q];
    const AnswerRecord* left = round_->record(mine, static_cast<int>(q) + 1);
    const AnswerRecord* right = round_->record(theirs, static_cast<int>(q) + 1);
    // Only the chosen row of a running or loading preview is current: it shows the listening
    // image, the others show the streaming link.
    const bool current = playing_ && playId_ == static_cast<int>(q) + 1;
    rows.push_back({{"title", question.title},
                    {"artist", question.artist},
                    {"cover_url", question.cover},
                    {"cover_id", question.objectId},
                    {"audio_url", question.audio},
                    {"score_left", left ? left->score : 0},
                    {"score_right", right ? right->score : 0},
                    {"state_left", toInt(left && left->score > 0 ? Status::SUCCESS : Status::NONE)},
                    {"state_right", toInt(right && right->score > 0 ? Status::SUCCESS : Status::NONE)},
                    {"alpha_result_gauche", left && left->answered ? 1 : 0},
                    {"alpha_result_droite", right && right->answered ? 1 : 0},
                    {"avatar_1", avatars[0][0]},
                    {"objectId_1", avatars[0][1]},
                    {"avatar_2", avatars[1][0]},
                    {"objectId_2", avatars[1][1]},
                    {"play_state", toInt(current ? Status::SUCCESS : Status::NONE)},
                    {"alpha_listen", current ? 1 : 0},
                    {"alpha_spotify", current ? 0 : 1}});
  }
  return rows;
}

// Joins the round's track ids into one address. Category "Pop Hits" with ids a and b gives
// uri=spotify:trackset:PopHits:a,b, with the spaces removed and a comma after each id.
std::string ResumePopup::trackSetUrl() const {
  std::string uri = "spotify:trackset:" + category_ + ":";
  if (round_)
    for (const Question& q : round_->questions) uri += q.spotifyId + ",";
  const std::string& base = cards_.embedPlayerUrl;
  // A base that already has a query is extended with "&" instead of a second "?".
  std::string url = base + (base.find('?') == std::string::npos ? "?" : "&") + "uri=" + uri;
  url.erase(std::remove(url.begin(), url.end(), ' '), url.end());
  return url;
}

void ResumePopup::drawSongsList() {
  // The old grid goes before the lookups, so when one of them fails grid_ stays null rather than
  // pointing at a destroyed grid.
  if (grid_) grid_->destroy();
  grid_.reset();
  Screens& screens = context().ui.screens;
  Value* cells = screens.getFrameGroup(kGrid);
  const Value* frame = screens.findFrame(kGrid, kGrid);
  engine::Group* parent = sceneFiller ? sceneFiller->getGroup("popup_group") : nullptr;
  if (!cells || !frame || !parent) return;
  grid_ = SpecialGrid::create(context().ui, *frame, cells, parent);
  const Value rows = songRows();
  grid_->init(rows);
  // What shows of each row follows its data.
  const std::pair<const char*, const char*> shown[] = {
      {"listen_spotify_img", "alpha_spotify"},  {"listen_img", "alpha_listen"},
      {"result_gauche", "alpha_result_gauche"}, {"score_gauche", "alpha_result_gauche"},
      {"result_droite", "alpha_result_droite"}, {"score_droite", "alpha_result_droite"}};
  for (int i = 1; i <= grid_->getNumberElements(); ++i)
    for (const auto& [name, key] : shown)
      if (engine::DisplayObject* o = grid_->getElement(i, name)) o->alpha = rows[i - 1][key].get<double>();
  // The redraw made new elements, so the row handlers have to be attached again each time.
  registerEvents();
}

void ResumePopup::refreshSongsList() { drawSongsList(); }

void ResumePopup::registerEvents() {
  std::weak_ptr<bool> alive = alive_;
  for (int i = 1; i <= grid_->getNumberElements(); ++i) {
    if (Element* zone = grid_->getElementClass(i, "touchzone"); zone && zone->widget) {
      // The list is drawn again on a toggle: not from inside its own row's tap.
      zone->widget->onClick([this, alive, i](const UiEvent&) {
        context().ui.app.loop().post([this, alive, i] {
          // Checked when the posted task runs, since the popup may be destroyed between the tap
          // and that moment.
          if (!alive.expired()) toggle(i);
        });
      });
    }
    if (Element* link = grid_->getElementClass(i, "listen_spotify_img"); link && link->widget) {
      link->widget->onClick([this, alive, i](const UiEvent& e) {
        if (alive.expired()) return;
        if (cards_.openUrl && round_ && i <= static_cast<int>(round_->questions.size()))
          cards_.openUrl(round_->questions[i - 1].spotifyUrl);
        if (e.release) e.release();
      });
    }
  }
  // A new grid does not carry over the widened zone of the playing row, so it is applied again.
  if (playing_) growTouchzone(playId_);
}

// Copies position and width from the named keys of the touchzone frame; a key that is missing or
// not a number leaves that side as it is.
void ResumePopup::setTouchzone(int i, const char* xKey, const char* wKey) {
  const Value* frame = context().ui.screens.findFrame("touchzone", kGrid);
  engine::DisplayObject* zone = grid_ ? grid_->getElement(i, "touchzone") : nullptr;
  if (!frame || !zone) return;
  if (const Value& x = field(*frame, xKey); x.is_number()) zone->x = x.get<double>();
  if (const Value& w = field(*frame, wKey); w.is_number()) zone->setProperty("width", w.get<double>());
}

void ResumePopup::growTouchzone(int i) { setTouchzone(i, "x_new", "w_new"); }
void ResumePopup::reduceTouchzone(int i) { setTouchzone(i, "x", "w"); }

// Taps are ignored during a download. While a preview plays, a tap on any row only stops it, and
// starting another song takes a second tap.
void ResumePopup::toggle(int i) {
  if (downloading_) return;
  if (playing_) {
    stop();
    refreshSongsList();
    reduceTouchzone(i);
    return;
  }
  // The state changes before the redraw because songRows() reads it to pick the current row.
  play(i);
  refreshSongsList();
  growTouchzone(i);
}

void ResumePopup::play(int i) {
  if (playing_ || !round_ || i < 1 || i > static_cast<int>(round_->questions.size())) return;
  playId_ = i;
  const Question& question = round_->questions[i - 1];
  const std::string file = question.previewName();
  // Both flags are set before loadPreview, which may answer before it returns; set afterwards,
  // they would undo the reset and downloading_ would block further taps.
  downloading_ = true;
  playing_ = true;
  if (!cards_.loadPreview) return onDownloadError();
  std::weak_ptr<bool> alive = alive_;
  cards_.loadPreview(question.audio, file, [this, alive, file](bool ok) {
    if (alive.expired()) return;
    if (!ok) return onDownloadError();
    downloading_ = false;
    // Closing the card during the download clears playing_ through stop(), so a file that arrives
    // late stays silent.
    if (active && playing_ && cards_.playPreview) cards_.playPreview(file);
  });
}

void ResumePopup::onDownloadError() {
  // Nothing plays: the row goes back to its resting state.
  downloading_ = false;
  // Cleared ahead of the redraw, or the failed row would still be drawn as playing.
  playing_ = false;
  if (active) refreshSongsList();
}

void ResumePopup::stop() {
  if (!playing_) return;
  if (cards_.stopPreview) cards_.stopPreview();
  // playId_ is kept, so the store button still refers to the song last chosen.
  playing_ = false;
}

void ResumePopup::continueRound() {
  // The story goes out on its own: nothing here waits for it.
  if (share_.checked() && round_) {
    if (cards_.launchPlaylist) cards_.launchPlaylist(round_->objectId);
    // Set before the save so that the saved player can include it, and a later summary of this
    // round passes it to the share toggle.
    round_->shared = true;
    if (cards_.savePlayer) cards_.savePlayer();
  }
  hide({false});
}

}  // namespace vantrel
