#include "store/query_parser.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "util/iso_time.hpp"

namespace backend {
namespace {

constexpr int kMaxLimit = 1000;
constexpr int kMaxDepth = 8;
constexpr size_t kMaxInItems = 1000;

ApiError invalidQuery(std::string message) { return ApiError{ParseCode::INVALID_QUERY, std::move(message)}; }

// A Date record with its iso text rewritten in the stored form, or an error.
Result<Value> normaliseDate(const Value& record) {
  if (!record.contains("iso") || !record["iso"].is_string())
    return ApiError{ParseCode::INCORRECT_TYPE, "a Date needs an \"iso\" text"};
  const auto ms = parseIsoTime(record["iso"].get_ref<const std::string&>());
  if (!ms) return ApiError{ParseCode::INCORRECT_TYPE, "invalid date: " + record["iso"].get<std::string>()};
  return dateValue(*ms);
}

// A value that may stand on the right of a constraint.
Result<Value> parseOperand(const Value& v, bool ordered) {
  if (v.is_string() || v.is_number() || v.is_boolean() || (v.is_null() && !ordered)) {
    if (ordered && v.is_string()) {
      // A comparison with an ISO text means a date comparison.
      if (const auto ms = parseIsoTime(v.get_ref<const std::string&>())) return dateValue(*ms);
    }
    return v;
  }
  if (v.is_object() && v.contains("__type")) {
    const std::string type = v["__type"].is_string() ? v["__type"].get<std::string>() : "";
    if (type == "Date") return normaliseDate(v);
    if (type == "Pointer" && !ordered) {
      if (!isPointer(v)) return ApiError{ParseCode::INVALID_POINTER, "a Pointer needs className and objectId texts"};
      return pointerValue(v["className"].get<std::string>(), v["objectId"].get<std::string>());
    }
  }
  return invalidQuery(std::string("unsupported ") + v.type_name() + " value in query");
}

Result<Condition> parseField(const std::string& field, const Value& v) {
  if (!isValidFieldName(field)) return ApiError{ParseCode::INVALID_KEY_NAME, "invalid field name: " + field};
  const bool isOperatorRecord = v.is_object() && !v.empty() && !v.contains("__type") &&
                                std::all_of(v.items().begin(), v.items().end(), [](const auto& item) {
                                  return !item.key().empty() && item.key()[0] == '$';
                                });
  if (!isOperatorRecord) {
    auto operand = parseOperand(v, false);
    if (!operand) return operand.error();
    return Condition::match(field, Op::Eq, std::move(operand.value()));
  }
  Condition all;
  for (const auto& item : v.items()) {
    const std::string& op = item.key();
    if (op == "$in") {
      if (!item.value().is_array()) return invalidQuery("$in needs a list");
      if (item.value().size() > kMaxInItems) return invalidQuery("$in list too long");
      Value list = Value::array();
      for (const Value& element : item.value()) {
        auto operand = parseOperand(element, false);
        if (!operand) return operand.error();
        list.push_back(std::move(operand.value()));
      }
      all.children.push_back(Condition::match(field, Op::In, std::move(list)));
      continue;
    }
    Op ordered;
    if (op == "$gt")
      ordered = Op::Gt;
    else if (op == "$gte")
      ordered = Op::Gte;
    else if (op == "$lt")
      ordered = Op::Lt;
    else if (op == "$lte")
      ordered = Op::Lte;
    else
      return invalidQuery("unsupported operator: " + op);
    auto operand = parseOperand(item.value(), true);
    if (!operand) return operand.error();
    all.children.push_back(Condition::match(field, ordered, std::move(operand.value())));
  }
  return all;
}

Result<Condition> parseWhereAt(const Value& where, int depth) {
  if (!where.is_object()) return invalidQuery("where must be a JSON object");
  if (depth > kMaxDepth) return invalidQuery("where is nested too deeply");
  Condition all;
  for (const auto& item : where.items()) {
    if (item.key() == "$or") {
      if (!item.value().is_array() || item.value().empty()) return invalidQuery("$or needs a non-empty list");
      Condition any;
      any.kind = Condition::Kind::AnyOf;
      for (const Value& branch : item.value()) {
        auto child = parseWhereAt(branch, depth + 1);
        if (!child) return child;
        any.children.push_back(std::move(child.value()));
      }
      all.children.push_back(std::move(any));
    } else if (!item.key().empty() && item.key()[0] == '$') {
      return invalidQuery("unsupported operator: " + item.key());
    } else {
      auto child = parseField(item.key(), item.value());
      if (!child) return child;
      all.children.push_back(std::move(child.value()));
    }
  }
  return all;
}

std::optional<int> parseInt(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void collectFields(const Condition& c, std::vector<std::string>& out) {
  if (c.kind == Condition::Kind::Leaf) out.push_back(c.leaf.field);
  for (const auto& child : c.children) collectFields(child, out);
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool isValidFieldName(const std::string& name) {
  if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

Result<Condition> parseWhere(const Value& where) { return parseWhereAt(where, 0); }

Result<std::vector<std::string>> parseInclude(const std::string& text) {
  std::vector<std::string> paths;
  for (const std::string& path : splitCommas(text)) {
    if (path.empty()) continue;
    size_t start = 0;
    int segments = 0;
    while (true) {
      const size_t dot = path.find('.', start);
      const std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (!isValidFieldName(segment)) return ApiError{ParseCode::INVALID_KEY_NAME, "invalid include path: " + path};
      if (++segments > 4) return invalidQuery("include path too deep: " + path);
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    paths.push_back(path);
  }
  if (paths.size() > 20) return invalidQuery("too many include paths");
  return paths;
}

Result<QueryRequest> parseQueryParams(const std::multimap<std::string, std::string>& params) {
  QueryRequest request;
  for (const auto& [key, text] : params) {
    if (key == "where") {
      const Value where = parseClientJson(text);
      if (where.is_discarded()) return ApiError{ParseCode::INVALID_JSON, "where is not valid JSON"};
      auto condition = parseWhere(where);
      if (!condition) return condition.error();
      request.query.where = std::move(condition.value());
    } else if (key == "order") {
      for (std::string part : splitCommas(text)) {
        if (part.empty()) continue;
        OrderKey order;
        if (part[0] == '-') {
          order.descending = true;
          part.erase(0, 1);
        }
        if (!isValidFieldName(part)) return ApiError{ParseCode::INVALID_KEY_NAME, "invalid order field: " + part};
        order.field = part;
        request.query.order.push_back(order);
      }
    } else if (key == "limit") {
      const auto limit = parseInt(text);
      if (!limit || *limit < 0) return invalidQuery("limit must be a number of 0 or more");
      request.query.limit = std::min(*limit, kMaxLimit);
    } else if (key == "skip") {
      const auto skip = parseInt(text);
      if (!skip || *skip < 0) return invalidQuery("skip must be a number of 0 or more");
      request.query.skip = *skip;
    } else if (key == "count") {
      if (text == "1" || text == "true")
        request.count = true;
      else if (text != "0" && text != "false")
        return invalidQuery("count must be 1 or 0");
    } else if (key == "include") {
      auto include = parseInclude(text);
      if (!include) return include.error();
      request.include = std::move(include.value());
    } else if (key == "keys" || key == "excludeKeys") {
      return invalidQuery(key + " is not supported");
    }
  }
  return request;
}

std::vector<std::string> fieldsUsed(const Condition& where, const std::vector<OrderKey>& order) {
  std::vector<std::string> fields;
  collectFields(where, fields);
  for (const auto& key : order) fields.push_back(key.field);
  return fields;
}

}  // namespace backend
