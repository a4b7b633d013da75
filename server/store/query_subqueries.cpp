/*
 * Rewrites a condition tree in place so that its subquery leaves become plain list leaves. The
 * walk goes depth first: children, then the inner query's own condition, then the inner query
 * itself through the caller's runner, whose rows become the list. The first error stops the walk
 * and may leave the tree partly rewritten.
 */
#include "store/query_subqueries.hpp"

#include "store/query_parser.hpp"

namespace backend {
namespace {

bool isComparable(const Value& v) {
  return v.is_string() || v.is_number() || v.is_boolean() || isPointer(v) || textMember(v, "__type") == "Date";
}

bool isSubQuery(Op op) { return op == Op::InQuery || op == Op::NotInQuery || op == Op::Select || op == Op::DontSelect; }

class Resolver {
 public:
  explicit Resolver(const SubQueryRunner& run) : run_(run) {}

  std::optional<ApiError> resolve(Condition& c) {
    for (Condition& child : c.children)
      if (auto refused = resolve(child)) return refused;
    if (c.kind != Condition::Kind::Leaf || !isSubQuery(c.leaf.op)) return std::nullopt;
    // Nested subqueries go through the same resolver, so the count covers the whole tree: with a
    // limit of 8 the ninth is refused before it runs.
    if (++count_ > kMaxSubQueries) return ApiError{ParseCode::INVALID_QUERY, "too many subqueries"};
    const SubQuery& sub = *c.leaf.sub;
    Query inner = sub.query;
    if (auto refused = resolve(inner.where)) return refused;
    // One more than allowed tells a query that matches too many.
    if (!sub.limited) inner.limit = kMaxListItems + 1;
    auto rows = run_(sub.className, inner);
    if (!rows) return rows.error();
    if (!sub.limited && rows.value().size() > static_cast<size_t>(kMaxListItems))
      return ApiError{ParseCode::INVALID_QUERY, "a subquery matches more than " + std::to_string(kMaxListItems) +
                                                    " objects; give it a limit or narrow it"};
    Value list = Value::array();
    const bool pointers = c.leaf.op == Op::InQuery || c.leaf.op == Op::NotInQuery;
    for (const Value& row : rows.value()) {
      if (pointers) {
        if (row.contains("objectId") && row["objectId"].is_string())
          list.push_back(pointerValue(sub.className, row["objectId"].get<std::string>()));
      } else if (const auto it = row.find(sub.key); it != row.end() && isComparable(*it)) {
        list.push_back(*it);
      }
    }
    // An empty list keeps its meaning: In then matches no object and Nin matches every one.
    const bool keeps = c.leaf.op == Op::InQuery || c.leaf.op == Op::Select;
    c.leaf.op = keeps ? Op::In : Op::Nin;
    c.leaf.value = std::move(list);
    // Last, since sub refers into what this releases.
    c.leaf.sub.reset();
    return std::nullopt;
  }

 private:
  const SubQueryRunner& run_;
  int count_ = 0;
};

}  // namespace

std::optional<ApiError> resolveSubQueries(Condition& where, const SubQueryRunner& run) {
  return Resolver(run).resolve(where);
}

}  // namespace backend
