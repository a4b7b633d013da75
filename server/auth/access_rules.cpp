/*
 * Holds one table of per-class access rules and the checks that apply it. Callers look a class up
 * with rulesFor and pass the result on: canRead and isOwner decide about a whole row,
 * visibleObject cuts a row down to the fields the caller may see, and checkClientFields and
 * checkQueryFields vet the field names a client sends. The table is built on first use and not
 * changed afterwards, so references into it stay valid. Create, update and remove rights are kept
 * here as data; the functions here apply the read right and the field lists.
 */
#include "auth/access_rules.hpp"

#include <algorithm>

#include "auth/user_fields.hpp"
#include "store/query.hpp"
#include "store/query_parser.hpp"

namespace backend {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// These keys bypass publicFields in visibleObject and checkQueryFields, so they need no entry in a
// class's public list.
bool isRecordKey(const std::string& field) {
  return field == "objectId" || field == "createdAt" || field == "updatedAt";
}

// A friend row must link the caller to another existing user, once.
std::optional<ApiError> checkUserFriend(StoreTransaction& tx, const Value& fields, const std::string& callerId) {
  // Being listed in clientFields makes a field allowed, not required, so presence is checked here
  // before the pointers are read.
  if (!fields.contains("user1") || !fields.contains("user2"))
    return ApiError{ParseCode::VALIDATION_ERROR, "user1 and user2 are required"};
  if (fields["user1"]["objectId"] != callerId)
    return ApiError{ParseCode::OPERATION_FORBIDDEN, "user1 must be the signed-in user"};
  // get<std::string>() throws on anything but text, so the fields must have passed their type
  // check before this runs.
  const std::string friendId = fields["user2"]["objectId"].get<std::string>();
  if (friendId == callerId) return ApiError{ParseCode::VALIDATION_ERROR, "cannot add yourself as a friend"};
  if (!tx.getObject("_User", friendId)) return ApiError{ParseCode::VALIDATION_ERROR, "user2 does not exist"};
  // Only the caller's own direction counts as a duplicate: a row from A to B blocks a second A to
  // B, but B may still add A.
  Query existing;
  existing.where.children.push_back(Condition::match("user1", Op::Eq, pointerValue("_User", callerId)));
  existing.where.children.push_back(Condition::match("user2", Op::Eq, pointerValue("_User", friendId)));
  if (tx.countObjects("UserFriend", existing.where) > 0)
    return ApiError{ParseCode::VALIDATION_ERROR, "already a friend"};
  return std::nullopt;
}

// Rights left unset keep the defaults of ClassRules: signed-in read and no client writes. An entry
// therefore needs to name just what differs.
std::vector<ClassRules> buildRules() {
  using F = FieldType;
  std::vector<ClassRules> rules;

  ClassRules user;
  user.className = "_User";
  user.read = ReadAccess::Public;
  user.create = WriteAccess::Public;  // through sign-up only
  user.update = WriteAccess::Self;
  // A field can be public without being settable, and the reverse. `elo` and `win` are shown to
  // others but absent from clientFields, so a client cannot set them; `email` can be set but is
  // missing here, so other users neither see it nor query by it.
  user.publicFields = {
      "username",   "displayName", "firstName",  "lastName",  "country", "gender", "picture", "useFacebookPicture",
      "isFacebook", "facebookId",  "fbUsername", "fbPicture", "level",   "elo",    "win",     "loose",
      "cancel"};
  // Names others see are bounded as user names are.
  user.clientFields = {{"username", F::Text},
                       {"password", F::Text},
                       {"email", F::Text},
                       {"displayName", F::Text, kMaxUsernameBytes},
                       {"firstName", F::Text, kMaxUsernameBytes},
                       {"lastName", F::Text, kMaxUsernameBytes},
                       {"country", F::Text, kMaxUsernameBytes},
                       {"gender", F::Number},
                       {"picture", F::Text, 2048},
                       {"useFacebookPicture", F::Boolean}};
  user.indexedFields = {"elo"};  // the leaderboard and each player's rank
  rules.push_back(user);

  ClassRules installation;
  installation.className = "_Installation";
  installation.read = ReadAccess::Nobody;
  installation.create = WriteAccess::Public;
  installation.update = WriteAccess::Public;
  installation.clientFields = {{"deviceType", F::Text},  {"deviceToken", F::Text},      {"channels", F::TextList},
                               {"pushType", F::Text},    {"GCMSenderId", F::Text},      {"installationId", F::Text},
                               {"appName", F::Text},     {"appVersion", F::Text},       {"appIdentifier", F::Text},
                               {"timeZone", F::Text},    {"localeIdentifier", F::Text}, {"badge", F::Number},
                               {"parseVersion", F::Text}};
  rules.push_back(installation);

  ClassRules session;
  session.className = "_Session";
  session.read = ReadAccess::Nobody;
  rules.push_back(session);

  ClassRules playlist;
  playlist.className = "Playlist";
  playlist.read = ReadAccess::Public;
  playlist.indexedFields = {"weight"};  // the category list, heaviest first
  rules.push_back(playlist);

  ClassRules userFriend;
  userFriend.className = "UserFriend";
  userFriend.read = ReadAccess::Owner;
  userFriend.create = WriteAccess::SignedIn;
  userFriend.remove = WriteAccess::Owner;
  // Only `user1` owns the row, so the user named in `user2` does not get to read it through
  // isOwner.
  userFriend.ownerFields = {"user1"};
  userFriend.clientFields = {{"user1", F::UserPointer}, {"user2", F::UserPointer}, {"ACL", F::Acl}};
  userFriend.checkCreate = checkUserFriend;
  rules.push_back(userFriend);

  ClassRules match;
  match.className = "Match";
  match.read = ReadAccess::Owner;
  // Either pointer is enough to make the caller an owner, so both players can read the match.
  match.ownerFields = {"player1", "player2"};
  match.indexedFields = {"open"};  // random matches waiting for an opponent
  rules.push_back(match);

  ClassRules gift;
  gift.className = "Gift";
  gift.read = ReadAccess::Owner;
  gift.ownerFields = {"userFrom", "userTo"};
  rules.push_back(gift);

  // Rounds, questions and statistics are read by both players and by profile viewers.
  for (const char* name : {"Round", "UserStat"}) {
    // The defaults are the whole rule here: any signed-in user may read and no client may write.
    // The entry equals the fallback of rulesFor apart from its className.
    ClassRules readOnly;
    readOnly.className = name;
    rules.push_back(readOnly);
  }
  return rules;
}

// Checks the shape of a client value, not its meaning: a UserPointer must name the class `_User`,
// but whether that user exists is not looked up here.
bool typeMatches(FieldType type, const Value& v) {
  switch (type) {
    case FieldType::Text:
      return v.is_string();
    case FieldType::Number:
      return v.is_number();
    case FieldType::Boolean:
      return v.is_boolean();
    case FieldType::Object:
      return v.is_object();
    case FieldType::UserPointer:
      return isPointer(v) && v["className"] == "_User";
    case FieldType::TextList:
      // all_of is true for an empty array, so an empty list is accepted.
      return v.is_array() && std::all_of(v.begin(), v.end(), [](const Value& e) { return e.is_string(); });
    case FieldType::Acl:
      // Each key needs a grant object holding nothing but boolean `read` and `write`. {"*":
      // {"read": true}} passes, while {"*": {"read": 1}} and a key starting with an underscore
      // fail. The empty-key test must come before key()[0] is looked at. An empty ACL or an empty
      // grant passes.
      return v.is_object() && std::all_of(v.items().begin(), v.items().end(), [](const auto& entry) {
               const Value& grant = entry.value();
               return !entry.key().empty() && entry.key()[0] != '_' && grant.is_object() &&
                      std::all_of(grant.items().begin(), grant.items().end(), [](const auto& right) {
                        return (right.key() == "read" || right.key() == "write") && right.value().is_boolean();
                      });
             });
  }
  return false;
}

// A function-local static is initialised once even when several threads arrive together, and later
// calls share the same table.
const std::vector<ClassRules>& allRules() {
  static const std::vector<ClassRules> table = buildRules();
  return table;
}

}  // namespace

