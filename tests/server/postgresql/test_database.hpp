#pragma once

#include <memory>
#include <optional>
#include <string>

#include "store/store.hpp"

namespace backend::testing {

// The store the server tests run on. For the PostgreSQL run of the suite the test runner sets
// VANTREL_PG_STATE to the state file of pg_cluster.sh, which started the cluster; otherwise
// each test has an SQLite file in its data folder.
bool testsUsePostgres();

// A new empty database in the tests' cluster, dropped when the object goes. Only for the
// PostgreSQL run.
class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  const std::string& url() const { return url_; }

 private:
  std::string name_;
  std::string url_;
};

// The cluster's address ("postgresql://postgres@127.0.0.1:PORT/"), from the state file.
std::string testClusterUrl();

}  // namespace backend::testing
