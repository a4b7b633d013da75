#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/pg_connection.hpp"
#include "store/store.hpp"

namespace backend {

// The store over a PostgreSQL database, which several server processes may share. Write
// transactions of every process take one lock of the database, so a check made inside one
// holds until its commit, as with the SQLite store. Commits are counted in the database, so
// that what one process keeps of many records knows what another one changed.
class PgStore : public Store {
 public:
  static constexpr int kDefaultConnections = 16;

  // Connects to `url` (a libpq connection text) and makes the tables; throws StoreError
  // when it cannot. At most `connections` connections are open at once.
  explicit PgStore(std::string url, int connections = kDefaultConnections);
  std::unique_ptr<StoreTransaction> begin(TxMode mode) override;
  // Makes an expression index per field; throws StoreError for a name that cannot be one.
  void addFieldIndexes(const std::vector<FieldIndex>& indexes) override;
  const IndexedFields& indexedFields(const std::string& className) const;
  // A log-in's session is one statement committed on its own: no lock of the database.
  void createSession(const std::string& tokenDigest, const std::string& userId, const std::string& createdAt) override;

  // Counted in the database, so that every process's limits count the requests of all.
  std::optional<std::int64_t> countEvent(const std::string& key, std::int64_t nowMs, std::int64_t windowMs) override;

  std::unique_ptr<PgConnection> acquire();
  void release(std::unique_ptr<PgConnection> connection);

 private:
  std::string url_;
  std::map<std::string, IndexedFields> indexed_;  // by class
  std::mutex mutex_;
  std::condition_variable freed_;  // on mutex_
  int open_ = 0;
  const int maxOpen_;
  std::uint64_t counted_ = 0;  // events, for the occasional clean-up of old windows
  std::vector<std::unique_ptr<PgConnection>> idle_;
};

}  // namespace backend