std::vector<FieldIndex> declaredFieldIndexes() {
  std::vector<FieldIndex> indexes;
  for (const auto& rules : allRules())
    for (const auto& field : rules.indexedFields) indexes.push_back(FieldIndex{rules.className, field});
  return indexes;
}

const ClassRules& rulesFor(const std::string& className) {
  const std::vector<ClassRules>& table = allRules();
  for (const auto& rules : table)
    if (rules.className == className) return rules;
  // Static because a reference is returned; a local object would be gone by the time the caller
  // used it.
  static const ClassRules fallback{};
  return fallback;
}

bool isHiddenField(const std::string& field) {
  return field == "password" || field == "authData" || field == "sessionToken" || field == "ACL" ||
         (!field.empty() && field[0] == '_');
}

// An anonymous caller owns nothing, and neither does anyone in a class without ownerFields. Fields
// that are absent or hold something other than a pointer are passed over instead of failing.
bool isOwner(const ClassRules& rules, const Value& object, const std::optional<std::string>& callerId) {
  if (!callerId) return false;
  for (const auto& field : rules.ownerFields) {
    const auto it = object.find(field);
    if (it != object.end() && isPointer(*it) && (*it)["objectId"] == *callerId) return true;
  }
  return false;
}

bool canRead(const ClassRules& rules, const Value& object, const std::optional<std::string>& callerId) {
  switch (rules.read) {
    case ReadAccess::Public:
      return true;
    case ReadAccess::SignedIn:
      return callerId.has_value();
    case ReadAccess::Owner:
      return isOwner(rules, object, callerId);
    case ReadAccess::Nobody:
      return false;
  }
  return false;
}

