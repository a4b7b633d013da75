#pragma once

#include <string>
#include <vector>

#include "store/query.hpp"
#include "store/sql_fragment.hpp"

namespace backend {

// Queries over the PostgreSQL store's table objects (alias `o`, fields in the jsonb column
// doc). Parameters are written "?" as for SQLite; the connection numbers them.

// A regex text as the query holds it (RE2, flags in front) in PostgreSQL's syntax: the flags
// as its embedded options, \Q...\E quoted character by character.
std::string pgRegexText(const std::string& re2Text);

// The expression an index of the field is made on, as the compiled queries write it.
std::string pgIndexedExpression(const std::string& field, bool date);

// A boolean expression. Comparisons on indexed fields are written so that the index serves them.
SqlFragment pgCompileCondition(const std::string& className, const Condition& where, const IndexedFields& indexed = {});

// " ORDER BY ..." (always ends with the row id, so that skip pages are stable). Missing
// values sort first, as in SQLite.
SqlFragment pgCompileOrder(const std::vector<OrderKey>& order, const IndexedFields& indexed = {});

}  // namespace backend
