#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/query.hpp"
#include "util/api_error.hpp"

namespace backend {

// Subqueries of one request: enough for the SDK's nesting, few enough to keep a request cheap.
constexpr int kMaxSubQueries = 8;

// What an inner query answers: the objects of the class that the caller may see.
using SubQueryRunner = std::function<Result<std::vector<Value>>(const std::string& className, const Query& query)>;

// Replaces, innermost first, $inQuery / $notInQuery by In / Nin of pointers to the objects the
// inner query answers, and $select / $dontSelect by In / Nin of their `key` values (those that
// can be compared: scalars, pointers, dates). So no store ever compiles a subquery, and the
// inner query passes the caller's read rules like any other. An inner query without its own
// limit that matches more than kMaxListItems objects is refused (102), never cut short.
std::optional<ApiError> resolveSubQueries(Condition& where, const SubQueryRunner& run);

}  // namespace backend
