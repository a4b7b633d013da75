/*
 * Sends one stored request through the backend and keeps its state in step with the outcome.
 * execute needs the query to be owned by a shared_ptr already, since the stage it returns holds
 * one to keep the query alive until the answer.
 */
#include "online/query.hpp"

namespace vantrel {

// A state in the record is not read: a query saved as PROCESSING starts again at NONE.
Query::Query(const Value& record, BackendHooks& backend, engine::Loop& loop)
    : type(record.value("type", "")), data(record.value("data", Value::object())), backend_(backend), loop_(loop) {}

std::string Query::requestName(const std::string& type) { return type == "finishRound" ? "round/finish" : ""; }

Executor Query::execute() {
  return [self = shared_from_this()](Deferred deferred, const Values&) {
    self->state = Status::PROCESSING;
    Promise sent(self->loop_, [self](Deferred out, const Values&) {
      self->backend_.promiseRequest(out, requestName(self->type), field(self->data, "query"));
    });
    sent.and_then(
        [self, deferred](Deferred, const Values& answer) {
          // Set before the outer stage ends, so whatever follows it already sees SUCCESS.
          self->onSuccess();
          deferred.successWith(answer);
        },
        [self, deferred](Deferred, const Values& error) {
          self->onError();
          deferred.failWith(error);
        });
  };
}

Value Query::toRecord() const { return {{"type", type}, {"data", data}, {"state", toInt(state)}}; }

}  // namespace vantrel
