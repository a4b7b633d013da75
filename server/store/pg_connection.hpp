#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/sql_fragment.hpp"

namespace backend {

// The rows of one statement; texts come back as they were given (see pg_text_codec.hpp).
class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result, &PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  std::string text(int row, int column) const;
  std::int64_t integer(int row, int column) const;
  bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  // Rows an INSERT, UPDATE or DELETE touched.
  std::int64_t affected() const;
  const PGresult* raw() const { return result_.get(); }

 private:
  std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

// One connection to the database; statements are prepared once per connection.
class PgConnection {
 public:
  // Throws StoreError when the database cannot be reached.
  explicit PgConnection(const std::string& url);
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection();

  // Statements without parameters, several allowed, each seeing what was committed before
  // it; the rows of the last.
  PgResult exec(const std::string& sql);
  PgResult run(const std::string& sql, const std::vector<SqlValue>& params = {});
  PgResult run(const SqlFragment& statement) { return run(statement.sql, statement.binds); }
  // False once the connection is lost: it is then dropped, not reused.
  bool healthy() const { return PQstatus(db_) == CONNECTION_OK; }

 private:
  [[noreturn]] void fail(const std::string& what, const PGresult* result) const;

  PGconn* db_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // sql -> statement name
};

}  // namespace backend
