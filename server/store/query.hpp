#pragma once

#include <string>
#include <vector>

#include "util/value.hpp"

namespace backend {

// A store-neutral query; the Sqlite store compiles it to SQL.
enum class Op { Eq, In, Gt, Gte, Lt, Lte };

// `value` is a scalar, a Pointer record or a Date record (normalised iso); for In, a list of those.
struct Constraint {
  std::string field;
  Op op = Op::Eq;
  Value value;
};

struct Condition {
  enum class Kind { All, AnyOf, Leaf };
  Kind kind = Kind::All;
  std::vector<Condition> children;
  Constraint leaf;

  static Condition match(std::string field, Op op, Value value) {
    Condition c;
    c.kind = Kind::Leaf;
    c.leaf = Constraint{std::move(field), op, std::move(value)};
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

// Pointer record of the protocol.
inline Value pointerValue(const std::string& className, const std::string& objectId) {
  return Value{{"__type", "Pointer"}, {"className", className}, {"objectId", objectId}};
}

inline bool isPointer(const Value& v) {
  return textMember(v, "__type") == "Pointer" && v.contains("className") && v["className"].is_string() &&
         v.contains("objectId") && v["objectId"].is_string();
}

}  // namespace backend
