#pragma once

#include <memory>
#include <string>

#include "core/enums.hpp"
#include "core/promise.hpp"
#include "core/shell_hooks.hpp"
#include "core/value.hpp"
#include "engine/core/loop.hpp"

namespace vantrel {

// One backend request waiting to be sent, with how far it got. The only kind is a
// round result ("finishRound", sent as "round/finish").
class Query : public std::enable_shared_from_this<Query> {
 public:
  // record: {type, data}; data.query is the payload sent. Starts at NONE.
  Query(const Value& record, BackendHooks& backend, engine::Loop& loop);

  // The request name of the query's type; empty for an unknown type.
  static std::string requestName(const std::string& type);

  // A stage that sends the query: PROCESSING while out, then SUCCESS or FAIL.
  // The stage ends with the answer (success) or the error record (fail).
  Executor execute();
  void onSuccess() { state = Status::SUCCESS; }
  void onError() { state = Status::FAIL; }

  Value toRecord() const;

  std::string type;
  Value data;
  Status state = Status::NONE;

 private:
  BackendHooks& backend_;
  engine::Loop& loop_;
};

}  // namespace vantrel
