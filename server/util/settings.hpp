#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/value.hpp"

namespace backend {

// How hard password hashing works. "fast" is for tests and load runs only.
enum class PasswordCost { Interactive, Fast };

// A social-network account accepted for log-in while no real verifier exists.
struct SocialAccount {
  std::string provider = "facebook";
  std::string id;
  std::string accessToken;
};

// A field kept in an index beside the game's own, for queries of other classes.
struct IndexSetting {
  std::string className;
  std::string field;
  bool date = false;
};

struct Settings {
  std::string host = "127.0.0.1";
  int port = 1337;
  std::filesystem::path dataDir = "vantrel-data";
  // A PostgreSQL connection text ("postgresql://..."), which several servers may share;
  // empty: the SQLite file in the data folder.
  std::string database;
  // Connections to it that one server keeps open at most.
  int databaseConnections = 16;
  std::string mountPath = "/parse";
  // Development keys shared with tools/play and the client's default settings.
  std::string appId = "vantrel-dev-app-id";
  std::string restKey = "vantrel-dev-rest-key";
  // The key of JavaScript clients (the Parse SDK), accepted in place of the REST key; empty: none.
  std::string javascriptKey;
  // What GET /config answers as "params".
  Value config = Value::object();
  std::size_t maxBodyBytes = 1 << 20;
  // Requests handled at once; open connections wait without holding one.
  int workers = 96;
  // Open connections of one client address; a request has `requestSeconds` from its first byte
  // to its last, and a connection may stay idle `keepAliveSeconds` between requests.
  int connectionsPerClient = 256;
  int requestSeconds = 30;
  int keepAliveSeconds = 15;
  // Threads that wait on the connections; 0: half the usable cores, at most 4.
  int connectionThreads = 0;
  PasswordCost passwordCost = PasswordCost::Interactive;
  std::vector<SocialAccount> testSocialAccounts;
  std::vector<IndexSetting> indexes;
};

struct SettingsOutcome {
  std::optional<Settings> settings;
  std::string error;
  bool help = false;
};

// Defaults, then <data>/settings.json, then the command-line options.
SettingsOutcome loadSettings(const std::vector<std::string>& args);

// Applies the members of a settings.json text over `settings`; false with `error` set on bad input.
bool applySettingsText(Settings& settings, const std::string& text, std::string& error);

std::string usageText();

}  // namespace backend
