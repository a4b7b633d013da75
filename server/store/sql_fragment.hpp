#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace backend {

// A parameter of a statement, in the types both SQL stores bind.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// SQL text with its parameters; values never enter the text.
struct SqlFragment {
  std::string sql;
  std::vector<SqlValue> binds;
};

// The indexed fields of one class, each with whether it holds dates.
using IndexedFields = std::map<std::string, bool>;

}  // namespace backend
