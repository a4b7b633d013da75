/*
 * Shows received life gifts and friends as one list and handles them by row or all at once. show()
 * copies the three lists from its data, registers the buttons and draws; a tapped row comes back
 * through the loop to handleRow(), which sends, removes the entry and redraws. Sending goes
 * through send(), which waits for the app request dialogs before it adds lives and tells the
 * backend. Its callbacks share their own state and do not need the popup to be alive.
 */
#include "popups/accept_lives_popup.hpp"

#include "core/log.hpp"
#include "engine/app.hpp"
#include "model/player.hpp"
#include "online/fb_manager.hpp"
#include "online/server_api.hpp"
#include "ui/layout/screens.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel {

namespace {

constexpr const char* kTag = "LIVES";

Value listOf(const Value& data, const char* key) {
  const Value& v = field(data, key);
  return v.is_array() ? v : Value::array();
}

}  // namespace

AcceptLivesPopup::AcceptLivesPopup(const PopupContext& context, LivesContext lives)
    : Popup(context), lives_(std::move(lives)) {
  // The button events are not registered here but in show(), since weak_from_this() gives nothing
  // until a shared pointer owns the popup.
  create();
}

AcceptLivesPopup::~AcceptLivesPopup() { destroyList(); }

void AcceptLivesPopup::create() {
  frameGroup = "accept_lives_popup";
  _create();
}

void AcceptLivesPopup::show(const Value& data, PopupShown onShown, PopupHidden onHidden) {
  gifts_ = listOf(data, "gifts");
  friends_ = listOf(data, "facebookUsers");
  playerGifts_ = listOf(data, "playerGifts");
  if (sceneFiller) {
    // Handlers keep only a weak pointer, so a stored handler does not keep the popup alive. The
    // button's release is called even when the popup is already gone.
    std::weak_ptr<Popup> weak = weak_from_this();
    sceneFiller->registerEvent("close_btn", "onClick", [weak](const UiEvent& e) {
      if (auto self = weak.lock()) self->hide();
      if (e.release) e.release();
    });
    sceneFiller->registerEvent("touchzone_close", "onClick", [weak](const UiEvent&) {
      if (auto self = weak.lock()) self->hide({true});
    });
    sceneFiller->registerEvent("accept_all", "onClick", [weak](const UiEvent& e) {
      if (auto self = std::static_pointer_cast<AcceptLivesPopup>(weak.lock())) {
        // send() works out its payload before it returns, so the lists can be emptied right after.
        // With them empty, a row tap still waiting in the loop finds no entry to send a second
        // time.
        self->send(self->gifts_, self->friends_);
        self->gifts_ = Value::array();
        self->friends_ = Value::array();
        self->hide();
      }
      if (e.release) e.release();
    });
  }
  _show(std::move(onShown), std::move(onHidden), data);
  drawList();
}

void AcceptLivesPopup::destroyList() {
  if (list_) list_->destroy();
  list_.reset();
}

// Rebuilds the whole list from the current entries. Without the layout or its group it only logs,
// and list() stays null.
void AcceptLivesPopup::drawList() {
  destroyList();
  if (!sceneFiller) return;
  Screens& screens = context().ui.screens;
  engine::Group* group = sceneFiller->getGroup(kListGroup);
  Value* rowFrames = screens.getFrameGroup(kListLayout);
  const Value* frame = screens.findFrame(kListLayout, kListLayout);
  if (!group || !rowFrames || !frame) {
    context().ui.log.write(kTag, "The gifts list has no layout", 3);
    return;
  }
  const Value rows = acceptLives::rows(gifts_, friends_, playerGifts_, lives_.player.lives, &lives_.player.context());
  list_ = TableList::create(context().ui, *frame, *rowFrames, group);
  list_->init(rows);
  std::weak_ptr<Popup> weak = weak_from_this();
  list_->onClick([weak, &loop = context().ui.app.loop()](int position, const engine::RowTouchEvent&) {
    // The list is drawn again: not from inside its own callback.
    loop.post([weak, position] {
      // The popup may have been hidden or destroyed between the tap and this turn of the loop.
      if (auto self = std::static_pointer_cast<AcceptLivesPopup>(weak.lock()); self && self->active)
        self->handleRow(position);
    });
  });
}

// Positions count gifts first, then friends. With 2 gifts and 2 friends, position 3 becomes index
// 2, which is past the gifts and so means friends_[0]; positions 0 and 5 are ignored. The entry is
// sent before it is erased, because erasing shifts the ones behind it.
void AcceptLivesPopup::handleRow(int position) {
  const int nGifts = static_cast<int>(gifts_.size());
  const int index = position - 1;
  if (index < 0 || index >= nGifts + static_cast<int>(friends_.size())) return;
  if (index < nGifts) {
    send(Value::array({gifts_[index]}), Value::array());
    gifts_.erase(gifts_.begin() + index);
  } else {
    send(Value::array(), Value::array({friends_[index - nGifts]}));
    friends_.erase(friends_.begin() + (index - nGifts));
  }
  if (rowCount() == 0) {
    hide();
    return;
  }
  drawList();
}

// The callbacks hold the handling by shared pointer and take the player, log and backend directly
// instead of through this. The player and the log must therefore outlive any open dialog.
void AcceptLivesPopup::send(const Value& gifts, const Value& friends) {
  auto handling = std::make_shared<acceptLives::Handling>(acceptLives::handle(gifts, friends, playerGifts_));
  ServerAPI* backend = lives_.backend;
  auto manage = [backend, handling] {
    // The answer is not read: the next state refresh shows what the backend did.
    if (backend) backend->request("manageGifts", handling->payload, [](bool, const Value&) {});
  };
  // With nobody to ask, such as for a single gift whose sender got a life lately, no dialog opens.
  // The backend is told at once and no life is added here.
  if (handling->recipients.empty() || !lives_.social) {
    manage();
    return;
  }
  // One report a dialog; the lives and "manageGifts" follow the last.
  const std::size_t n = handling->recipients.size();
  // Divides rounding up: exactly one full batch gives 1 dialog, and one recipient more gives 2. It
  // must match how inviteFriends() splits the list, or the last report would be missed or taken
  // too early.
  auto dialogsLeft = std::make_shared<std::size_t>((n + FBManager::kInviteBatch - 1) / FBManager::kInviteBatch);
  auto reached = std::make_shared<Value>(Value::array());
  Player& player = lives_.player;
  Log& log = context().ui.log;
  lives_.social->inviteFriends(
      handling->recipients, {{"title", "send_lives"}, {"message", "fb_send_live_message"}},
      [&player, &log, handling, dialogsLeft, reached, manage](const engine::SocialEvent& event, const Value& ids) {
        const Value sent = acceptLives::sentIds(event.isError, event.response ? &*event.response : nullptr, ids);
        // How many, not who: the friends' ids stay out of the log.
        log.write(kTag,
                  "App request " + std::string(event.isError ? "failed" : "sent") + " to " +
                      std::to_string(sent.size()) + " friends",
                  1);
        for (const Value& id : sent) reached->push_back(id);
        // With 2 dialogs the first report leaves 1 and stops here, and the second leaves 0 and
        // goes on. A report beyond that finds 0 and is ignored, so lives are not added twice. A
        // failed dialog counts down too but adds no ids.
        if (*dialogsLeft == 0 || --*dialogsLeft > 0) return;
        const long long lives = acceptLives::livesFor(*handling, *reached);
        for (long long i = 0; i < lives; ++i) player.addLives(1);
        manage();
      });
}

}  // namespace vantrel