// Builds a filtered copy and leaves the stored object untouched. For another user's row {objectId,
// email, elo, password} the caller gets {objectId, elo}; the user's own row keeps email too but
// still loses password. An empty publicFields list means no restriction beyond the hidden fields.
Value visibleObject(const ClassRules& rules, const Value& object, const std::optional<std::string>& callerId) {
  const bool self = rules.className == "_User" && callerId && object.value("objectId", "") == *callerId;
  Value visible = Value::object();
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    if (isHiddenField(key)) continue;
    if (!self && !rules.publicFields.empty() && !isRecordKey(key) && !contains(rules.publicFields, key)) continue;
    visible[key] = item.value();
  }
  return visible;
}

// Stops at the first bad field and returns its error. The name is checked first, then whether
// clients may set it, then type and length, so a field outside clientFields is refused whatever
// its value.
std::optional<ApiError> checkClientFields(const ClassRules& rules, const Value& fields, bool allowDelete) {
  for (const auto& item : fields.items()) {
    const std::string& key = item.key();
    if (!isValidFieldName(key)) return ApiError{ParseCode::INVALID_KEY_NAME, "invalid field name: " + key};
    const auto it = std::find_if(rules.clientFields.begin(), rules.clientFields.end(),
                                 [&](const ClientField& f) { return f.name == key; });
    if (it == rules.clientFields.end())
      return ApiError{ParseCode::OPERATION_FORBIDDEN,
                      "field " + key + " of " + rules.className + " cannot be set by clients"};
    const Value& v = item.value();
    // A delete marker is an object and would fail most type checks, so it is let through here,
    // after the name and permission checks that still apply to it.
    if (allowDelete && isDeleteOp(v)) continue;
    if (!typeMatches(it->type, v)) return ApiError{ParseCode::INCORRECT_TYPE, "field " + key + " has the wrong type"};
    // size() counts bytes, not characters: a `picture` of 2048 bytes passes and one of 2049 is
    // refused, and a non-ASCII letter in UTF-8 uses up more than one.
    if (it->maxLength && v.is_string() && v.get_ref<const std::string&>().size() > it->maxLength)
      return ApiError{ParseCode::VALIDATION_ERROR, "field " + key + " is too long"};
  }
  return std::nullopt;
}

// Filtering or sorting by a private field would reveal its value through which rows come back and
// in what order, so it is refused outright. There is no exception for the caller's own row, unlike
// in visibleObject.
std::optional<ApiError> checkQueryFields(const ClassRules& rules, const std::vector<std::string>& fields) {
  for (const auto& field : fields) {
    if (isHiddenField(field) ||
        (!rules.publicFields.empty() && !isRecordKey(field) && !contains(rules.publicFields, field)))
      return ApiError{ParseCode::OPERATION_FORBIDDEN, "field " + field + " cannot be queried"};
  }
  return std::nullopt;
}

}  // namespace backend
