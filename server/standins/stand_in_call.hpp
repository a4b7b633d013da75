#pragma once

#include <map>
#include <optional>
#include <string>

#include "util/value.hpp"

namespace backend::standins {

// One call of a stand-in of an outside service, apart from the HTTP front.
struct StandInCall {
  std::string method;
  std::string path;                                 // below the stand-in's root
  std::multimap<std::string, std::string> params;   // the query's, decoded
  std::multimap<std::string, std::string> headers;  // names in lower case
  Value body = Value::object();                     // a JSON body's members
  std::string origin;                               // "http://host:port"

  std::optional<std::string> param(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::optional<std::string> header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

struct StandInReply {
  int status = 200;
  Value body;
};

}  // namespace backend::standins
