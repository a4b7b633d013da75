/*
 * Turns the parameter texts of a query request into a store-neutral query, or into an error naming
 * what was refused. The where JSON is walked recursively: an object becomes a group of conditions,
 * a field becomes a leaf or a group with one child per operator, and a sub query sends its own
 * where back into the same walk with the depth carried on. The first error found is handed
 * straight up, so a caller gets a complete query or none. No state is kept between calls.
 */
#include "store/query_parser.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

#include "store/query_regex.hpp"
#include "util/iso_time.hpp"

namespace backend {
namespace {

// Caps the limit of the outer query only; sub queries are capped by kMaxListItems instead.
constexpr int kMaxLimit = 1000;
// The outermost where has depth 0, so eight levels may be nested in it and a ninth is refused.
// This bounds the recursion on a client's JSON.
constexpr int kMaxDepth = 8;

ApiError invalidQuery(std::string message) { return ApiError{ParseCode::INVALID_QUERY, std::move(message)}; }

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part. The
// callers skip them, so stray commas do no harm.
std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    parts.push_back(text.substr(start, end - start));
    // After the last part `end` is the text's size, so this steps one past it and ends the loop.
    start = end + 1;
  }
  return parts;
}

// "a.b.c": at most `maxSegments` field names.
std::optional<ApiError> checkPath(const std::string& path, const char* what, int maxSegments) {
  size_t start = 0;
  int segments = 0;
  while (true) {
    const size_t dot = path.find('.', start);
    const std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Refuses empty segments too, so "a..b", ".a" and "a." all fail here.
    if (!isValidFieldName(segment))
      return ApiError{ParseCode::INVALID_KEY_NAME, std::string("invalid ") + what + ": " + path};
    if (++segments > maxSegments) return invalidQuery(std::string(what) + " too deep: " + path);
    if (dot == std::string::npos) return std::nullopt;
    start = dot + 1;
  }
}

// A Date record with its iso text rewritten in the stored form, or an error.
Result<Value> normaliseDate(const Value& record) {
  // The type is tested before the text is read, since taking a string reference from another JSON
  // type throws.
  if (!record.contains("iso") || !record["iso"].is_string())
    return ApiError{ParseCode::INCORRECT_TYPE, "a Date needs an \"iso\" text"};
  const auto ms = parseIsoTime(record["iso"].get_ref<const std::string&>());
  if (!ms) return ApiError{ParseCode::INCORRECT_TYPE, "invalid date: " + record["iso"].get<std::string>()};
  return dateValue(*ms);
}

// A value that may stand on the right of a constraint.
Result<Value> parseOperand(const Value& v, bool ordered) {
  // `ordered` is set for $gt, $gte, $lt and $lte. These take no null and no Pointer, as neither
  // has an order to compare by.
  if (v.is_string() || v.is_number() || v.is_boolean() || (v.is_null() && !ordered)) {
    if (ordered && v.is_string()) {
      // A comparison with an ISO text means a date comparison.
      if (const auto ms = parseIsoTime(v.get_ref<const std::string&>())) return dateValue(*ms);
    }
    // For equality and lists an ISO text stays a plain text; to match a date there, the client
    // must send a Date record.
    return v;
  }
  if (v.is_object() && v.contains("__type")) {
    const std::string type = v["__type"].is_string() ? v["__type"].get<std::string>() : "";
    if (type == "Date") return normaliseDate(v);
    if (type == "Pointer" && !ordered) {
      if (!isPointer(v)) return ApiError{ParseCode::INVALID_POINTER, "a Pointer needs className and objectId texts"};
      // Built anew from the two texts, so further members a client put in the record do not reach
      // the query.
      return pointerValue(v["className"].get<std::string>(), v["objectId"].get<std::string>());
    }
  }
  // Lists, plain objects, records of other types and a null or Pointer under an ordered comparison
  // all end here.
  return invalidQuery(std::string("unsupported ") + v.type_name() + " value in query");
}

Result<Condition> parseWhereAt(const Value& where, int depth);

