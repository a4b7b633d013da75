#pragma once

#include <string>

#include "core/value.hpp"

namespace vantrel {

struct ModelContext;

// What the life-gifts popup shows and sends, worked out from its lists: the received
// gifts, the playing friends without a gift and the gifts the player sent lately.
namespace acceptLives {

// Whether one of the player's recent gifts went to that user.
bool alreadySentTo(const Value& playerGifts, const std::string& userObjectId);

// The list rows, received gifts first, then friends. lives: the player's (-1 unlimited).
Value rows(const Value& gifts, const Value& friends, const Value& playerGifts, long long lives,
           const ModelContext* context);

// One handling of some gifts and friends: who gets the app request and what
// "manageGifts" is sent.
struct Handling {
  Value recipients = Value::array();  // social ids: gift senders not sent to lately, then the friends
  Value payload;                      // {type "life", facebookIds (the friends), gifts (their ids)}
  Value senders = Value::array();     // the social id of each handled gift's sender
};
Handling handle(const Value& gifts, const Value& friends, const Value& playerGifts);

// The lives to add once the app request reached the ids: one per handled gift whose
// sender is among them.
long long livesFor(const Handling& handling, const Value& sentIds);

// The ids an app request's answer says it reached; the dialog's own ids when the
// answer does not list them; none for a failed or cancelled request.
Value sentIds(bool isError, const std::string* response, const Value& dialogIds);

}  // namespace acceptLives

}  // namespace vantrel
