#pragma once

#include <memory>

#include "popups/accept_lives_gifts.hpp"
#include "popups/lives_popups.hpp"
#include "ui/popup/popup.hpp"

namespace vantrel {

class TableList;

// The lives friends sent the player and the playing friends without a gift: a row
// accepts a gift (sending a life back unless one went lately) or gives a friend a
// life; "accept_all" handles every row at once. Closes by itself once no row is left.
class AcceptLivesPopup final : public Popup {
 public:
  static constexpr const char* kListLayout = "accept_lives_list";
  static constexpr const char* kListGroup = "accept_list_group";

  AcceptLivesPopup(const PopupContext& context, LivesContext lives);
  ~AcceptLivesPopup() override;

  void create() override;
  void show(const Value& data, PopupShown onShown, PopupHidden onHidden) override;

  // Handles the row at a position counted from 1, as a tap on it does.
  void handleRow(int position);
  TableList* list() const { return list_.get(); }
  std::size_t rowCount() const { return gifts_.size() + friends_.size(); }

 private:
  void drawList();
  void destroyList();
  // Sends the app request and "manageGifts" for these gifts and friends.
  void send(const Value& gifts, const Value& friends);

  LivesContext lives_;
  Value gifts_ = Value::array();
  Value friends_ = Value::array();
  Value playerGifts_ = Value::array();
  std::shared_ptr<TableList> list_;
};

}  // namespace vantrel
