/*
 * Answers a class query through one ObjectReader: subqueries in the where clause are resolved
 * first through it, then the outer query runs, and its results are cut to the asked keys.
 */
#include "http/query_answer.hpp"

#include "auth/object_reader.hpp"
#include "store/query_keys.hpp"
#include "store/query_subqueries.hpp"

namespace backend {

Result<Value> answerQuery(StoreTransaction& tx, const std::optional<std::string>& callerId,
                          const std::string& className, QueryRequest request) {
  ObjectReader reader(tx, callerId);
  const auto runInner = [&reader](const std::string& innerClass, const Query& query) -> Result<std::vector<Value>> {
    // Only the query is copied, so the keys asked of the outer request do not cut inner results.
    QueryRequest inner;
    inner.query = query;
    auto answer = reader.query(innerClass, inner);
    if (!answer) return answer.error();
    return std::move(answer.value()["results"]).get<std::vector<Value>>();
  };
  if (auto refused = resolveSubQueries(request.query.where, runInner)) return *refused;
  auto answer = reader.query(className, request);
  if (answer && request.keys) keepKeys(answer.value()["results"], *request.keys);
  return answer;
}

}  // namespace backend
