#pragma once

#include <memory>
#include <string>
#include <vector>

#include "util/value.hpp"

namespace backend {

// A store-neutral query; each store compiles it to its own language.
//
// `value` by operator:
// - Eq, Ne, Gt, Gte, Lt, Lte: a scalar, a Pointer record or a Date record (normalised iso);
//   Ne is the negation of Eq (it also matches rows without the field).
// - In, Nin, All: a list of those. Nin negates In; All wants a list field holding every one.
// - Exists: a boolean; present (with any value, null included) or absent.
// - Regex: the RE2 text with its flags written in (see query_regex.hpp); only texts match.
// - InQuery, NotInQuery, Select, DontSelect: `sub` holds another query; they are replaced by
//   In or Nin before a store sees them (see query_subqueries.hpp).
enum class Op { Eq, Ne, In, Nin, Gt, Gte, Lt, Lte, Exists, Regex, All, InQuery, NotInQuery, Select, DontSelect };

struct SubQuery;

struct Constraint {
  std::string field;
  Op op = Op::Eq;
  Value value;
  std::shared_ptr<const SubQuery> sub;
};

struct Condition {
  enum class Kind { All, AnyOf, Leaf };
  Kind kind = Kind::All;
  std::vector<Condition> children;
  Constraint leaf;

  static Condition match(std::string field, Op op, Value value) {
    Condition c;
    c.kind = Kind::Leaf;
    c.leaf = Constraint{std::move(field), op, std::move(value), nullptr};
    return c;
  }
};

struct OrderKey {
  std::string field;
  bool descending = false;
};

struct Query {
  Condition where;
  std::vector<OrderKey> order;
  int limit = 100;
  int skip = 0;
};

// The query of $inQuery / $notInQuery (objects of `className`) and of $select / $dontSelect
// (the values of `key` in those objects). `limited`: the query gave its own limit.
struct SubQuery {
  std::string className;
  Query query;
  bool limited = false;
  std::string key;
};

// Pointer record of the protocol.
inline Value pointerValue(const std::string& className, const std::string& objectId) {
  return Value{{"__type", "Pointer"}, {"className", className}, {"objectId", objectId}};
}

inline bool isPointer(const Value& v) {
  return textMember(v, "__type") == "Pointer" && v.contains("className") && v["className"].is_string() &&
         v.contains("objectId") && v["objectId"].is_string();
}

}  // namespace backend
