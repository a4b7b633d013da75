/*
 * Gives a PostgreSQL test a database of its own inside a cluster that is already running. An
 * environment variable names the state file, the port found in it becomes the cluster's address,
 * and the constructor and destructor each open a short administrative connection there to create
 * and drop the database.
 */
#include "postgresql/test_database.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "store/pg_connection.hpp"

namespace backend::testing {

bool testsUsePostgres() {
  const char* state = std::getenv("VANTREL_PG_STATE");
  return state && *state;
}

std::string testClusterUrl() {
  const char* state = std::getenv("VANTREL_PG_STATE");
  if (!state) throw StoreError("VANTREL_PG_STATE names no cluster");
  std::ifstream in(state);
  std::stringstream text;
  text << in.rdbuf();
  const std::string line = text.str();
  const std::size_t at = line.find("port=");
  // With "port=5433" at the very end of the text no other character follows, so end is npos and
  // substr takes all the remaining digits.
  const std::size_t end = at == std::string::npos ? at : line.find_first_not_of("0123456789", at + 5);
  if (at == std::string::npos || end == at + 5) throw StoreError(std::string("no cluster described in ") + state);
  return "postgresql://postgres@127.0.0.1:" + line.substr(at + 5, end - at - 5) + "/";
}

TestDatabase::TestDatabase() {
  static std::atomic<int> counter{0};
  name_ = "vantrel_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  const std::string cluster = testClusterUrl();
  PgConnection admin(cluster + "postgres");
  admin.exec("DROP DATABASE IF EXISTS " + name_);
  // A copy of the empty template0, so that no session on template1 can get in the way.
  admin.exec("CREATE DATABASE " + name_ + " TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
  url_ = cluster + name_;
}

TestDatabase::~TestDatabase() {
  try {
    PgConnection admin(testClusterUrl() + "postgres");
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    admin.exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const StoreError&) {
    // The cluster goes at the end of the run anyway.
  }
}

}  // namespace backend::testing
