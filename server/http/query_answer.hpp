#pragma once

#include <optional>
#include <string>

#include "store/query_parser.hpp"
#include "store/store.hpp"

namespace backend {

// {"results": [...]} of a class query as the caller may see it: its subqueries run first,
// each under the caller's read rules of its own class, and only the asked keys are kept.
Result<Value> answerQuery(StoreTransaction& tx, const std::optional<std::string>& callerId,
                          const std::string& className, QueryRequest request);

}  // namespace backend