Result<Value> parseOperandList(const std::string& op, const Value& v) {
  if (!v.is_array()) return invalidQuery(op + " needs a list");
  // Tested before the elements are parsed and copied, so an overlong list costs no further work.
  if (v.size() > static_cast<size_t>(kMaxListItems)) return invalidQuery(op + " list too long");
  Value list = Value::array();
  for (const Value& element : v) {
    auto operand = parseOperand(element, false);
    if (!operand) return operand.error();
    list.push_back(std::move(operand.value()));
  }
  return list;
}

bool isValidClassName(const std::string& name) {
  // System classes (_User...) are named too; the class rules decide who reads them.
  return isValidFieldName(name[0] == '_' ? name.substr(1) : name);
}

// The query of $inQuery or of $select: {"className", "where", "limit", "skip", "order"}.
Result<SubQuery> parseSubQuery(const std::string& op, const Value& record, int depth) {
  if (!record.is_object()) return invalidQuery(op + " needs a query record");
  SubQuery sub;
  // A missing className reads as null here and so fails the text test below, with no separate
  // check for its presence.
  const Value className = record.value("className", Value());
  if (!className.is_string() || className.get_ref<const std::string&>().empty() ||
      !isValidClassName(className.get<std::string>()))
    return invalidQuery(op + " needs the className of its query");
  sub.className = className.get<std::string>();
  if (record.contains("where")) {
    // One level deeper than the where around it, so sub queries and $or or $and groups use up the
    // same kMaxDepth.
    auto where = parseWhereAt(record["where"], depth + 1);
    if (!where) return where.error();
    sub.query.where = std::move(where.value());
  }
  // The results are to stand in an In or Nin list, so the default is the longest list allowed and
  // not the 100 of Query.
  sub.query.limit = kMaxListItems;
  if (record.contains("limit")) {
    const Value& limit = record["limit"];
    if (!limit.is_number_integer() || limit.get<std::int64_t>() < 0)
      return invalidQuery("limit must be a number of 0 or more");
    // Compared in 64 bits before the cast: 5000000000 becomes kMaxListItems, where casting first
    // would have cut off its high bits.
    sub.query.limit = static_cast<int>(std::min<std::int64_t>(limit.get<std::int64_t>(), kMaxListItems));
    sub.limited = true;
  }
  if (record.contains("skip")) {
    const Value& skip = record["skip"];
    // A skip too large for an int is refused, not lowered like a limit, as a smaller skip would
    // give other objects.
    if (!skip.is_number_integer() || skip.get<std::int64_t>() < 0 || skip.get<std::int64_t>() > INT32_MAX)
      return invalidQuery("skip must be a number of 0 or more");
    sub.query.skip = skip.get<int>();
  }
  if (record.contains("order")) {
    if (!record["order"].is_string()) return invalidQuery("order must be a text");
    auto order = parseOrder(record["order"].get<std::string>());
    if (!order) return order.error();
    sub.query.order = std::move(order.value());
  }
  return sub;
}

Result<Condition> subQueryCondition(const std::string& field, const std::string& op, const Value& v, int depth) {
  // The operator is a placeholder; both branches below set the real one.
  Condition c = Condition::match(field, Op::InQuery, Value());
  // Starts as an error only because a Result needs some content; both branches assign it or
  // return.
  Result<SubQuery> sub = ApiError{};
  if (op == "$inQuery" || op == "$notInQuery") {
    c.leaf.op = op == "$inQuery" ? Op::InQuery : Op::NotInQuery;
    sub = parseSubQuery(op, v, depth);
  } else {
    // {"query": {...}, "key": "field"}
    c.leaf.op = op == "$select" ? Op::Select : Op::DontSelect;
    // The order of these tests matters: value() throws on anything but an object, and v["key"] may
    // be read only once the key is known to be there. The key is a plain field name, without dots.
    if (!v.is_object() || !v.value("key", Value()).is_string() || !isValidFieldName(v["key"].get<std::string>()) ||
        !v.contains("query"))
      return invalidQuery(op + " needs a query and a key");
    sub = parseSubQuery(op, v["query"], depth);
    if (sub) sub.value().key = v["key"].get<std::string>();
  }
  if (!sub) return sub.error();
  // Held by a shared pointer to const, so copies of the condition share one sub query that none of
  // them can change.
  c.leaf.sub = std::make_shared<const SubQuery>(std::move(sub.value()));
  return c;
}

