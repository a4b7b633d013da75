#pragma once

#include <map>
#include <string>
#include <vector>

#include "store/query.hpp"
#include "util/api_error.hpp"

namespace backend {

// A query as a request asks for it, checked and normalised.
struct QueryRequest {
  Query query;
  bool count = false;
  std::vector<std::string> include;  // dotted paths
};

// Field names a client may use: a letter, then letters, digits or underscores.
bool isValidFieldName(const std::string& name);

Result<Condition> parseWhere(const Value& where);

// Reads where/order/limit/skip/count/include from URL parameters.
Result<QueryRequest> parseQueryParams(const std::multimap<std::string, std::string>& params);

// Include paths from a comma-separated text.
Result<std::vector<std::string>> parseInclude(const std::string& text);

// Every field a condition or an order names.
std::vector<std::string> fieldsUsed(const Condition& where, const std::vector<OrderKey>& order);

}  // namespace backend
