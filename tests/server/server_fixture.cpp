/*
 * Runs a server inside the test process and gives tests short request helpers that return a status
 * and a parsed body. SetUp prepares a data folder, settings and a fixed clock, then openServer
 * builds the store, the server over it and a client on the port that start() returned. A request
 * goes from a helper through client() and comes back through toReply. Other stores, a second
 * server and direct row counts all work on the same folder or database, so the client, server and
 * store are dropped before that data is removed.
 */
#include "server_fixture.hpp"

#include <atomic>

#include "store/pg_connection.hpp"
#include "store/pg_store.hpp"
#include "store/sqlite_connection.hpp"
#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend::testing {

void ServerTest::SetUp() {
  // The process id keeps apart test programs running at once, and the static counter keeps apart
  // the tests within one program.
  static std::atomic<int> counter{0};
  dataDir_ = std::filesystem::temp_directory_path() /
             ("vantrel-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids come round again, so a folder left by an interrupted run could hold old data under
  // this very name.
  std::filesystem::remove_all(dataDir_);
  std::filesystem::create_directories(dataDir_);
  if (testsUsePostgres()) database_ = std::make_unique<TestDatabase>();
  Settings settings;
  settings.port = 0;
  settings.dataDir = dataDir_;
  settings.workers = 24;
  settings.passwordCost = PasswordCost::Fast;
  settings.testSocialAccounts = {{"facebook", "fb-100", "fb-token-100"}, {"facebook", "fb-200", "fb-token-200"}};
  // Comes after the defaults so that a test class can override them, and before openServer hands
  // the settings on.
  configure(settings);
  clock_ = std::make_shared<FixedClock>(kStartMs);
  openServer(settings);
}

void ServerTest::openServer(const Settings& settings) {
  // Users go before what they use, and the old store is released before the same data is opened
  // again.
  client_.reset();
  server_.reset();
  store_.reset();
  store_ = openStore();
  server_ = std::make_unique<Server>(settings, store_, clock_);
  // Functions and the connection clock are in place before start(), so the first request already
  // finds them.
  registerFunctions(server_->functions());
  server_->setConnectionClock(connectionClock_);
  port_ = server_->start();
  // A failed ASSERT leaves this function at once, so client_ then stays empty.
  ASSERT_GT(port_, 0);
  client_ = newClient();
}

std::shared_ptr<Store> ServerTest::openStore() const {
  if (database_) return std::make_shared<PgStore>(database_->url());
  return std::make_shared<SqliteStore>(dataDir_ / "vantrel.sqlite");
}

// Counts over a connection of its own, so uncommitted rows do not show. The name goes into the SQL
// as it stands: pass a plain table name.
std::int64_t ServerTest::tableRows(const std::string& table) const {
  const std::string sql = "SELECT count(*) FROM " + table;
  if (database_) return PgConnection(database_->url()).exec(sql).integer(0, 0);
  SqliteConnection db(dataDir_ / "vantrel.sqlite");
  auto stmt = db.prepare(sql);
  stmt.step();
  return stmt.integer(0);
}

void ServerTest::TearDown() {
  client_.reset();
  server_.reset();
  store_.reset();
  database_.reset();
  std::filesystem::remove_all(dataDir_);
}

// Both clocks are shared with the first server, so advancing one moves time for both.
std::unique_ptr<ServerTest::OtherServer> ServerTest::openOtherServer(const std::function<void(Server&)>& setUp) {
  auto other = std::make_unique<OtherServer>();
  other->store = openStore();
  other->server = std::make_unique<Server>(server_->settings(), other->store, clock_);
  setUp(*other->server);
  other->server->setConnectionClock(connectionClock_);
  const int port = other->server->start();
  EXPECT_GT(port, 0);
  other->client = newClient(port);
  return other;
}

std::unique_ptr<httplib::Client> ServerTest::newClient(int port) const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port ? port : port_);
  client->set_tcp_nodelay(true);
  client->set_read_timeout(30, 0);
  return client;
}

httplib::Headers ServerTest::headers(const std::string& token) const {
  httplib::Headers h{{"X-Parse-Application-Id", server_->settings().appId},
                     {"X-Parse-REST-API-Key", server_->settings().restKey}};
  if (!token.empty()) h.emplace("X-Parse-Session-Token", token);
  return h;
}

Reply toReply(const httplib::Result& result) {
  Reply reply;
  // No answer at all, such as a refused connection or a timeout, shows as status 0.
  if (!result) return reply;
  reply.status = result->status;
  // With exceptions off, a body that is not JSON gives a discarded value instead of a throw, and
  // the status can still be checked.
  reply.body = Value::parse(result->body, nullptr, false);
  return reply;
}

Reply ServerTest::get(const std::string& path, const httplib::Params& params, const std::string& token) {
  return toReply(client()->Get(("/parse" + path).c_str(), params, headers(token)));
}

Reply ServerTest::post(const std::string& path, const Value& body, const std::string& token) {
  return postRaw(path, body.dump(), token);
}

Reply ServerTest::postRaw(const std::string& path, const std::string& body, const std::string& token) {
  return toReply(client()->Post(("/parse" + path).c_str(), headers(token), body, "application/json"));
}

Reply ServerTest::put(const std::string& path, const Value& body, const std::string& token) {
  return toReply(client()->Put(("/parse" + path).c_str(), headers(token), body.dump(), "application/json"));
}

Reply ServerTest::del(const std::string& path, const std::string& token) {
  return toReply(client()->Delete(("/parse" + path).c_str(), headers(token)));
}

// A refused sign-up records a failure and returns an empty Account, so a caller that depends on it
// should check the id.
Account ServerTest::signUp(const std::string& username, const std::string& password, const std::string& email) {
  Value body{{"username", username}, {"password", password}};
  if (!email.empty()) body["email"] = email;
  const Reply reply = post("/users", body);
  EXPECT_EQ(reply.status, 201) << reply.body.dump();
  if (reply.status != 201) return {};
  return Account{reply.body["objectId"], reply.body["sessionToken"]};
}

// Overwrites any id and times in `fields` and skips the request checks, so a test can plant
// records that a sign-up would refuse.
std::string ServerTest::seed(const std::string& className, Value fields, std::int64_t atMs) {
  const std::string id = newObjectId();
  fields["objectId"] = id;
  fields["createdAt"] = formatIsoTime(atMs);
  fields["updatedAt"] = formatIsoTime(atMs);
  auto tx = store_->begin(TxMode::Write);
  tx->insertObject(className, fields);
  tx->commit();
  return id;
}

}  // namespace backend::testing