// `record` is the whole operator record around `v`; only $regex needs it, to find the $options
// beside it.
Result<Condition> parseOperator(const std::string& field, const std::string& op, const Value& v, const Value& record,
                                int depth) {
  if (op == "$in" || op == "$nin" || op == "$all") {
    auto list = parseOperandList(op, v);
    if (!list) return list.error();
    return Condition::match(field, op == "$in" ? Op::In : op == "$nin" ? Op::Nin : Op::All, std::move(list.value()));
  }
  if (op == "$ne") {
    auto operand = parseOperand(v, false);
    if (!operand) return operand.error();
    return Condition::match(field, Op::Ne, std::move(operand.value()));
  }
  if (op == "$exists") {
    if (!v.is_boolean()) return invalidQuery("$exists needs true or false");
    return Condition::match(field, Op::Exists, v);
  }
  if (op == "$regex") {
    const Value options = record.value("$options", Value(""));
    if (!v.is_string() || !options.is_string()) return invalidQuery("$regex and $options need texts");
    // Pattern and flags are joined into one text, so the leaf needs no second value for the flags.
    auto text = regexText(v.get<std::string>(), options.get<std::string>());
    if (!text) return text.error();
    return Condition::match(field, Op::Regex, std::move(text.value()));
  }
  if (op == "$inQuery" || op == "$notInQuery" || op == "$select" || op == "$dontSelect")
    return subQueryCondition(field, op, v, depth);
  // The chain below sets this or returns, so it is never read unset. Equality has no operator
  // name: "$eq" is refused like an unknown one.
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
  auto operand = parseOperand(v, true);
  if (!operand) return operand.error();
  return Condition::match(field, ordered, std::move(operand.value()));
}

Result<Condition> parseField(const std::string& field, const Value& v, int depth) {
  if (!isValidFieldName(field)) return ApiError{ParseCode::INVALID_KEY_NAME, "invalid field name: " + field};
  // A record counts as operators only if all its keys start with '$'. Mixed ones such as {"$gt":
  // 1, "x": 2}, and the empty record, go to parseOperand() as values and are refused there.
  const bool isOperatorRecord = v.is_object() && !v.empty() && !v.contains("__type") &&
                                std::all_of(v.items().begin(), v.items().end(), [](const auto& item) {
                                  return !item.key().empty() && item.key()[0] == '$';
                                });
  if (!isOperatorRecord) {
    auto operand = parseOperand(v, false);
    if (!operand) return operand.error();
    return Condition::match(field, Op::Eq, std::move(operand.value()));
  }
  // The loop below skips $options, so without this test {"$options": "i"} would give a group with
  // no children instead of an error.
  if (v.contains("$options") && !v.contains("$regex")) return invalidQuery("$options needs a $regex");
  // A new Condition is an All group, so {"$gt": 1, "$lt": 5} becomes two leaves that must both
  // hold.
  Condition all;
  for (const auto& item : v.items()) {
    if (item.key() == "$options") continue;
    auto child = parseOperator(field, item.key(), item.value(), v, depth);
    if (!child) return child;
    all.children.push_back(std::move(child.value()));
  }
  return all;
}

Result<Condition> parseWhereAt(const Value& where, int depth) {
  if (!where.is_object()) return invalidQuery("where must be a JSON object");
  if (depth > kMaxDepth) return invalidQuery("where is nested too deeply");
  // All entries must hold together. {"a": 1, "$or": [{"b": 2}, {"c": 3}]} gives an All with a leaf
  // for a and an AnyOf, whose two children are All groups of one leaf each. An empty where gives
  // an All without children.
  Condition all;
  for (const auto& item : where.items()) {
    if (item.key() == "$or" || item.key() == "$and") {
      if (!item.value().is_array() || item.value().empty()) return invalidQuery(item.key() + " needs a non-empty list");
      Condition group;
      group.kind = item.key() == "$or" ? Condition::Kind::AnyOf : Condition::Kind::All;
      for (const Value& branch : item.value()) {
        auto child = parseWhereAt(branch, depth + 1);
        if (!child) return child;
        group.children.push_back(std::move(child.value()));
      }
      all.children.push_back(std::move(group));
    } else if (!item.key().empty() && item.key()[0] == '$') {
      return invalidQuery("unsupported operator: " + item.key());
    } else {
      auto child = parseField(item.key(), item.value(), depth);
      if (!child) return child;
      all.children.push_back(std::move(child.value()));
    }
  }
  return all;
}

