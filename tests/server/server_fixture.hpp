#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "http/server.hpp"
#include "postgresql/test_database.hpp"
#include "store/sqlite_store.hpp"
#include "util/clock.hpp"

namespace backend::testing {

struct Reply {
  int status = 0;
  Value body;
};

struct Account {
  std::string id;
  std::string token;
};

// A server on an ephemeral loopback port with its own temporary data folder and a fixed clock,
// on the store the run is for (see postgresql/test_database.hpp): its own SQLite file, or
// its own PostgreSQL database.
class ServerTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kStartMs = 1767225600000;  // 2026-01-01T00:00:00Z

  void SetUp() override;
  void TearDown() override;
  // Tests may change the settings or register functions before the server starts.
  virtual void configure(Settings&) {}
  virtual void registerFunctions(FunctionRegistry&) {}

  Reply get(const std::string& path, const httplib::Params& params = {}, const std::string& token = {});
  Reply post(const std::string& path, const Value& body, const std::string& token = {});
  Reply postRaw(const std::string& path, const std::string& body, const std::string& token = {});
  Reply put(const std::string& path, const Value& body, const std::string& token = {});
  Reply del(const std::string& path, const std::string& token = {});

  Account signUp(const std::string& username, const std::string& password = "secret", const std::string& email = {});
  // Inserts an object straight into the store, as cloud functions or seeding would.
  std::string seed(const std::string& className, Value fields, std::int64_t atMs = kStartMs);

  // Opens the store of the data folder and serves it with these settings, after closing
  // what an earlier call opened (a restart keeps the data).
  void openServer(const Settings& settings);
  // Another store over the same data, as a second server process would open it.
  std::shared_ptr<Store> openStore() const;
  // The rows of one of the store's own tables, read past the store.
  std::int64_t tableRows(const std::string& table) const;
  // The SQLite store, for tests of what only it does; none on the PostgreSQL run.
  SqliteStore* sqliteStore() const { return dynamic_cast<SqliteStore*>(store_.get()); }

  // A second server with its own store over the same data, as a second process over one
  // database; `setUp` registers what it serves before it starts. The requests of the
  // helpers above go to it while the returned guard lives.
  struct OtherServer {
    std::shared_ptr<Store> store;
    std::unique_ptr<Server> server;
    std::unique_ptr<httplib::Client> client;
  };
  std::unique_ptr<OtherServer> openOtherServer(const std::function<void(Server&)>& setUp);
  class Through {
   public:
    Through(ServerTest& test, httplib::Client& client) : test_(test), kept_(test.via_) { test_.via_ = &client; }
    ~Through() { test_.via_ = kept_; }
    Through(const Through&) = delete;
    Through& operator=(const Through&) = delete;

   private:
    ServerTest& test_;
    httplib::Client* kept_;
  };

  httplib::Headers headers(const std::string& token) const;
  // A client of this test's server, or of the one on `port`.
  std::unique_ptr<httplib::Client> newClient(int port = 0) const;
  httplib::Client* client() const { return via_ ? via_ : client_.get(); }

  std::filesystem::path dataDir_;
  std::shared_ptr<FixedClock> clock_;
  // The connections' deadlines run on their own clock, moved only by the tests that check them.
  std::shared_ptr<FixedClock> connectionClock_ = std::make_shared<FixedClock>(0);
  std::unique_ptr<TestDatabase> database_;  // on the PostgreSQL run
  std::shared_ptr<Store> store_;
  std::unique_ptr<Server> server_;
  std::unique_ptr<httplib::Client> client_;
  httplib::Client* via_ = nullptr;  // the client requests go through when not client_
  int port_ = 0;
};

Reply toReply(const httplib::Result& result);

}  // namespace backend::testing
