#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/query_parser.hpp"
#include "store/store.hpp"
#include "util/api_error.hpp"

namespace backend {

// Reads objects for one caller: applies the class rules, hides fields, fills `include` paths.
class ObjectReader {
 public:
  ObjectReader(StoreTransaction& tx, std::optional<std::string> callerId) : tx_(tx), callerId_(std::move(callerId)) {}

  // {"results": [...]} (and "count" when asked); refused with 119 or 209 by the rules.
  Result<Value> query(const std::string& className, const QueryRequest& request);

  // One object, or 101 when it is missing or the caller may not read it.
  Result<Value> get(const std::string& className, const std::string& objectId, const std::vector<std::string>& include);

  // Replaces pointers on the dotted paths by the objects they name, as the caller may see them.
  void include(std::vector<Value>& objects, const std::vector<std::string>& paths);

 private:
  std::optional<ApiError> checkReadable(const std::string& className) const;

  StoreTransaction& tx_;
  std::optional<std::string> callerId_;
};

}  // namespace backend
