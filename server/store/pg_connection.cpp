#include "store/pg_connection.hpp"

#include <charconv>
#include <string>

#include "store/pg_text_codec.hpp"
#include "store/store.hpp"

namespace backend {
namespace {

constexpr std::size_t kMaxPrepared = 256;

std::string paramText(const SqlValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, *d);
    return std::string(buffer, written.ptr);
  }
  return toStoredText(std::get<std::string>(value));
}

// SQL written with "?" for each parameter, as the SQLite store writes it, numbered for
// PostgreSQL. The texts compiled here hold no "?" of their own.
std::string numbered(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 1;
  for (const char c : sql) {
    if (c == '?')
      out += "$" + std::to_string(next++);
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string PgResult::text(int row, int column) const {
  return fromStoredText(
      {PQgetvalue(result_.get(), row, column), static_cast<std::size_t>(PQgetlength(result_.get(), row, column))});
}

std::int64_t PgResult::integer(int row, int column) const {
  std::int64_t value = 0;
  const char* begin = PQgetvalue(result_.get(), row, column);
  std::from_chars(begin, begin + PQgetlength(result_.get(), row, column), value);
  return value;
}

std::int64_t PgResult::affected() const {
  std::int64_t value = 0;
  const char* text = PQcmdTuples(result_.get());
  std::from_chars(text, text + std::char_traits<char>::length(text), value);
  return value;
}

PgConnection::PgConnection(const std::string& url) : db_(PQconnectdb(url.c_str())) {
  if (PQstatus(db_) != CONNECTION_OK) {
    // The message names the host and the reason, never the password.
    const std::string message = db_ ? PQerrorMessage(db_) : "out of memory";
    PQfinish(db_);
    db_ = nullptr;
    throw StoreError("cannot open the store: " + message);
  }
  // Notices (an index that exists already) are not for the server's log.
  PQsetNoticeProcessor(
      db_, [](void*, const char*) {}, nullptr);
  // PostgreSQL's regular expressions are not bounded in time as RE2's are: no statement,
  // a client's pattern included, holds a connection longer than a request may last.
  try {
    exec("SET statement_timeout = '30s'");
  } catch (...) {
    PQfinish(db_);
    throw;
  }
}

PgConnection::~PgConnection() { PQfinish(db_); }

PgResult PgConnection::exec(const std::string& sql) {
  PgResult result(PQexec(db_, sql.c_str()));
  const ExecStatusType status = PQresultStatus(result.raw());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail("exec", result.raw());
  return result;
}

PgResult PgConnection::run(const std::string& sql, const std::vector<SqlValue>& params) {
  std::vector<std::string> texts;
  std::vector<const char*> values;
  texts.reserve(params.size());
  values.reserve(params.size());
  for (const SqlValue& param : params) {
    if (std::holds_alternative<std::nullptr_t>(param)) {
      texts.emplace_back();
      values.push_back(nullptr);
    } else {
      texts.push_back(paramText(param));
      values.push_back(texts.back().c_str());
    }
  }
  const int count = static_cast<int>(values.size());
  PGresult* result = nullptr;
  auto it = prepared_.find(sql);
  if (it == prepared_.end() && prepared_.size() < kMaxPrepared) {
    // Query shapes vary with the client's where; past the cap they are planned each time.
    const std::string name = "s" + std::to_string(prepared_.size());
    PgResult made(PQprepare(db_, name.c_str(), numbered(sql).c_str(), 0, nullptr));
    if (PQresultStatus(made.raw()) != PGRES_COMMAND_OK) fail("prepare", made.raw());
    it = prepared_.emplace(sql, name).first;
  }
  if (it != prepared_.end())
    result = PQexecPrepared(db_, it->second.c_str(), count, values.data(), nullptr, nullptr, 0);
  else
    result = PQexecParams(db_, numbered(sql).c_str(), count, nullptr, values.data(), nullptr, nullptr, 0);
  PgResult owned(result);
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail("statement", result);
  return owned;
}

void PgConnection::fail(const std::string& what, const PGresult* result) const {
  std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(db_);
  if (message.empty()) message = PQerrorMessage(db_);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  throw StoreError("store " + what + ": " + message);
}

}  // namespace backend
