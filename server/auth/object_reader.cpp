/*
 * Reads rows for one caller in a fixed order: the class is checked, rows are fetched, each is cut
 * down by visibleObject, and include paths are then filled in on the reduced copies. Because of
 * that order, a pointer in a field the caller may not see is already gone and cannot be followed.
 * Included objects pass through the same class, row and field rules as directly requested ones.
 */
#include "auth/object_reader.hpp"

#include <map>
#include <set>

#include "auth/access_rules.hpp"

namespace backend {
namespace {

struct IncludeTree {
  std::map<std::string, IncludeTree> children;
};

// Merges dotted paths by common prefix, so shared steps are fetched once. "user1.a" and "user1.b"
// give one `user1` node with the children `a` and `b`.
IncludeTree buildTree(const std::vector<std::string>& paths) {
  IncludeTree root;
  for (const auto& path : paths) {
    IncludeTree* node = &root;
    size_t start = 0;
    while (true) {
      const size_t dot = path.find('.', start);
      node = &node->children[path.substr(start, dot == std::string::npos ? std::string::npos : dot - start)];
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
  }
  return root;
}

}  // namespace

// Decides from the class alone, before any row is read. For Owner classes it guarantees that a
// caller id exists, which query() relies on when it dereferences callerId_.
std::optional<ApiError> ObjectReader::checkReadable(const std::string& className) const {
  const ClassRules& rules = rulesFor(className);
  if (rules.read == ReadAccess::Nobody)
    return ApiError{ParseCode::OPERATION_FORBIDDEN, "objects of " + className + " cannot be read by clients"};
  if (rules.read != ReadAccess::Public && !callerId_)
    return ApiError{ParseCode::INVALID_SESSION_TOKEN, "a session token is required"};
  return std::nullopt;
}

Result<Value> ObjectReader::query(const std::string& className, const QueryRequest& request) {
  if (auto refused = checkReadable(className)) return *refused;
  const ClassRules& rules = rulesFor(className);
  // Runs on the caller's own conditions, before the owner filter is added, so that filter is not
  // itself subject to the field check.
  if (auto refused = checkQueryFields(rules, fieldsUsed(request.query.where, request.query.order))) return *refused;

  Query query = request.query;
  if (rules.read == ReadAccess::Owner) {
    // Owners see their rows only: the caller's own where is narrowed, never widened.
    Condition owned;
    // Any one owner field is enough: for `Match` this accepts rows where the caller is `player1`
    // or `player2`.
    owned.kind = Condition::Kind::AnyOf;
    for (const auto& field : rules.ownerFields)
      owned.children.push_back(Condition::match(field, Op::Eq, pointerValue("_User", *callerId_)));
    Condition both;
    both.children = {std::move(query.where), std::move(owned)};
    query.where = std::move(both);
  }

  Value answer = Value::object();
  std::vector<Value> rows;
  // A limit of zero skips the fetch, which lets a client ask for the count alone. The count uses
  // the narrowed where, so it does not give away how many rows others own.
  if (query.limit > 0) rows = tx_.findObjects(className, query);
  if (request.count) answer["count"] = tx_.countObjects(className, query.where);
  for (auto& row : rows) row = visibleObject(rules, row, callerId_);
  include(rows, request.include);
  answer["results"] = std::move(rows);
  return answer;
}

Result<Value> ObjectReader::get(const std::string& className, const std::string& objectId,
                                const std::vector<std::string>& paths) {
  if (auto refused = checkReadable(className)) return *refused;
  const ClassRules& rules = rulesFor(className);
  auto object = tx_.getObject(className, objectId);
  // Missing and forbidden rows give the same error, so a caller cannot find out that an object
  // exists by guessing its id.
  if (!object || !canRead(rules, *object, callerId_)) return ApiError{ParseCode::OBJECT_NOT_FOUND, "object not found"};
  std::vector<Value> one{visibleObject(rules, *object, callerId_)};
  include(one, paths);
  return std::move(one.front());
}

void ObjectReader::include(std::vector<Value>& objects, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const IncludeTree tree = buildTree(paths);
  std::vector<std::pair<Value*, const IncludeTree*>> level;
  for (Value& object : objects) level.emplace_back(&object, &tree);

  // Each round resolves one step of the paths and hands the filled slots to the next. The loop
  // ends with the deepest path, so objects that point at each other cannot keep it going.
  while (!level.empty()) {
    // Every pointer slot of this depth, fetched class by class in one read each.
    std::vector<std::pair<Value*, const IncludeTree*>> slots;
    // Slots are raw pointers into the caller's values. They stay valid because filling a slot
    // overwrites it in place and no array or object around it is resized meanwhile.
    for (auto [target, node] : level) {
      if (!target->is_object()) continue;
      for (const auto& [field, child] : node->children) {
        const auto it = target->find(field);
        if (it == target->end()) continue;
        if (isPointer(*it))
          slots.emplace_back(&*it, &child);
        else if (it->is_array())
          for (Value& element : *it)
            if (isPointer(element)) slots.emplace_back(&element, &child);
      }
    }
    // The sets drop duplicate ids: ten rows pointing at two users lead to one getObjects call with
    // two ids.
    std::map<std::string, std::set<std::string>> wanted;
    for (auto [slot, node] : slots)
      wanted[(*slot)["className"].get<std::string>()].insert((*slot)["objectId"].get<std::string>());
    std::map<std::pair<std::string, std::string>, Value> found;
    for (const auto& [className, ids] : wanted) {
      const ClassRules& rules = rulesFor(className);
      // A returned error means refused. Here it just skips the class, so an unreadable include
      // leaves its pointers in place and does not fail the request.
      if (checkReadable(className)) continue;
      for (Value& object : tx_.getObjects(className, {ids.begin(), ids.end()})) {
        if (!canRead(rules, object, callerId_)) continue;
        Value visible = visibleObject(rules, object, callerId_);
        visible["__type"] = "Object";
        visible["className"] = className;
        // Stored by class and id because several slots may name the same object; each gets its own
        // copy below.
        found.emplace(std::make_pair(className, object["objectId"].get<std::string>()), std::move(visible));
      }
    }
    std::vector<std::pair<Value*, const IncludeTree*>> next;
    for (auto [slot, node] : slots) {
      const auto it = found.find({(*slot)["className"].get<std::string>(), (*slot)["objectId"].get<std::string>()});
      if (it == found.end()) continue;  // missing or unreadable: the pointer stays
      *slot = it->second;
      if (!node->children.empty()) next.emplace_back(slot, node);
    }
    level = std::move(next);
  }
}

}  // namespace backend