std::optional<int> parseInt(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: "12a", " 5", "+5" and an empty text are refused, and so
  // is a number that overflows int. "-5" passes, so callers test the sign.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void collectFields(const Condition& c, std::vector<std::string>& out) {
  // The fields inside a leaf's sub query are not collected; they belong to the objects of another
  // class.
  if (c.kind == Condition::Kind::Leaf) out.push_back(c.leaf.field);
  for (const auto& child : c.children) collectFields(child, out);
}

}  // namespace

bool isValidFieldName(const std::string& name) {
  // The cast matters: isalpha() is undefined for the negative values a plain char may have. As the
  // first character must be a letter, names with a leading underscore are refused, and dots are
  // refused anywhere.
  if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

Result<Condition> parseWhere(const Value& where) { return parseWhereAt(where, 0); }

Result<std::vector<std::string>> parseInclude(const std::string& text) {
  std::vector<std::string> paths;
  for (const std::string& path : splitCommas(text)) {
    if (path.empty()) continue;
    if (auto refused = checkPath(path, "include path", 4)) return *refused;
    paths.push_back(path);
  }
  // Counted after empty parts were dropped; a path given twice counts twice.
  if (paths.size() > 20) return invalidQuery("too many include paths");
  return paths;
}

Result<std::vector<std::string>> parseKeys(const std::string& text) {
  std::vector<std::string> keys;
  for (const std::string& path : splitCommas(text)) {
    if (path.empty()) continue;
    // One segment more than an include path may have, so that a key can name a field of the most
    // deeply included object.
    if (auto refused = checkPath(path, "key", 5)) return *refused;
    keys.push_back(path);
  }
  if (keys.size() > 100) return invalidQuery("too many keys");
  return keys;
}

Result<std::vector<OrderKey>> parseOrder(const std::string& text) {
  std::vector<OrderKey> keys;
  for (std::string part : splitCommas(text)) {
    if (part.empty()) continue;
    OrderKey order;
    if (part[0] == '-') {
      order.descending = true;
      part.erase(0, 1);
    }
    // Tested after the '-' is gone, so "-createdAt" sorts by createdAt descending, and a lone "-"
    // fails as an empty name.
    if (!isValidFieldName(part)) return ApiError{ParseCode::INVALID_KEY_NAME, "invalid order field: " + part};
    order.field = part;
    keys.push_back(order);
  }
  return keys;
}

Result<QueryRequest> parseQueryParams(const std::multimap<std::string, std::string>& params) {
  // Parameters that are absent leave the defaults of Query, such as a limit of 100. Names not
  // listed below are passed over without an error, except excludeKeys.
  QueryRequest request;
  for (const auto& [key, text] : params) {
    if (key == "where") {
      const Value where = parseClientJson(text);
      if (where.is_discarded()) return ApiError{ParseCode::INVALID_JSON, "where is not valid JSON"};
      auto condition = parseWhere(where);
      if (!condition) return condition.error();
      request.query.where = std::move(condition.value());
    } else if (key == "order") {
      auto order = parseOrder(text);
      if (!order) return order.error();
      request.query.order = std::move(order.value());
    } else if (key == "limit") {
      const auto limit = parseInt(text);
      if (!limit || *limit < 0) return invalidQuery("limit must be a number of 0 or more");
      // A large limit is lowered, not refused: 5000 gives 1000. One that does not fit an int has
      // already failed in parseInt().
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
    } else if (key == "keys") {
      auto keys = parseKeys(text);
      if (!keys) return keys.error();
      request.keys = std::move(keys.value());
    } else if (key == "excludeKeys") {
      // Refused aloud, since a client whose excludeKeys was ignored would get fields it asked to
      // leave out.
      return invalidQuery(key + " is not supported");
    }
  }
  return request;
}

// Gives the where fields first, then the order fields; a field used twice is listed twice.
std::vector<std::string> fieldsUsed(const Condition& where, const std::vector<OrderKey>& order) {
  std::vector<std::string> fields;
  collectFields(where, fields);
  for (const auto& key : order) fields.push_back(key.field);
  return fields;
}

}  // namespace backend
