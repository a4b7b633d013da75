/*
 * A non-empty database setting returns before the data folder is touched; only the SQLite path
 * creates that folder, ahead of opening its file.
 */
#include "store/open_store.hpp"

#include <filesystem>

#include "store/pg_store.hpp"
#include "store/sqlite_store.hpp"

namespace backend {

std::shared_ptr<Store> openStore(const Settings& settings) {
  if (!settings.database.empty()) return std::make_shared<PgStore>(settings.database, settings.databaseConnections);
  std::filesystem::create_directories(settings.dataDir);
  return std::make_shared<SqliteStore>(settings.dataDir / "vantrel.sqlite");
}

}  // namespace backend
