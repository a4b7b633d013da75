#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/value.hpp"
#include "online/parse_rest_client.hpp"

namespace vantrel {

class Log;

// What a row needs to start its backend call.
struct RequestContext {
  ParseRestClient& rest;
  const Value& config;                       // for `serverVersion`
  const std::optional<std::string>& userId;  // the signed-in user
  Log& log;
};

using RequestRow = std::function<void(const RequestContext&, const Value& payload, ParseRestClient::Callback)>;

// Request name -> the one backend call it makes (every row, used or not).
const std::map<std::string, RequestRow>& requestTable();

// Runs a cloud function with `serverVersion` (config) set in params, which becomes
// a record when it is not one.
void runParseFunction(ParseRestClient& rest, const Value& config, const std::string& functionName, Value& params,
                      ParseRestClient::Callback listener);

}  // namespace vantrel
