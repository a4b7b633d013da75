#pragma once

#include <string>

#include "util/value.hpp"

namespace backend {

// Keeps, in each object of the list, only the fields that `keys` names, with its ids and dates.
// "author.name" keeps `author` and, when it was included, only its `name` (and ids).
void keepKeys(Value& objects, const std::vector<std::string>& keys);

}  // namespace backend
