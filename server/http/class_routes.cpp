/*
 * Serves the generic routes that query, read, create, update and delete stored objects by class
 * name. Each handler checks the class name and the request before it begins a transaction, and
 * resolves the caller inside that transaction. Reads hand the caller's id to answerQuery or
 * ObjectReader, while writes apply the class's rules from rulesFor here. Updates and deletes share
 * writableObject, which loads the object and checks access to it. A write handler commits as its
 * last step on the store, so an early return leaves its work uncommitted.
 */
#include "auth/access_rules.hpp"
#include "auth/object_reader.hpp"
#include "auth/sessions.hpp"
#include "http/query_answer.hpp"
#include "http/routes.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend {
namespace {

// 103 for a name that cannot be a class; 119 for the system classes, which have their own routes.
std::optional<ApiError> checkClassName(const std::string& name, bool reading) {
  // Must come before the underscore test, which would refuse _User; writes to it fall through to
  // that refusal.
  if (name == "_User" && reading) return std::nullopt;
  if (!name.empty() && name[0] == '_')
    return ApiError{ParseCode::OPERATION_FORBIDDEN, "class " + name + " is reached through its own routes"};
  if (!isValidFieldName(name)) return ApiError{ParseCode::INVALID_CLASS_NAME, "invalid class name: " + name};
  return std::nullopt;
}

// Decides by the caller and, for Owner and Self, by the stored object. Self means the object is
// the caller's own user record: its objectId must equal the caller's id. Without a caller only
// Public is certain to pass.
bool writeAllowed(WriteAccess access, const ClassRules& rules, const Value& object,
                  const std::optional<std::string>& callerId) {
  switch (access) {
    case WriteAccess::Public:
      return true;
    case WriteAccess::SignedIn:
      return callerId.has_value();
    case WriteAccess::Owner:
      return isOwner(rules, object, callerId);
    case WriteAccess::Self:
      return callerId && object.value("objectId", "") == *callerId;
    case WriteAccess::Nobody:
      return false;
  }
  // Reached only by a value outside the enumerators, which is refused.
  return false;
}

// The object of the address when the caller may see it and may write it this way.
Result<Value> writableObject(const Call& call, StoreTransaction& tx, const ClassRules& rules, WriteAccess access,
                             const char* verb) {
  auto caller = resolveCaller(call.http.sessionToken, tx);
  if (!caller) return caller.error();
  const auto callerId = idOf(caller.value());
  auto object = tx.getObject(call.pathParams[0], call.pathParams[1]);
  // An object the caller may not read gets the same answer as a missing one, so the reply does not
  // tell that it exists. This must stay ahead of the write check, whose different error would give
  // that away.
  if (!object || !canRead(rules, *object, callerId)) return ApiError{ParseCode::OBJECT_NOT_FOUND, "object not found"};
  if (!writeAllowed(access, rules, *object, callerId))
    return ApiError{ParseCode::OPERATION_FORBIDDEN, std::string("this object cannot be ") + verb + " by this user"};
  return *object;
}

ApiError serverOnly(const std::string& className) {
  return ApiError{ParseCode::OPERATION_FORBIDDEN, "objects of " + className + " are changed by the server only"};
}

HttpReply queryObjects(Call& call) {
  const std::string& className = call.pathParams[0];
  if (auto refused = checkClassName(className, true)) return errorReply(*refused);
  auto request = parseQueryParams(call.http.params);
  if (!request) return errorReply(request.error());
  // Begun only after the parameters have parsed, so a malformed query never opens a transaction.
  auto tx = call.services.store.begin(TxMode::Read);
  auto caller = resolveCaller(call.http.sessionToken, *tx);
  if (!caller) return errorReply(caller.error());
  auto answer = answerQuery(*tx, idOf(caller.value()), className, std::move(request.value()));
  if (!answer) return errorReply(answer.error());
  return jsonReply(std::move(answer.value()));
}

HttpReply getObject(Call& call) {
  const std::string& className = call.pathParams[0];
  if (auto refused = checkClassName(className, true)) return errorReply(*refused);
  // A request without `include` is parsed as an empty one.
  auto include = parseInclude(call.param("include").value_or(""));
  if (!include) return errorReply(include.error());
  auto tx = call.services.store.begin(TxMode::Read);
  auto caller = resolveCaller(call.http.sessionToken, *tx);
  if (!caller) return errorReply(caller.error());
  auto object = ObjectReader(*tx, idOf(caller.value())).get(className, call.pathParams[1], include.value());
  if (!object) return errorReply(object.error());
  return jsonReply(std::move(object.value()));
}

HttpReply createObject(Call& call) {
  const std::string& className = call.pathParams[0];
  if (auto refused = checkClassName(className, false)) return errorReply(*refused);
  const ClassRules& rules = rulesFor(className);
  // Refused before the body is parsed, as no caller could create such an object here.
  if (rules.create == WriteAccess::Nobody) return errorReply(serverOnly(className));
  auto body = call.jsonObjectBody();
  if (!body) return errorReply(body.error());
  Value fields = std::move(body.value());
  if (auto refused = checkClientFields(rules, fields, false)) return errorReply(*refused);

  auto tx = call.services.store.begin(TxMode::Write);
  auto caller = resolveCaller(call.http.sessionToken, *tx);
  if (!caller) return errorReply(caller.error());
  const auto callerId = idOf(caller.value());
  // There is no stored object to own yet, so every level other than Public asks only for a
  // signed-in caller; writeAllowed is not used for creation.
  if (rules.create != WriteAccess::Public && !callerId)
    return errorReply({ParseCode::INVALID_SESSION_TOKEN, "a session token is required"});
  // An optional check of the class itself, run in the transaction that will insert the object. The
  // caller's id is empty only where creation is Public and nobody is signed in.
  if (rules.checkCreate)
    if (auto refused = rules.checkCreate(*tx, fields, callerId.value_or(""))) return errorReply(*refused);
  const std::string now = formatIsoTime(call.services.clock.nowMs());
  // Set after the checks, so the server's values replace anything under these names. One `now`
  // serves both dates, so a new object starts with equal createdAt and updatedAt.
  fields["objectId"] = newObjectId();
  fields["createdAt"] = now;
  fields["updatedAt"] = now;
  tx->insertObject(className, fields);
  tx->commit();
  HttpReply reply = jsonReply(Value{{"objectId", fields["objectId"]}, {"createdAt", now}}, 201);
  reply.headers.emplace_back("Location", call.services.settings.mountPath + "/classes/" + className + "/" +
                                             fields["objectId"].get<std::string>());
  return reply;
}

HttpReply updateObject(Call& call) {
  const std::string& className = call.pathParams[0];
  if (auto refused = checkClassName(className, false)) return errorReply(*refused);
  const ClassRules& rules = rulesFor(className);
  if (rules.update == WriteAccess::Nobody) return errorReply(serverOnly(className));
  auto body = call.jsonObjectBody();
  if (!body) return errorReply(body.error());
  if (auto refused = checkClientFields(rules, body.value(), true)) return errorReply(*refused);

  auto tx = call.services.store.begin(TxMode::Write);
  auto object = writableObject(call, *tx, rules, rules.update, "changed");
  if (!object) return errorReply(object.error());
  // Merges the body into the stored object, because replaceObject is given the whole object:
  // fields not named must be carried over. With a=1 and b=2 stored, a body that deletes a and sets
  // c=3 leaves b=2 and c=3.
  for (auto& item : body.value().items()) {
    if (isDeleteOp(item.value()))
      object.value().erase(item.key());
    else
      object.value()[item.key()] = item.value();
  }
  // Set after the merge, so that the server's time wins over the body.
  object.value()["updatedAt"] = formatIsoTime(call.services.clock.nowMs());
  tx->replaceObject(className, object.value());
  tx->commit();
  return jsonReply(Value{{"updatedAt", object.value()["updatedAt"]}});
}

HttpReply deleteObject(Call& call) {
  const std::string& className = call.pathParams[0];
  if (auto refused = checkClassName(className, false)) return errorReply(*refused);
  const ClassRules& rules = rulesFor(className);
  if (rules.remove == WriteAccess::Nobody) return errorReply(serverOnly(className));
  auto tx = call.services.store.begin(TxMode::Write);
  // The object itself is not used further; the call is here for its checks on existence and
  // access.
  auto object = writableObject(call, *tx, rules, rules.remove, "deleted");
  if (!object) return errorReply(object.error());
  tx->deleteObject(className, call.pathParams[1]);
  tx->commit();
  return jsonReply(Value::object());
}

}  // namespace

// The handlers read the named parts by position: pathParams[0] is the class and pathParams[1] the
// id. The two routes without :id must therefore use only the first.
void addClassRoutes(Router& router) {
  router.add("GET", "/classes/:class", queryObjects);
  router.add("POST", "/classes/:class", createObject);
  router.add("GET", "/classes/:class/:id", getObject);
  router.add("PUT", "/classes/:class/:id", updateObject);
  router.add("DELETE", "/classes/:class/:id", deleteObject);
}

}  // namespace backend
