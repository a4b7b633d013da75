#pragma once

#include "http/http_types.hpp"

namespace backend {

// A JavaScript client (the Parse SDK) sends every request as a POST whose JSON body carries
// what other clients put in headers: _ApplicationId, _JavaScriptKey, _SessionToken,
// _InstallationId, _ClientVersion, and in _method the method it means. These are read as the
// headers they stand for (a header sent as well wins) and taken out of the body; when the
// method is GET or DELETE the other fields are the query parameters (texts as they are,
// other values as JSON). No other field changes meaning.
void openClientEnvelope(HttpRequest& request);

// The fields of a JSON record as query parameters, as a GET sent in a body means them.
void addBodyParams(const Value& record, std::multimap<std::string, std::string>& params);

}  // namespace backend
