#pragma once

#include <memory>

#include "store/store.hpp"
#include "util/settings.hpp"

namespace backend {

// The store the settings name: the PostgreSQL database when one is given, else the SQLite
// file of the data folder (made if missing). Throws StoreError when it cannot be opened.
std::shared_ptr<Store> openStore(const Settings& settings);

}  // namespace backend
