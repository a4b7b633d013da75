/*
 * Works out the life-gifts popup's rows, requests and rewards from plain JSON lists, without
 * touching the screen or the network. rows() gives what is shown; handle() gives what is sent for
 * some gifts and friends. Once the app request is answered, sentIds() reads whom it reached and
 * livesFor() counts the lives earned from that and the Handling.
 */
#include "popups/accept_lives_gifts.hpp"

#include <algorithm>

#include "engine/io/json.hpp"
#include "model/user.hpp"

namespace vantrel::acceptLives {

namespace {

// Ids may come as strings or as integers, so both become text and compare alike: 42 and "42" are
// the same id. Anything else, a missing field included, gives an empty string.
std::string text(const Value& record, const char* key) {
  const Value& v = field(record, key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  return {};
}

// Returns a reference, with one shared empty array for a value that is no list. Two calls on the
// same value therefore give the same object, which the begin() and end() pairs below depend on.
const Value& list(const Value& v) {
  static const Value empty = Value::array();
  return v.is_array() ? v : empty;
}

bool contains(const Value& ids, const std::string& id) {
  return std::any_of(list(ids).begin(), list(ids).end(), [&id](const Value& v) {
    return v.is_string() ? v.get<std::string>() == id
                         : v.is_number_integer() && std::to_string(v.get<long long>()) == id;
  });
}

}  // namespace

bool alreadySentTo(const Value& playerGifts, const std::string& userObjectId) {
  return std::any_of(list(playerGifts).begin(), list(playerGifts).end(), [&userObjectId](const Value& gift) {
    return text(field(gift, "userTo"), "objectId") == userObjectId;
  });
}

// Each gift and each friend gives exactly one row, in list order. The popup turns a tapped
// position back into a list index, so skipping or sorting rows here would make taps hit the wrong
// entry.
Value rows(const Value& gifts, const Value& friends, const Value& playerGifts, long long lives,
           const ModelContext* context) {
  Value out = Value::array();
  for (const Value& gift : list(gifts)) {
    const Value& from = field(gift, "userFrom");
    const User sender(from.is_object() ? from : Value::object(), context);
    const std::string id = sender.objectId.value_or("");
    std::string label = alreadySentTo(playerGifts, id) ? "accept" : "accept_and_send_live";
    // Unlimited lives override either label chosen above.
    if (lives == -1) label = "send_live";
    out.push_back({{"avatar_object_id", id},
                   {"username", sender.fbUsername.value_or(sender.getUsername())},
                   {"avatar_string", sender.picture},
                   {"button_text", label},
                   {"bottom_text", "sent_life"}});
  }
  for (const Value& f : list(friends)) {
    const std::string url = text(field(field(f, "picture"), "data"), "url");
    out.push_back({{"avatar_object_id", text(f, "id")},
                   {"username", text(f, "name")},
                   {"avatar_string", url.empty() ? "placeholder" : url},
                   {"button_text", "send_live"},
                   {"bottom_text", "send_live_description"}});
  }
  return out;
}

// Senders keep one entry a gift, while recipients hold no id twice. With gifts from A, A and B,
// where B was sent a life lately, and friends A and C, senders are A, A, B and recipients are A,
// C. If the request reaches A and C, livesFor() gives 2.
Handling handle(const Value& gifts, const Value& friends, const Value& playerGifts) {
  Handling h;
  Value giftIds = Value::array(), friendIds = Value::array();
  for (const Value& gift : list(gifts)) {
    giftIds.push_back(text(gift, "objectId"));
    const Value& from = field(gift, "userFrom");
    const std::string social = text(from, "facebookId");
    h.senders.push_back(social);
    // Two kinds of id meet here: recent gifts are matched by objectId, but the app request goes to
    // the facebookId.
    if (!alreadySentTo(playerGifts, text(from, "objectId")) && !social.empty() && !contains(h.recipients, social))
      h.recipients.push_back(social);
  }
  for (const Value& f : list(friends)) {
    const std::string id = text(f, "id");
    friendIds.push_back(id);
    if (!contains(h.recipients, id)) h.recipients.push_back(id);
  }
  h.payload = {{"type", "life"}, {"facebookIds", friendIds}, {"gifts", giftIds}};
  return h;
}

long long livesFor(const Handling& handling, const Value& sentIds) {
  long long n = 0;
  for (const Value& sender : handling.senders)
    if (sender.is_string() && !sender.get<std::string>().empty() && contains(sentIds, sender.get<std::string>())) ++n;
  return n;
}

Value sentIds(bool isError, const std::string* response, const Value& dialogIds) {
  if (isError) return Value::array();
  if (response) {
    const Value answer = engine::parseJson(*response).value_or(Value());
    // An empty "to" list still counts as an answer and means nobody was reached. Only text that
    // does not parse or has no such list falls through to the dialog's ids.
    if (field(answer, "to").is_array()) return answer["to"];
  }
  return dialogIds.is_array() ? dialogIds : Value::array();
}

}  // namespace vantrel::acceptLives
