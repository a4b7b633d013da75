#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/query.hpp"
#include "store/sqlite_connection.hpp"

namespace backend {

// The expression an index of the field is made on, as the compiled queries write it (the path
// written out, so that SQLite can match it with the index).
std::string indexedExpression(const std::string& field, bool date);

// A boolean expression over the row alias `o` of table objects. Comparisons on indexed fields
// are written so that the index serves them.
SqlFragment compileCondition(const std::string& className, const Condition& where, const IndexedFields& indexed = {});

// A subquery of row ids that holds every row the condition can match, built from its
// pointer constraints; none when some branch has no pointer to narrow it. Letting it
// drive the search keeps pointer-bound queries off a scan of the whole class. *exact
// tells whether its rows are exactly the matching ones (only pointer equalities).
std::optional<SqlFragment> compileDriver(const std::string& className, const Condition& where, bool* exact = nullptr);

// The SQL functions the compiled conditions call (vantrel_regexp); once per connection.
void registerQueryFunctions(sqlite3* db);

// " ORDER BY ..." (always ends with the row id, so that skip pages are stable).
SqlFragment compileOrder(const std::vector<OrderKey>& order, const IndexedFields& indexed = {});

}  // namespace backend
