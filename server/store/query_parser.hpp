#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/query.hpp"
#include "util/api_error.hpp"

namespace backend {

// The longest list of $in, $nin and $all, and the most objects a subquery may answer.
constexpr int kMaxListItems = 1000;

// A query as a request asks for it, checked and normalised.
struct QueryRequest {
  Query query;
  bool count = false;
  std::vector<std::string> include;  // dotted paths
  // The fields to answer (dotted into included objects); none: every field.
  std::optional<std::vector<std::string>> keys;
};

// Field names a client may use: a letter, then letters, digits or underscores.
bool isValidFieldName(const std::string& name);

Result<Condition> parseWhere(const Value& where);

// Reads where/order/limit/skip/count/include/keys from URL parameters.
Result<QueryRequest> parseQueryParams(const std::multimap<std::string, std::string>& params);

// Include paths from a comma-separated text.
Result<std::vector<std::string>> parseInclude(const std::string& text);

// "-score,name".
Result<std::vector<OrderKey>> parseOrder(const std::string& text);

// Key paths from a comma-separated text ("title,author.name").
Result<std::vector<std::string>> parseKeys(const std::string& text);

// Every field a condition or an order names.
std::vector<std::string> fieldsUsed(const Condition& where, const std::vector<OrderKey>& order);

}  // namespace backend
